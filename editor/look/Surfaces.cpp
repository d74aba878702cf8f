/*
 * Painting primitives shared by the editor's controls. Three pure geometry functions turn a bounds
 * rectangle into the sizes of an LED tile, a raised key or a knob. drawTile, drawButtonFace,
 * drawCard and drawLogo paint from that geometry and read Theme::current() for theme-dependent
 * colours. Rectangles pass through nonNegative so widths and heights never go below zero, and each
 * draw function returns early on an empty or non-finite area. Brushed and grain textures are
 * applied only inside a saved, clipped graphics state, so the clip never leaks to the caller.
 */
#include "editor/look/Surfaces.h"

#include "editor/look/Textures.h"
#include "editor/look/Theme.h"

namespace
{
const juce::Colour white (0xffffffffu);
const juce::Colour black (0xff000000u);

juce::ColourGradient linear (juce::Colour from, float x1, float y1, juce::Colour to, float x2, float y2)
{
    return juce::ColourGradient (from, x1, y1, to, x2, y2, false);
}

juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, juce::Point<float> edge)
{
    return juce::ColourGradient (inner, centre, outer, edge, true);
}

// Keeps the position but clamps width and height at zero, so shrunken areas never reach path
// building with negative sizes.
juce::Rectangle<float> nonNegative (juce::Rectangle<float> r) noexcept
{
    return { r.getX(), r.getY(), juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()) };
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.fillPath (roundedRectanglePath (area, corner));
}

void outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness)
{
    g.strokePath (roundedRectanglePath (area, corner), juce::PathStrokeType (thickness));
}

//==============================================================================
// Tile constants: the rim, its shading and the face's shadow.
constexpr float tileRimInset = 0.5f;
// Tile depth is 10% of the rim height, clamped to 1.5 through 4. A 23-pixel rim gives 2.3, and a
// 50-pixel one is capped at 4.
constexpr float tileDepthRatio = 0.1f, tileMinDepth = 1.5f, tileMaxDepth = 4.0f;
// A pressed face moves 0.6 right and 1 down and shrinks 1.2 in both dimensions.
constexpr float tilePressShiftX = 0.6f, tilePressShiftY = 1.0f, tilePressShrink = 1.2f;
constexpr float tilePressedShadow = 0.5f;
// The face shadow offset is 7% of the face height, clamped to 0.8 through 2.2; a pressed face uses
// 0.5 instead.
constexpr float tileShadowRatio = 0.07f, tileMinShadow = 0.8f, tileMaxShadow = 2.2f;
// A lit tile's saturation is multiplied by 1.4, capped at 1.
constexpr float tileSaturationBoost = 1.4f;
// A face wider than 2.6 times its height gets two hot spots instead of one.
constexpr float tileWideFaceRatio = 2.6f;

// Key constants.
constexpr float keyPressedDepth = 0.8f;
// An unpressed key's side is 9% of its height, clamped to 1.5 through 3.2. A pressed key uses 0.8,
// and its face sinks by 0.6 of that.
constexpr float keyDepthRatio = 0.09f, keyMinDepth = 1.5f, keyMaxDepth = 3.2f;
constexpr float keyPressedSink = 0.6f;

// Card constants.
constexpr float cardLipHeight = 4.0f;
// The card gets two drop shadows, a wide far one and a tight near one, each offset downward.
constexpr int cardFarShadowRadius = 28, cardFarShadowOffset = 12;
constexpr int cardNearShadowRadius = 5, cardNearShadowOffset = 2;

// The mark, in units of a 36-unit square.
constexpr float logoGridUnits = 36.0f;
// The logo tile's corner is 0.26 of its width, and the mark is stroked 2.6 grid units wide.
constexpr float logoCornerRatio = 0.26f;
constexpr float logoStrokeUnits = 2.6f;
} // namespace

//==============================================================================
juce::Colour atOpacity (juce::Colour colour, float opacity) noexcept
{
    // Sets the alpha outright, unlike withAlphaTimes, which scales the colour's existing alpha.
    return colour.withAlpha (alphaByteFor (opacity));
}

juce::Colour withAlphaTimes (juce::Colour colour, float factor) noexcept
{
    // A negative factor is clamped to zero, giving a fully transparent colour.
    return colour.withMultipliedAlpha (juce::jmax (0.0f, factor));
}

juce::Path roundedRectanglePath (juce::Rectangle<float> area, float cornerSize)
{
    juce::Path path;
    const auto r = nonNegative (area);
    // A negative corner size is clamped to zero, giving square corners.
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), juce::jmax (0.0f, cornerSize));
    return path;
}

juce::Path makeLogoMark (juce::Point<float> origin, float unit)
{
    // Maps grid coordinates to pixels. With unit 2 and origin (10, 10), grid point (6, 19) lands
    // at (22, 48).
    const auto at = [origin, unit] (float x, float y) { return origin + juce::Point<float> (x * unit, y * unit); };

    juce::Path mark;
    // An open path for stroking: a wave from (6, 19) up over a crest and down through a trough
    // back to y 19, then a step up to the right ending at (30, 12).
    mark.startNewSubPath (at (6, 19));
    mark.cubicTo (at (9, 11), at (12, 11), at (15, 19));
    mark.cubicTo (at (18, 27), at (21, 27), at (23, 19));
    mark.lineTo (at (25, 19));
    mark.lineTo (at (25, 12));
    mark.lineTo (at (30, 12));
    return mark;
}

//==============================================================================
TileGeometry tileGeometry (juce::Rectangle<float> area, float cornerSize, bool pressed) noexcept
{
    TileGeometry t;
    const auto corner = juce::jmax (0.0f, cornerSize);
    t.rim = nonNegative (area).reduced (tileRimInset);
    // Example: a 40 by 24 area with corner 6, unpressed, gives a 39 by 23 rim and depth 2.3. The
    // rim corner is min(11.5, 8.3) = 8.3, the face is 34.4 by 18.4 with corner 6, and the shadow
    // offset is 0.07 * 18.4, about 1.29.
    t.depth = juce::jlimit (tileMinDepth, tileMaxDepth, tileDepthRatio * t.rim.getHeight());
    // The rim corner is the face corner plus the depth, so the rim stays concentric with the face.
    // It is capped at half the rim height, which gives a pill at most.
    t.rimCorner = juce::jmax (0.0f, juce::jmin (t.rim.getHeight() / 2.0f, corner + t.depth));

    t.face = t.rim.reduced (t.depth);

    if (pressed)
        t.face = juce::Rectangle<float> (t.face.getX() + tilePressShiftX, t.face.getY() + tilePressShiftY,
                                         juce::jmax (0.0f, t.face.getWidth() - tilePressShrink),
                                         juce::jmax (0.0f, t.face.getHeight() - tilePressShrink));

    // The face corner is likewise capped at half the face height, so a short face becomes a pill,
    // not a distorted shape.
    t.faceCorner = juce::jmax (0.0f, juce::jmin (t.face.getHeight() / 2.0f, corner));
    t.shadowOffset = pressed ? tilePressedShadow
                             : juce::jlimit (tileMinShadow, tileMaxShadow, tileShadowRatio * t.face.getHeight());
    return t;
}

int tileHotSpotCount (float faceWidth, float faceHeight) noexcept
{
    // Example: a 60 by 20 face has 60 > 52 and gets 2 spots; a 40 by 20 face gets 1.
    return faceWidth > tileWideFaceRatio * faceHeight ? 2 : 1;
}

KeyGeometry keyGeometry (juce::Rectangle<float> area, bool pressed) noexcept
{
    KeyGeometry k;
    const auto r = nonNegative (area);
    // Example: an unpressed 30-pixel area gets depth 2.7 and a 27.3-pixel face at the top.
    // Pressed, the depth is 0.8 and the 29.2-pixel face moves down by 0.48.
    k.depth = pressed ? keyPressedDepth : juce::jlimit (keyMinDepth, keyMaxDepth, keyDepthRatio * r.getHeight());
    const auto faceHeight = juce::jmax (0.0f, r.getHeight() - k.depth);
    // The face always starts at the area's top (plus the sink when pressed). The strip below it is
    // the key's side, which drawButtonFace paints.
    k.face = { r.getX(), r.getY() + (pressed ? keyPressedSink * k.depth : 0.0f), r.getWidth(), faceHeight };
    return k;
}

KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept
{
    constexpr float inset = 3.0f;
    constexpr float trackRatio = 0.14f, minTrack = 3.0f;
    constexpr float bodyGap = 1.3f;
    constexpr float largeKnob = 16.0f, embossFrom = 17.0f;
    constexpr int ticksLarge = 36, ticksSmall = 24;

    KnobGeometry k;
    // 3 pixels are kept clear on every side. Example: 80 by 60 gives 74 by 54, radius 27, track
    // 3.78, arc radius 25.11 and knob radius 20.196. That yields 36 ticks, an embossed face, and a
    // pointer from about 10.1 to 16.2.
    const auto bw = (float) juce::jmax (width - 6, 0);
    const auto bh = (float) juce::jmax (height - 6, 0);
    k.centreX = (float) x + inset + bw / 2.0f;
    k.centreY = (float) y + inset + bh / 2.0f;
    k.radius = juce::jmin (bw, bh) / 2.0f;
    k.track = juce::jmax (trackRatio * k.radius, minTrack);
    k.arcRadius = k.radius - k.track / 2.0f;
    k.knobRadius = k.arcRadius - bodyGap * k.track;

    // For small areas the knob radius can go negative. Only the rectangle and pointer use the
    // clamped value; the tick count and emboss test read the raw one.
    const auto kr = juce::jmax (0.0f, k.knobRadius);
    k.knob = { k.centreX - kr, k.centreY - kr, 2.0f * kr, 2.0f * kr };
    k.ticks = k.knobRadius > largeKnob ? ticksLarge : ticksSmall;
    k.embossed = k.knobRadius >= embossFrom;
    // Embossed knobs start the pointer at half the radius, keeping the centre around the mark
    // clear.
    k.pointerFrom = (k.embossed ? 0.5f : 0.18f) * kr;
    k.pointerTo = 0.8f * kr;
    return k;
}

//==============================================================================
void drawTile (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour colour,
               bool lit, bool pressed, float strength)
{
    const auto& theme = Theme::current();
    const auto dark = theme.isDark;
    const auto geo = tileGeometry (area, cornerSize, pressed);
    const auto r = geo.rim;

    // An empty or non-finite rim draws nothing, not even the shadow.
    if (r.isEmpty() || ! r.isFinite())
        return;

    const auto d = geo.depth;
    const auto cr = geo.rimCorner;
    const auto rimShape = roundedRectanglePath (r, cr);
    // The boosted colour drives the lit rim glow, the lit face and its hot spots.
    const auto vivid = colour.withSaturation (juce::jmin (1.0f, colour.getSaturation() * tileSaturationBoost));

    // Rim, its shade from above and a light along its lower half.
    g.setColour (juce::Colour (dark ? 0xff070b10u : 0xff4a5564u));
    g.fillPath (rimShape);

    // Shade from above: black fading to clear over 1.6 times the depth from the rim's top.
    g.setGradientFill (linear (atOpacity (black, dark ? 0.55f : 0.3f), r.getX(), r.getY(),
                               atOpacity (black, 0.0f), r.getX(), r.getY() + 1.6f * d));
    g.fillPath (rimShape);

    // The light stroke starts clear at the rim's middle and brightens toward its bottom edge.
    g.setGradientFill (linear (atOpacity (white, 0.0f), r.getX(), r.getY() + r.getHeight() / 2.0f,
                               atOpacity (white, dark ? 0.16f : 0.45f), r.getX(), r.getBottom()));
    outlineRounded (g, r.reduced (0.4f), cr - 0.4f, 0.9f);

    // A lit tile tints its rim in two layers, the inner one inset by 0.45 of the depth.
    if (lit)
    {
        g.setColour (atOpacity (vivid, 0.42f * strength));
        g.fillPath (rimShape);
        g.setColour (atOpacity (vivid, 0.3f * strength));
        fillRounded (g, r.reduced (0.45f * d), cr - 0.45f * d);
    }

    const auto face = geo.face;
    const auto fx = face.getX(), fy = face.getY(), fw = face.getWidth(), fh = face.getHeight();
    const auto fc = geo.faceCorner;

    {
        // The face's shadow, only visible where it falls on the rim below and right of the face.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (rimShape);
        const auto s = geo.shadowOffset;

        // Three rings are painted outermost first, each expanded by e = i * 0.6 * s, with alpha
        // falling as 1/i. With s = 1.29 the outer ring grows 2.3 pixels at a third of the alpha.
        // The face painted next covers everything except the fringe.
        for (int i = 3; i >= 1; --i)
        {
            const auto e = (float) i * 0.6f * s;
            g.setColour (atOpacity (black, (lit ? 0.16f : 0.22f) / (float) i));
            fillRounded (g, { fx + 0.6f * s - e, fy + s - e, fw + 2.0f * e, fh + 2.0f * e }, fc + e);
        }
    }

    // A face shrunk to nothing leaves just the rim and its shadow.
    if (face.isEmpty())
        return;

    // The face clip shapes every later fillRect to the rounded face.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (roundedRectanglePath (face, fc));
    // The face edge line is 5% of the face height, at least one pixel.
    const auto edgeThickness = juce::jmax (0.05f * fh, 1.0f);

    if (lit)
    {
        g.setGradientFill (linear (vivid.interpolatedWith (white, 0.18f).brighter (0.08f), fx, fy,
                                   vivid.darker (0.2f), fx, fy + fh));
        g.fillRect (face);

        const auto hot = vivid.brighter (0.7f).interpolatedWith (white, 0.3f);
        const auto spots = tileHotSpotCount (fw, fh);
        // Example: a 34.4 by 18.4 face with one spot gets radius 0.62 * min(33.12, 34.4), about
        // 20.5.
        const auto radius = 0.62f * juce::jmin (1.8f * fh, fw / (float) spots);
        const auto spotY = fy + 0.48f * fh;

        for (int i = 0; i < spots; ++i)
        {
            // One spot sits at the centre. Two spots sit at 30% and 70% across, all on the same
            // height line.
            const auto spotX = spots == 1 ? fx + 0.5f * fw : fx + (i == 0 ? 0.3f : 0.7f) * fw;
            g.setGradientFill (radial (atOpacity (hot, 0.78f * strength), { spotX, spotY },
                                       atOpacity (hot, 0.0f), { spotX + radius, spotY }));
            g.fillRect (face);
        }

        g.setColour (vivid.darker (0.45f).withAlpha ((juce::uint8) 0x59));
        outlineRounded (g, face.reduced (0.5f), fc, edgeThickness);
    }
    else
    {
        // The unlit face uses the fixed pale pair, only tinted 4 to 5% toward the tile's colour.
        const auto top = juce::Colour (dark ? 0xffc3cbd1u : 0xfff1f4f6u).interpolatedWith (colour, 0.04f);
        const auto bottom = juce::Colour (dark ? 0xffa9b3bau : 0xffdce2e7u).interpolatedWith (colour, 0.05f);
        g.setGradientFill (linear (top, fx, fy, bottom, fx, fy + fh));
        g.fillRect (face);

        g.setGradientFill (radial (atOpacity (white, dark ? 0.1f : 0.25f), { fx + fw / 2.0f, fy + 0.4f * fh },
                                   atOpacity (white, 0.0f), { fx + fw / 2.0f + 0.55f * juce::jmax (fw, fh), fy + fh / 2.0f }));
        g.fillRect (face);

        g.setColour (atOpacity (juce::Colour (0xff5d6a76u), dark ? 0.3f : 0.18f));
        outlineRounded (g, face.reduced (0.5f), fc, edgeThickness);

        // A pressed unlit face is darkened slightly over its whole area.
        if (pressed)
        {
            g.setColour (black.withAlpha ((juce::uint8) 0x14));
            g.fillRect (face);
        }
    }

    // Diagonal light across the face, then the bevel: lit along the top, shaded along the bottom.
    g.setGradientFill (linear (atOpacity (white, pressed ? 0.04f : (lit ? 0.14f : 0.2f)), fx, fy,
                               atOpacity (black, lit ? 0.1f : 0.07f), fx + fw, fy + fh));
    g.fillRect (face);

    // The bevel is 5% of the face height, clamped to 0.8 through 1.6. Its path is inset by half
    // that width so the stroke stays inside the face. Light fades out by 45% of the height, shade
    // fades in from 55%, and the shade stroke is 1.2 times wider.
    const auto b = juce::jlimit (0.8f, 1.6f, 0.05f * fh);
    const auto bevel = roundedRectanglePath (face.reduced (b / 2.0f), fc - b / 2.0f);
    g.setGradientFill (linear (atOpacity (white, pressed ? 0.15f : 0.6f), fx, fy,
                               atOpacity (white, 0.0f), fx, fy + 0.45f * fh));
    g.strokePath (bevel, juce::PathStrokeType (b));
    g.setGradientFill (linear (atOpacity (black, 0.0f), fx, fy + 0.55f * fh,
                               atOpacity (black, lit ? 0.3f : 0.28f), fx, fy + fh));
    g.strokePath (bevel, juce::PathStrokeType (1.2f * b));
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top,
                     juce::Colour bottom, juce::Colour outline, bool pressed, float shadowStrength)
{
    const auto& theme = Theme::current();
    const auto dark = theme.isDark;
    const auto a = nonNegative (area);

    if (a.isEmpty() || ! a.isFinite())
        return;

    const auto x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    const auto c = juce::jmax (0.0f, cornerSize);
    // The key geometry splits the area into the face and the side strip below it.
    const auto key = keyGeometry (a, pressed);
    const auto face = key.face;
    const auto fy = face.getY(), fh = face.getHeight();

    // Only unpressed keys cast a shadow, in two layers. The wider, fainter one sits 1.7 pixels
    // down and 0.8 wider on each side, the tighter one 1 pixel down. Dark themes use 0.45 and
    // light themes 0.12, times shadowStrength clamped at zero.
    if (! pressed)
    {
        const auto strength = (dark ? 0.45f : 0.12f) * juce::jmax (0.0f, shadowStrength);
        g.setColour (atOpacity (theme.shadow, 0.55f * strength));
        fillRounded (g, { x - 0.8f, y + 1.7f, w + 1.6f, h + 1.6f }, c + 1.0f);
        g.setColour (atOpacity (theme.shadow, strength));
        fillRounded (g, { x, y + 1.0f, w, h }, c);
    }

    // The side colour fills the whole area. The face painted over it leaves only the lower strip
    // visible, shaded from near the face's bottom corner to the area's bottom.
    const auto side = bottom.interpolatedWith (theme.shadow, dark ? 0.45f : 0.28f);
    g.setGradientFill (linear (side.brighter (0.05f), x, fy + fh - c, side.darker (0.15f), x, y + h));
    fillRounded (g, a, c);

    // An area shorter than the key depth has no face, only the side and the outline.
    if (fh > 0.0f)
    {
        g.setGradientFill (linear (top, x, fy, bottom, x, fy + fh));
        fillRounded (g, face, c);

        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (roundedRectanglePath (face, c));
            drawBrushed (g, face, dark ? 0.16f : 0.12f);

            const auto hh = juce::jmax (0.52f * fh, 0.0f);
            g.setGradientFill (linear (atOpacity (white, pressed ? 0.06f : (dark ? 0.16f : 0.55f)), x, fy,
                                       atOpacity (white, 0.0f), x, fy + hh));
            // The highlight starts one corner radius above the face, so its rounded top corners
            // fall outside the clip and the face's own rounded top shows. It fades over 52% of the
            // face height.
            fillRounded (g, { x, fy - c, w, 2.0f * c + hh }, c);
        }

        // A pressed key's rim has zero alpha and so disappears.
        const auto rimAlpha = (juce::uint8) (pressed ? 0 : (dark ? 0x38 : 0xff));
        g.setGradientFill (linear (white.withAlpha (rimAlpha), x, fy,
                                   atOpacity (white, 0.0f), x, fy + juce::jmin (fh / 2.0f, 10.0f)));
        outlineRounded (g, { x + 0.75f, fy + 0.75f, w - 1.5f, fh - 1.5f }, c - 0.75f, 1.2f);
    }

    g.setColour (outline);
    // The outline traces the whole area, side included, on top of everything else.
    outlineRounded (g, a, c, 1.0f);
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const auto& theme = Theme::current();
    const auto dark = theme.isDark;
    const auto a = nonNegative (area);

    if (a.isEmpty() || ! a.isFinite())
        return;

    const auto x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    const auto c = juce::jmax (0.0f, cornerSize);
    const auto outer = roundedRectanglePath (a, c);

    // The far shadow uses the theme shadow with its alpha scaled by 1.4, under the near one.
    juce::DropShadow (withAlphaTimes (theme.shadow, 1.4f), cardFarShadowRadius, { 0, cardFarShadowOffset }).drawForPath (g, outer);
    juce::DropShadow (theme.shadow, cardNearShadowRadius, { 0, cardNearShadowOffset }).drawForPath (g, outer);

    // The base fill covers the whole card. Below the body it shows as the 4-pixel lip.
    g.setColour (juce::Colour (dark ? 0xe60b1a26u : 0xd9b9cde3u));
    g.fillPath (outer);

    // A card 4 pixels tall or less has no body, only the base, shadows and edge.
    const auto bh = juce::jmax (h - cardLipHeight, 0.0f);

    if (bh > 0.0f)
    {
        const juce::Rectangle<float> body (x, y, w, bh);
        const auto bodyShape = roundedRectanglePath (body, c);
        g.setGradientFill (linear (withAlphaTimes (theme.cardFill, dark ? 1.15f : 1.08f), x, y,
                                   withAlphaTimes (theme.cardFill, dark ? 0.92f : 0.94f), x, y + bh));
        g.fillPath (bodyShape);

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bodyShape);
        // Grain is drawn inside the body's clip, under the sheen and bottom shade.
        drawGrain (g, body, dark ? 0.16f : 0.11f);

        // The top sheen fades out over 45% of the body height, at most 90 pixels.
        g.setGradientFill (linear (atOpacity (white, dark ? 0.08f : 0.42f), x, y,
                                   atOpacity (white, 0.0f), x, y + juce::jmin (0.45f * bh, 90.0f)));
        g.fillRect (body);

        // A 10-pixel shade band along the body's bottom, just above the lip.
        g.setGradientFill (linear (atOpacity (theme.shadow, 0.0f), x, y + bh - 10.0f,
                                   atOpacity (theme.shadow, dark ? 0.35f : 0.1f), x, y + bh));
        g.fillRect (juce::Rectangle<float> (x, y + bh - 10.0f, w, 10.0f));
    }

    g.setColour (theme.cardEdge);
    g.strokePath (outer, juce::PathStrokeType (1.0f));

    // The inner highlight runs 1 pixel inside the body and fades within 16 pixels. It is skipped
    // when the body is too small to hold it.
    if (bh > 2.0f && w > 2.0f)
    {
        g.setGradientFill (linear (white.withAlpha ((juce::uint8) (dark ? 0x33 : 0xff)), x, y,
                                   atOpacity (white, 0.0f), x, y + 16.0f));
        outlineRounded (g, { x + 1.0f, y + 1.0f, w - 2.0f, bh - 2.0f }, c - 1.0f, 1.6f);
    }
}

void drawLogo (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& theme = Theme::current();
    const auto a = nonNegative (area);

    if (a.isEmpty() || ! a.isFinite())
        return;

    const auto x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    g.setGradientFill (linear (theme.accentLight, x, y, theme.accent, x + w, y + h));
    fillRounded (g, a, logoCornerRatio * w);

    // Everything scales with the width alone. A 36-pixel area gives a 9.36 corner, a unit of 1 and
    // a 2.6-pixel stroke; in a taller area the mark keeps this size at the top.
    const auto unit = w / logoGridUnits;
    g.setColour (theme.onAccent);
    g.strokePath (makeLogoMark ({ x, y }, unit),
                  juce::PathStrokeType (logoStrokeUnits * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool isLedButton (const juce::Button& button)
{
    // Any one of three markers makes a button an LED: clicking toggles its state, it belongs to a
    // radio group, or its "led" property converts to true.
    return button.getClickingTogglesState()
        || button.getRadioGroupId() != 0
        || static_cast<bool> (button.getProperties()["led"]);
}
