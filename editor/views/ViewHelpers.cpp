/*
 * Grades the views' measured values into Severity codes, maps codes to colours, and draws the
 * shared screen well, digit-stable text and the meter bar. The backdrop helpers work together:
 * backdropBehind finds an earlier sibling Backdrop covering a view, followBackdrop makes the view
 * opaque while one exists, and paintBackdropBehind paints that backdrop's pixels into the view.
 * drawViewBackground composes backdrop and background once per display scale into a caller-owned
 * cache, which the caller must clear when either changes. deviceOriginOnTopLevel and viewToDevice
 * give a view's device-pixel placement only when every scale and offset is whole. Nothing here
 * keeps state between calls.
 */
#include "editor/views/ViewHelpers.h"

#include "editor/Backdrop.h"
#include "editor/BackdropPicture.h"

#include "editor/look/Surfaces.h"
#include "editor/look/Textures.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "processor/ParameterSnapshot.h"
#include "processor/VerdictGrades.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
const juce::Colour white (0xffffffffu);
const juce::Colour black (0xff000000u);

// Grade boundaries, compared exactly as written: the lower bound of a grade belongs to it.
constexpr float correlationSafeFrom = 0.3f, correlationCheckFrom = 0.0f;
constexpr float lowBandSafeFrom = 0.8f, lowBandCheckFrom = 0.5f;
constexpr float monoDropSafeAbove = -2.0f, monoDropCheckAbove = -4.0f;
constexpr float balanceLimitDb = 12.0f, balanceSafeBelow = 1.0f, balanceCheckBelow = 3.0f;
constexpr float neutralScreenOpacity = 0.6f;

// The screen.
constexpr float screenLipOffset = 1.2f;
// The lip is filled first, 1.2 px lower; the body then covers all but a sliver along the bottom
// edge.
constexpr float screenLipDark = 0.08f, screenLipLight = 0.75f;
constexpr float screenTopDarken = 0.35f, screenBottomDarken = 0.3f;
const juce::Colour screenNoiseColour (0xff8fe3f0u);
constexpr float screenNoiseDark = 0.05f, screenNoiseLight = 0.07f;
constexpr float screenShadowOpacity = 0.45f, screenShadowHeight = 16.0f;
constexpr float screenGlowStart = 0.65f, screenGlowOpacity = 0.06f;
constexpr float screenOutlineOpacity = 0.55f, screenOutlineWidth = 1.0f;

// The meter bar.
constexpr float meterInnerShadowDark = 0.35f, meterInnerShadowLight = 0.12f;
constexpr float meterInnerShadowHeight = 0.45f, meterInnerShadowCorner = 0.25f;
constexpr float knobShadowDark = 0.6f, knobShadowLight = 0.25f, knobShadowDrop = 1.0f;
constexpr float knobRingDark = 0.35f, knobRingLight = 0.85f, knobRingWidth = 1.2f, knobRingInset = 2.0f;

// Cached backgrounds.
constexpr float cacheScaleTolerance = 0.05f, minCacheScale = 2.0f, maxCacheScale = 4.0f;

// Fills a diameter-sized square's ellipse centred on centre.
void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}
} // namespace

//==============================================================================
int correlationStatus (float correlation) noexcept
{
    // NaN fails every comparison and grades as not safe. For example, 0.3 is safe, 0.0 is check
    // and -0.01 is not safe.
    if (correlation >= correlationSafeFrom)
        return Severity::safe;

    return correlation >= correlationCheckFrom ? Severity::check : Severity::notSafe;
}

int lowBandCorrelationStatus (float correlation) noexcept
{
    if (correlation >= lowBandSafeFrom)
        return Severity::safe;

    return correlation >= lowBandCheckFrom ? Severity::check : Severity::notSafe;
}

int monoDropStatus (float dropDb) noexcept
{
    // The bounds are strict: exactly -2 is check, exactly -4 is not safe, and NaN is not safe.
    if (dropDb > monoDropSafeAbove)
        return Severity::safe;

    return dropDb > monoDropCheckAbove ? Severity::check : Severity::notSafe;
}

int balanceStatus (float balanceDb) noexcept
{
    // The clamp changes no grade, since 12 lies past the not-safe bound; infinities become 12,
    // which is not safe. NaN passes through the clamp and grades as not safe. A magnitude of
    // exactly 1 is check, and exactly 3 is not safe.
    const auto magnitude = std::abs (juce::jlimit (-balanceLimitDb, balanceLimitDb, balanceDb));

    if (magnitude < balanceSafeBelow)
        return Severity::safe;

    return magnitude < balanceCheckBelow ? Severity::check : Severity::notSafe;
}

juce::Colour statusColour (int status, bool screenPalette)
{
    const auto& t = Theme::current();

    // Severity::none and any out-of-range code fall to the neutral colour below.
    switch (status)
    {
        case Severity::safe:    return screenPalette ? ScreenColours::safe : t.safe;
        case Severity::check:   return screenPalette ? ScreenColours::check : t.check;
        case Severity::notSafe: return screenPalette ? ScreenColours::notSafe : t.notSafe;
        default: break;
    }

    return screenPalette ? atOpacity (ScreenColours::label, neutralScreenOpacity) : t.textDim;
}

//==============================================================================
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const auto& t = Theme::current();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // One path serves as fill, clip and outline, so all three follow the same rounded edge.
    const auto body = roundedRectanglePath (area, cornerSize);

    g.setColour (atOpacity (white, t.isDark ? screenLipDark : screenLipLight));
    g.fillPath (roundedRectanglePath (area.translated (0.0f, screenLipOffset), cornerSize));

    const auto top = t.isDark ? ScreenColours::top.darker (screenTopDarken) : ScreenColours::top;
    const auto bottom = t.isDark ? ScreenColours::bottom.darker (screenBottomDarken) : ScreenColours::bottom;
    g.setGradientFill (juce::ColourGradient (top, x, y, bottom, x, y + h, false));
    g.fillPath (body);

    {
        // The clip is restored before the outline, which is stroked across the edge, so its outer
        // half is not clipped away.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);

        drawNoiseOverlay (g, area, t.isDark ? screenNoiseDark : screenNoiseLight, screenNoiseColour);

        // Black at 0.45 at the top, fading to clear 16 px down.
        g.setGradientFill (juce::ColourGradient (atOpacity (black, screenShadowOpacity), x, y,
                                                 atOpacity (black, 0.0f), x, y + screenShadowHeight, false));
        g.fillRect (juce::Rectangle<float> (x, y, w, screenShadowHeight));

        // The glow starts at 65 % of the height; with h = 100 it runs from y + 65 to the bottom.
        g.setGradientFill (juce::ColourGradient (atOpacity (ScreenColours::trace, 0.0f), x, y + screenGlowStart * h,
                                                 atOpacity (ScreenColours::trace, screenGlowOpacity), x, y + h, false));
        g.fillRect (area);
    }

    g.setColour (atOpacity (black, screenOutlineOpacity));
    g.strokePath (body, juce::PathStrokeType (screenOutlineWidth));
}

//==============================================================================
float glyphAdvance (const juce::Font& font, juce::juce_wchar character)
{
    // Every digit takes the width of "0", so changing digits never shifts the text.
    if (character >= '0' && character <= '9')
        return textWidth (font, "0");

    return textWidth (font, juce::String::charToString (character));
}

juce::Rectangle<int> partRepaintArea (const juce::Component& view, juce::Rectangle<float> box, int marginX, int marginY)
{
    // Box (10.4, 5.6, 20, 10) becomes (10, 5, 21, 11), then (8, 3, 25, 15) after the margins, cut
    // to the view's bounds.
    return box.getSmallestIntegerContainer().expanded (marginX, marginY).getIntersection (view.getLocalBounds());
}

bool needsDrawing (const juce::Graphics& g, juce::Rectangle<float> box, float overhangY)
{
    return g.clipRegionIntersects (box.expanded (inkOverhang, overhangY).getSmallestIntegerContainer());
}

float tabularTextStart (juce::Rectangle<float> area, float totalWidth, juce::Justification justification) noexcept
{
    // The right flag wins over centred. Area 0..100 with total 40 starts at 60 for right, 30 for
    // centred.
    if (justification.testFlags (juce::Justification::right))
        return area.getRight() - totalWidth;

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        return area.getCentreX() - totalWidth / 2.0f;

    return area.getX();
}

void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Justification justification)
{
    const auto digitWidth = textWidth (font, "0");
    auto advanceOf = [&] (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') ? digitWidth : textWidth (font, juce::String::charToString (c));
    };

    // Each character is measured once; the advances of the first few are kept for drawing.
    constexpr int keptAdvances = 32;
    float advances[keptAdvances];
    auto total = 0.0f;
    auto index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto advance = advanceOf (p.getAndAdvance());

        if (index < keptAdvances)
            advances[index] = advance;

        total += advance;
    }

    // The start needs the whole line's width, so measuring must finish before drawing begins.
    auto x = tabularTextStart (area, total, justification);
    g.setFont (font);

    index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();
        const auto advance = index < keptAdvances ? advances[index] : advanceOf (c);
        // Each glyph is centred in a box 6 px wider than its cell on each side, so a glyph wider
        // than its advance is not cut. An advance of 8 at x = 20 gives box 14..34, centred on the
        // cell's centre 24.
        g.drawText (juce::String::charToString (c),
                    juce::Rectangle<float> (x - tabularBoxOverhang, area.getY(),
                                            advance + 2.0f * tabularBoxOverhang, area.getHeight()),
                    juce::Justification::centred, false);
        x += advance;
    }
}

//==============================================================================
juce::Rectangle<float> meterBarTrack (juce::Rectangle<float> area, float knobRadius, float trackHeight) noexcept
{
    // Area 100 wide with radius 5 gives a 90 px track, leaving each end room for the knob's half.
    const auto width = juce::jmax (0.0f, area.getWidth() - 2.0f * knobRadius);
    return area.withSizeKeepingCentre (width, juce::jmax (0.0f, trackHeight));
}

float valueToX (float value, float minimum, float maximum, juce::Rectangle<float> track) noexcept
{
    // Also catches a NaN bound, which fails the comparison.
    if (! (maximum > minimum))
        return track.getX();

    const auto clamped = std::isnan (value) ? minimum : juce::jlimit (minimum, maximum, value);
    // Range -1..1 on a track at x 10, 80 wide: value 0.5 maps to 10 + 1.5 / 2 * 80 = 70.
    return track.getX() + (clamped - minimum) / (maximum - minimum) * track.getWidth();
}

void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> area, float minimum, float maximum,
                   float from, float to, juce::Colour colour, bool showValue, float knobRadius,
                   float trackHeight)
{
    const auto& t = Theme::current();
    const auto track = meterBarTrack (area, knobRadius, trackHeight);
    const auto th = track.getHeight();

    g.setColour (t.line);
    // A corner of half the height makes the track a pill.
    g.fillPath (roundedRectanglePath (track, th / 2.0f));

    g.setColour (atOpacity (t.shadow, t.isDark ? meterInnerShadowDark : meterInnerShadowLight));
    // A darker band over the top 45 % of the track, with a corner of 25 % of its height.
    g.fillPath (roundedRectanglePath (track.withHeight (meterInnerShadowHeight * th), meterInnerShadowCorner * th));

    if (! showValue)
        return;

    const auto a = valueToX (from, minimum, maximum, track);
    const auto b = valueToX (to, minimum, maximum, track);
    g.setColour (colour);
    // The fill spans both points in either order. From 0 to -0.5 on -1..1 (track x 10, 80 wide)
    // gives a = 50 and b = 30, so the fill covers 30..50 and the knob sits at 30.
    g.fillPath (roundedRectanglePath (track.withLeft (juce::jmin (a, b)).withRight (juce::jmax (a, b)), th / 2.0f));

    const auto diameter = juce::jmax (0.0f, 2.0f * knobRadius);
    const juce::Point<float> centre (b, track.getCentreY());

    g.setColour (atOpacity (t.shadow, t.isDark ? knobShadowDark : knobShadowLight));
    // The shadow goes first, 1 px lower, so the knob leaves only its lower sliver showing.
    fillCircle (g, centre.translated (0.0f, knobShadowDrop), diameter);

    g.setColour (colour);
    fillCircle (g, centre, diameter);

    // The ring is 2 px smaller in diameter, kept non-negative for tiny knobs.
    const auto ringDiameter = juce::jmax (diameter - knobRingInset, 0.0f);
    g.setColour (atOpacity (white, t.isDark ? knobRingDark : knobRingLight));
    g.drawEllipse (juce::Rectangle<float> (ringDiameter, ringDiameter).withCentre (centre), knobRingWidth);
}

//==============================================================================
float viewCacheScaleFor (float physicalScale) noexcept
{
    // NaN would slip through jlimit, so it maps to the minimum directly.
    if (std::isnan (physicalScale))
        return minCacheScale;

    // The tolerance rounds scales just above a whole number down: 2.04 gives 2, 2.1 gives 3, 1.0
    // is raised to 2 and 5 is capped at 4.
    return juce::jlimit (minCacheScale, maxCacheScale, std::ceil (physicalScale - cacheScaleTolerance));
}

float viewCacheScale (juce::Graphics& g)
{
    return viewCacheScaleFor (g.getInternalContext().getPhysicalPixelScaleFactor());
}

juce::String listenModeDescription (int listenMode)
{
    switch (listenMode)
    {
        case (int) ListenMode::mono:  return "the mono sum";
        case (int) ListenMode::mid:   return "Mid only";
        case (int) ListenMode::side:  return "Side only";
        case (int) ListenMode::left:  return "the left channel only";
        case (int) ListenMode::right: return "the right channel only";
        default: break;
    }

    // Stereo and any unknown mode fall through to here.
    return "your stereo mix";
}

void applyParameterValue (juce::RangedAudioParameter& parameter, float value)
{
    // Wrapping the change in begin and end gives the host one complete gesture. The value is
    // normalised through the parameter's own range.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

const juce::Component* backdropBehind (const juce::Component& view)
{
    const auto* parent = view.getParentComponent();

    // A transformed view's bounds do not say where it lands, so no backdrop is matched.
    if (parent == nullptr || view.isTransformed())
        return nullptr;

    // Only earlier children are painted beneath the view, so the search stops on reaching it.
    for (auto* sibling : parent->getChildren())
    {
        if (sibling == &view)
            break;

        // The backdrop must be visible, untransformed and cover the whole view to stand in for
        // what JUCE would paint there.
        if (dynamic_cast<const Backdrop*> (sibling) != nullptr && sibling->isVisible() && ! sibling->isTransformed()
            && sibling->getBounds().contains (view.getBounds()))
            return sibling;
    }

    return nullptr;
}

void paintBackdropBehind (juce::Graphics& g, const juce::Component& view, const juce::Component& backdrop)
{
    // The origin and clip changes end with this call.
    const juce::Graphics::ScopedSaveState state (g);

    // The same origin and device transform as the backdrop's own paint: its picture lands on the
    // same device pixels.
    g.setOrigin (backdrop.getPosition() - view.getPosition());

    // With a BackdropPicture cache, only the area under the view is painted, given in the
    // backdrop's coordinates. Otherwise the backdrop paints itself in full through this context.
    if (auto* picture = dynamic_cast<BackdropPicture*> (backdrop.getCachedComponentImage()))
        picture->paintArea (g, view.getBounds() - backdrop.getPosition());
    else
        const_cast<juce::Component&> (backdrop).paintEntireComponent (g, true);
}

void followBackdrop (juce::Component& view)
{
    // Call again when the parent or siblings change, since the result depends on them.
    view.setOpaque (backdropBehind (view) != nullptr);
}

void drawViewBackground (juce::Graphics& g, const juce::Image& background, juce::Rectangle<float> bounds,
                         juce::Image& deviceCache, float& deviceScale, const juce::Component& view)
{
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* backdrop = backdropBehind (view);

    // NaN, fractional scales such as 1.5, and empty bounds take this path: the backdrop and
    // background are drawn directly on every paint, with no cache.
    if (! (physical >= 1.0f && physical == std::floor (physical)) || bounds.isEmpty())
    {
        if (backdrop != nullptr)
            paintBackdropBehind (g, view, *backdrop);

        g.drawImage (background, bounds, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Rebuilt only when the cache is empty or the scale changed; a content change needs the caller
    // to clear deviceCache.
    if (deviceCache.isNull() || deviceScale != physical)
    {
        deviceScale = physical;
        // Bounds of 200 x 100 at scale 2 give a 400 x 200 image.
        const auto width = (int) std::nearbyint (bounds.getWidth() * physical);
        const auto height = (int) std::nearbyint (bounds.getHeight() * physical);
        // Cleared, so areas the background leaves transparent stay transparent when no backdrop is
        // composed.
        juce::Image resampled (juce::Image::ARGB, width, height, true);

        {
            // Scoped so the Graphics finishes drawing before the image is used.
            juce::Graphics cache (resampled);
            cache.addTransform (juce::AffineTransform::scale (physical));
            cache.drawImage (background, bounds.withZeroOrigin(), juce::RectanglePlacement::stretchToFit);
        }

        if (backdrop == nullptr)
        {
            // Kept with alpha, so it blends over whatever JUCE painted beneath the view.
            deviceCache = resampled;
        }
        else
        {
            // The backdrop copied and the background blended over it, as each paint did before:
            // the same pixels, now copied in one step.
            deviceCache = juce::Image (juce::Image::RGB, width, height, false);
            juce::Graphics composite (deviceCache);
            composite.addTransform (juce::AffineTransform::scale (physical));
            // Backdrop first, then the background over it, matching the direct path's order.
            paintBackdropBehind (composite, view, *backdrop);
            composite.drawImage (resampled, bounds.withZeroOrigin(), juce::RectanglePlacement::stretchToFit);
        }
    }

    // The cache's width x physical pixels map back onto the bounds' width x physical device
    // pixels.
    g.drawImage (deviceCache, bounds, juce::RectanglePlacement::stretchToFit);
}

bool deviceOriginOnTopLevel (const juce::Component& view, float physical, juce::Point<int>& origin)
{
    // Windows and pictures paint from their top-level component, which JUCE places at the device
    // origin; the view's own origin lies where its position within it says, and a parent scaled
    // by a whole factor (the editor's content in a window the host made larger) multiplies what
    // lies inside it. Only whole pixels throughout give the same float layout as JUCE's.
    juce::AffineTransform toTopLevel;

    // Sums positions and transforms from the view up to, but not including, the top level, whose
    // position is the device origin.
    for (auto* c = &view; c != nullptr; c = c->getParentComponent())
    {
        if (c->getParentComponent() == nullptr)
        {
            if (c->isTransformed())
                return false;

            break;
        }

        toTopLevel = toTopLevel.translated (c->getPosition());

        if (c->isTransformed())
            toTopLevel = toTopLevel.followedBy (c->getTransform());
    }

    const auto factor = toTopLevel.mat00;
    const auto isWhole = [] (float v) { return v == std::floor (v); };
    const auto display = physical / factor;

    // Accepts only a uniform whole scale of at least 1, with no rotation or shear, and a whole
    // display scale. With physical 2 and a parent scaled by 2, factor is 2 and display is 1.
    if (toTopLevel.mat01 != 0.0f || toTopLevel.mat10 != 0.0f || toTopLevel.mat11 != factor || ! (factor >= 1.0f)
        || ! isWhole (factor) || ! (display >= 1.0f) || ! isWhole (display))
        return false;

    // Offsets are in top-level units, so they are scaled by display into device pixels. At display
    // 2, (10.5, 4) becomes (21, 8), which is accepted; at display 1, 10.5 is rejected.
    const auto x = toTopLevel.mat02 * display, y = toTopLevel.mat12 * display;

    if (! isWhole (x) || ! isWhole (y))
        return false;

    origin = { (int) x, (int) y };
    return true;
}

juce::AffineTransform viewToDevice (juce::Point<int> origin, float physical) noexcept
{
    // A pure scale by physical, followed by a move to origin.
    return { physical, 0.0f, (float) origin.x, 0.0f, physical, (float) origin.y };
}
