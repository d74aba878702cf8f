/*
 * Implements the editor's look-and-feel in three ways. It copies the current Theme onto JUCE's
 * colour ids, and it swaps the embedded typefaces in wherever a font names JUCE's default sans. It
 * also paints buttons, combo boxes, tooltips, popup menus and rotary sliders using the helpers
 * from Surfaces. Most draw methods read Theme::current() at paint time, but components read
 * colours through findColour, so applyThemeColours must run again after every theme switch. Sizes
 * for keys, tiles and knobs come from the Surfaces geometry functions. This file only picks
 * colours, strengths and small offsets. Buttons that isLedButton accepts take a separate path for
 * both background and text.
 */
#include "editor/look/LarkLookAndFeel.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Textures.h"
#include "editor/look/Theme.h"

namespace
{
const juce::Colour white (0xffffffffu);
const juce::Colour transparent (0x00000000u);

// Alpha byte applied to the accent colour for the text-selection highlight in slider text boxes
// and text editors.
constexpr juce::uint8 selectionAlpha = 0x4c;
// Popup menu background used only on dark themes; light themes get plain white in
// applyThemeColours.
constexpr juce::uint32 darkMenuBackground = 0xff10222eu;
constexpr juce::uint32 lightKeyBottom = 0xffebf1f9u;
// Text colour and alphas (enabled, disabled) used by drawButtonText on an unlit LED tile,
// independent of the theme's text colours.
constexpr juce::uint32 unlitLedText = 0xff1e2a36u;
constexpr juce::uint8 unlitLedTextAlpha = 0xd9, unlitLedTextDisabledAlpha = 0x66;
// Alpha of the white wash laid over an unlit, unpressed LED tile while the mouse hovers it.
constexpr juce::uint8 ledHoverAlpha = 0x1a;

// Key corner radius is keyCornerRatio times the face height, capped at keyMaxCorner. A 30-pixel
// button has a 25-pixel face, 0.35 * 25 = 8.75, which is capped to 8.
constexpr float keyCornerRatio = 0.35f, keyMaxCorner = 8.0f;
constexpr float comboCorner = 8.0f;
// Text button font height is 0.55 of the button height, capped at 13.5. A 20-pixel button gets 11,
// and a 30-pixel one would get 16.5 but is capped to 13.5.
constexpr float textButtonFontRatio = 0.55f, textButtonMaxFont = 13.5f;
constexpr float comboFontHeight = 13.5f;
constexpr float popupFontHeight = 14.5f;
constexpr float tooltipFontHeight = 13.0f;
// Line length at which layoutTooltip balances and wraps the tooltip text.
constexpr float tooltipMaxWidth = 400.0f;
constexpr float tooltipCorner = 5.0f;
// Slider width from which the text-box font in getLabelFont grows from 12 to 13 pixels.
constexpr int wideSliderWidth = 60;

// Multiplier on every alpha in drawRotarySlider while the slider is disabled.
constexpr float disabledKnobFactor = 0.35f;
// Arc length, in radians, below which the value arc is not drawn at all.
constexpr float minimumArc = 0.001f;

// Top and bottom of a raised key's face in the current theme, when it is not toggled on.
std::pair<juce::Colour, juce::Colour> keyFaceColours (const Theme& theme)
{
    // Dark themes derive both ends from theme.control, while light themes use a fixed pair that
    // does not follow the control colour.
    if (theme.isDark)
        return { theme.control.brighter (0.16f), theme.control };

    return { white, juce::Colour (lightKeyBottom) };
}

// The knob face colours depend only on the theme, as the face cache requires.
std::pair<juce::Colour, juce::Colour> knobFaceColours (const Theme& theme)
{
    if (theme.isDark)
        return { theme.control.brighter (0.4f), theme.control.darker (0.15f) };

    return { juce::Colour (0xfff7f9fcu), juce::Colour (0xffc3cfddu) };
}

// Centred bold text with balanced line lengths. getTooltipBounds uses it to measure and
// drawTooltip uses it to paint, so the box size and the drawn text always come from the same
// layout.
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, boldFont (tooltipFontHeight), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, tooltipMaxWidth);
    return layout;
}

// Angles run clockwise from twelve o'clock in radians, as JUCE's rotary angles do. Angle 0 gives
// (cx, cy - radius) and pi/2 gives (cx + radius, cy).
juce::Point<float> pointOnCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// Curved joints and rounded caps, shared by the chevron, knob arcs, emboss and pointer strokes.
juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

//==============================================================================
LarkLookAndFeel::LarkLookAndFeel()
    : fonts (EmbeddedFonts::get())
{
    // Applying colours here means a freshly built look-and-feel already carries the current theme
    // without a separate call.
    applyThemeColours();
}

LarkLookAndFeel::~LarkLookAndFeel() = default;

void LarkLookAndFeel::applyThemeColours()
{
    // Each value is read from the theme at call time and nothing is cached, so a later switch
    // needs another call.
    const auto& t = Theme::current();

    setColour (juce::ResizableWindow::backgroundColourId, t.background);
    setColour (juce::Label::textColourId, t.textDim);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, t.accent.withAlpha (selectionAlpha));
    setColour (juce::Slider::rotarySliderOutlineColourId, t.line);
    setColour (juce::ComboBox::backgroundColourId, t.control);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::arrowColourId, t.textDim);
    setColour (juce::PopupMenu::backgroundColourId, t.isDark ? juce::Colour (darkMenuBackground) : white);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, t.onAccent);
    setColour (juce::TextButton::buttonColourId, t.control);
    setColour (juce::TextButton::buttonOnColourId, t.accent);
    setColour (juce::TextButton::textColourOffId, t.textDim);
    setColour (juce::TextButton::textColourOnId, t.onAccent);
    setColour (juce::TextEditor::backgroundColourId, t.control);
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::highlightColourId, t.accent.withAlpha (selectionAlpha));
    setColour (juce::CaretComponent::caretColourId, t.accent);
    setColour (juce::ResizableWindow::backgroundColourId, t.background);
}

//==============================================================================
juce::Typeface::Ptr LarkLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts that name JUCE's default sans are redirected: bold goes to the bold embedded face
    // and anything else to medium. If that embedded face is null, lookup falls through to the
    // standard V4 behaviour.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = fonts->typeface (font.isBold() ? FontWeight::bold : FontWeight::medium))
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// Other typefaces pass through untouched.
juce::Font LarkLookAndFeel::withEmbeddedFace (const juce::Font& font) const
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;

    // Rebuilt through makeFontOn instead of restyling, keeping height, horizontal scale and
    // kerning. A null embedded face falls back there to the default sans at the nearest style.
    const auto weight = font.isBold() ? FontWeight::bold : FontWeight::medium;
    return makeFontOn (fonts->typeface (weight), weight, font.getHeight())
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

juce::Font LarkLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label whose parent is a Slider gets a fixed medium size chosen by the slider's width: a
    // 60-pixel or wider slider gives 13, and a 48-pixel one gives 12.
    if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()))
        return mediumFont (slider->getWidth() >= wideSliderWidth ? 13.0f : 12.0f);

    // All other labels keep their own font, with only the default sans swapped for the embedded
    // face.
    return withEmbeddedFace (label.getFont());
}

juce::Font LarkLookAndFeel::getPopupMenuFont()
{
    return mediumFont (popupFontHeight);
}

juce::Font LarkLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return semiBoldFont (comboFontHeight);
}

juce::Font LarkLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 22-pixel button gives 0.55 * 22 = 12.1 pixels, while any button of 25 pixels or
    // more gets the 13.5 cap.
    return semiBoldFont (juce::jmin (textButtonFontRatio * (float) buttonHeight, textButtonMaxFont));
}

//==============================================================================
void LarkLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill comes from the colour table, so a per-component override of the menu background is
    // honoured. The one-pixel outline in the theme colour frames the whole menu.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (Theme::current().outline);
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
}

void LarkLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    // JUCE emboldens the menu font here, which would drop the embedded typeface. The header takes
    // the menu's text colour: JUCE's header colour stays light and vanishes on the light menu.
    g.setFont (boldFont (getPopupMenuFont().getHeight()));
    g.setColour (findColour (juce::PopupMenu::textColourId));
    // The text is inset 12 pixels from the left, 16 narrower, and bottom-left aligned in the top
    // 80% of the header area, on a single line.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Rectangle<int> LarkLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The colour is irrelevant here because only the layout's size is used. Padding of 14 pixels
    // across and 6 down is added around it.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The box opens away from the nearer edge. Right of the parent's centre it sits w + 12 to the
    // left of the cursor, otherwise 24 to the right; below the centre it sits h + 6 above,
    // otherwise 6 below. Example: cursor (100, 100) in an 800 by 600 parent puts the box at (124,
    // 106) before constrainedWithin clips it in.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void LarkLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, tooltipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Inset by half a pixel so the one-pixel stroke lies wholly inside the component bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), tooltipCorner, 1.0f);

    // Laid out again with the real text colour; the centred justification places it in the full
    // bounds.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

//==============================================================================
void LarkLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                    juce::ComboBox& box)
{
    const auto& theme = Theme::current();
    // The face starts 1.5 pixels in and ends 3 pixels above the bottom, clamped at zero. A
    // 24-pixel box gets a 19.5-pixel face spanning y 1.5 to 21.
    const auto faceHeight = juce::jmax (juce::jmax ((float) height - 3.0f, 0.0f) - 1.5f, 0.0f);
    const juce::Rectangle<float> face (1.5f, 1.5f, juce::jmax ((float) width - 3.0f, 0.0f), faceHeight);
    const auto [top, bottom] = keyFaceColours (theme);
    // The outline turns accent-coloured while the box or any child has keyboard focus.
    const auto outline = box.hasKeyboardFocus (true) ? theme.accent : theme.outline;

    // Shadow strength stays at full for combo boxes, and isButtonDown selects the pressed key
    // shape.
    drawButtonFace (g, face, comboCorner, top, bottom, outline, isButtonDown, 1.0f);

    const auto w = (float) width;
    const auto midY = (float) height / 2.0f;
    juce::Path chevron;
    // An 8-pixel-wide downward chevron whose tip sits 15 pixels from the right edge, 4.5 pixels
    // tall around the vertical middle.
    chevron.startNewSubPath (w - 19.0f, midY - 2.0f);
    chevron.lineTo (w - 15.0f, midY + 2.5f);
    chevron.lineTo (w - 11.0f, midY - 2.0f);

    // Dimmed to 40% of the dim text alpha while the box is disabled.
    g.setColour (box.isEnabled() ? theme.textDim : theme.textDim.withMultipliedAlpha (0.4f));
    g.strokePath (chevron, roundStroke (1.6f));
}

void LarkLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                            bool highlighted, bool down)
{
    const auto& theme = Theme::current();
    // The face is inset 1.5 pixels left and 2 at the top, and is 3 narrower and 5 shorter than the
    // button, leaving room for the key's shadow below.
    const auto w = (float) juce::jmax (button.getWidth() - 3, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 5, 0);
    const juce::Rectangle<float> face (1.5f, 2.0f, w, h);
    const auto corner = juce::jmin (keyCornerRatio * h, keyMaxCorner);
    const auto on = button.getToggleState();

    // LED buttons fill their whole bounds with a tile in their buttonOnColourId, not the passed
    // backgroundColour. drawTile handles both the lit and the pressed look.
    if (isLedButton (button))
    {
        drawTile (g, button.getLocalBounds().toFloat(), corner, button.findColour (juce::TextButton::buttonOnColourId),
                  on, down, 1.0f);

        // Hover only brightens an unlit tile that is not being pressed.
        if (highlighted && ! down && ! on)
        {
            g.setColour (white.withAlpha (ledHoverAlpha));
            // The wash is the key face rectangle pulled in 3 pixels on every side, clamped to zero
            // size.
            g.fillPath (roundedRectanglePath ({ 4.5f, 5.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f) }, corner));
        }

        return;
    }

    auto [top, bottom] = keyFaceColours (theme);
    auto outline = theme.outline;

    // Only toggled-on keys take their colours from backgroundColour. Off keys always use the
    // theme's key pair, whatever colour was passed.
    if (on)
    {
        top = backgroundColour.brighter (0.18f);
        bottom = backgroundColour.darker (0.06f);
        // Toggled-on outline: a darker backgroundColour at a fixed partial alpha.
        outline = backgroundColour.darker (0.25f).withAlpha ((juce::uint8) 0xb2);
    }

    // Hover moves both ends 4% toward the theme's text colour.
    if (highlighted && ! down)
    {
        top = top.interpolatedWith (theme.text, 0.04f);
        bottom = bottom.interpolatedWith (theme.text, 0.04f);
    }

    // Buttons under 24 pixels tall get 0.7 of the shadow, so small keys do not look heavy.
    const auto shadowStrength = button.getHeight() >= 24 ? 1.0f : 0.7f;
    drawButtonFace (g, face, corner, top, bottom, outline, down, shadowStrength);
}

void LarkLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Non-LED buttons and lit LED buttons use JUCE's standard text drawing with the colour-table
    // text colours.
    if (! isLedButton (button) || button.getToggleState())
    {
        juce::LookAndFeel_V2::drawButtonText (g, button, highlighted, down);
        return;
    }

    // Dark text on the pale unlit tile, whatever the theme.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (juce::Colour (unlitLedText).withAlpha (button.isEnabled() ? unlitLedTextAlpha : unlitLedTextDisabledAlpha));
    // Inset 4 pixels at the sides and 2 at top and bottom. The text is fitted on one line with
    // minimum scale 1.0, so it is never squashed horizontally.
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<int> (4, 2, juce::jmax (button.getWidth() - 8, 0), juce::jmax (button.getHeight() - 4, 0)),
                      juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
void LarkLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& theme = Theme::current();
    const auto dark = theme.isDark;
    const auto geo = knobGeometry (x, y, width, height);

    // When the geometry reports no room for a track, nothing at all is drawn.
    if (! geo.hasTrack())
        return;

    const auto cx = geo.centreX, cy = geo.centreY;
    // Track width, arc radius and knob radius as knobGeometry computed them.
    const auto T = geo.track, A = geo.arcRadius, K = geo.knobRadius;
    const auto f = slider.isEnabled() ? 1.0f : disabledKnobFactor;
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto sweep = rotaryEndAngle - rotaryStartAngle;
    // Example: start -2.4, end 2.4, sliderPos 0.25 gives sweep 4.8 and valueAngle -1.2.
    const auto valueAngle = rotaryStartAngle + sliderPos * sweep;

    juce::Path track;
    track.addCentredArc (cx, cy, A, A, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (withAlphaTimes (theme.line, f));
    g.strokePath (track, roundStroke (T));

    // A range through zero grows its arc from the zero position in either direction.
    auto origin = rotaryStartAngle;

    // For a range from -12 to 12 without skew, zero lies at proportion 0.5, so origin is
    // mid-sweep. The arc then grows left or right of the top.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        origin = rotaryStartAngle + (float) slider.valueToProportionOfLength (0.0) * sweep;

    // A value sitting on its origin draws no arc, avoiding a zero-length stroke that the round
    // caps would turn into a dot.
    if (std::abs (valueAngle - origin) > minimumArc)
    {
        juce::Path arc;
        // The smaller angle goes first, so arcs below the origin are drawn the same way as those
        // above it.
        arc.addCentredArc (cx, cy, A, A, 0.0f, juce::jmin (valueAngle, origin), juce::jmax (valueAngle, origin), true);
        // A wide, faint stroke under the full-strength one gives the arc a glow.
        g.setColour (withAlphaTimes (fill, 0.18f * f));
        g.strokePath (arc, roundStroke (2.2f * T));
        g.setColour (withAlphaTimes (fill, f));
        g.strokePath (arc, roundStroke (T));
    }

    // Too small for a body inside the track: the arcs are all there is room for.
    if (! geo.hasBody())
        return;

    const auto knob = geo.knob;
    const auto kx = knob.getX(), ky = knob.getY(), D = knob.getWidth();
    const auto [faceTop, faceBottom] = knobFaceColours (theme);

    // Drop shadow: a radial gradient centred 0.18K below the knob's centre fades out at 1.25K. It
    // is filled into the knob grown by 0.25K and shifted down by the same 0.18K.
    g.setGradientFill (juce::ColourGradient (atOpacity (theme.shadow, (dark ? 0.6f : 0.22f) * f), cx, cy + 0.18f * K,
                                             atOpacity (theme.shadow, 0.0f), cx + 1.25f * K, cy + 0.18f * K, true));
    g.fillEllipse (knob.expanded (0.25f * K).translated (0.0f, 0.18f * K));

    // Skirt: a knob-sized ellipse pushed down by at least 1.5 pixels and shaded darker toward the
    // bottom. It shows as a thick lower edge under the face.
    const auto skirtY = ky + juce::jmax (0.1f * K, 1.5f);
    g.setGradientFill (juce::ColourGradient (withAlphaTimes (faceBottom.interpolatedWith (theme.shadow, dark ? 0.5f : 0.35f), f), kx, skirtY + K,
                                             withAlphaTimes (faceBottom.interpolatedWith (theme.shadow, dark ? 0.7f : 0.55f), f), kx, skirtY + D, false));
    g.fillEllipse (kx, skirtY, D, D);

    // The tick ring runs all the way round, independent of the rotary range.
    g.setColour (atOpacity (theme.shadow, (dark ? 0.55f : 0.2f) * f));

    // Ticks are spaced 2 pi / ticks apart, so 36 ticks fall every 10 degrees. Each runs from 0.86K
    // to 1.02K.
    for (int i = 0; i < geo.ticks; ++i)
    {
        const auto a = (float) i * juce::MathConstants<float>::twoPi / (float) geo.ticks;
        g.drawLine (juce::Line<float> (pointOnCircle (cx, cy, 0.86f * K, a), pointOnCircle (cx, cy, 1.02f * K, a)), 1.1f);
    }

    // The face has radius about 0.88K and is drawn after the ticks. It covers their inner ends,
    // leaving only the outer part between 0.88K and 1.02K visible.
    const auto faceArea = knob.reduced (0.12f * K);
    drawKnobFace (g, faceArea, faceTop, faceBottom, f);

    {
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path faceShape;
        faceShape.addEllipse (faceArea);
        // The clip keeps the emboss and the highlight inside the face circle.
        g.reduceClipRegion (faceShape);

        if (geo.embossed)
        {
            // The mark is 0.95K wide on its 36-unit grid, and its origin is placed so the grid's
            // horizontal middle and its y = 19 baseline land on the knob centre. Three strokes are
            // drawn: a light one shifted down, a shadow one shifted up, and a face-coloured core.
            const auto size = 0.95f * K;
            const auto unit = size / 36.0f;
            const auto mark = makeLogoMark ({ cx - size / 2.0f, cy - 19.0f * unit }, unit);
            const auto w = juce::jmax (3.0f * unit, 1.6f);

            g.setColour (atOpacity (white, (dark ? 0.3f : 1.0f) * f));
            g.strokePath (mark, roundStroke (w + 1.2f), juce::AffineTransform::translation (0.0f, 1.0f));
            g.setColour (atOpacity (theme.shadow, (dark ? 0.9f : 0.55f) * f));
            g.strokePath (mark, roundStroke (w), juce::AffineTransform::translation (0.0f, -0.4f));
            g.setColour (withAlphaTimes (faceBottom.interpolatedWith (theme.shadow, dark ? 0.35f : 0.25f), f));
            g.strokePath (mark, roundStroke (juce::jmax (w - 1.3f, 0.8f)), juce::AffineTransform::translation (0.0f, 0.3f));
        }

        // Radial highlight centred slightly left of and above the knob centre, fading out 0.8K to
        // the right of it.
        g.setGradientFill (juce::ColourGradient (atOpacity (white, (dark ? 0.18f : 0.45f) * f), kx + 0.62f * K, ky + 0.48f * K,
                                                 atOpacity (white, 0.0f), kx + 1.42f * K, ky + 0.48f * K, true));
        g.fillEllipse (knob);
    }

    // A one-pixel rim, inset half a pixel, shaded from light at the top to shadow at the bottom.
    g.setGradientFill (juce::ColourGradient (atOpacity (white, (dark ? 0.22f : 1.0f) * f), kx, ky,
                                             atOpacity (theme.shadow, (dark ? 0.5f : 0.18f) * f), kx, ky + D, false));
    g.drawEllipse (kx + 0.5f, ky + 0.5f, juce::jmax (D - 1.0f, 0.0f), juce::jmax (D - 1.0f, 0.0f), 1.0f);

    juce::Path pointer;
    // The pointer runs along valueAngle from pointerFrom to pointerTo.
    pointer.startNewSubPath (pointOnCircle (cx, cy, geo.pointerFrom, valueAngle));
    pointer.lineTo (pointOnCircle (cx, cy, geo.pointerTo, valueAngle));
    const auto pointerStroke = roundStroke (juce::jmax (0.62f * T, 2.0f));

    // A light copy 0.8 pixels lower, under the text-coloured stroke, gives the pointer an engraved
    // edge.
    g.setColour (atOpacity (white, (dark ? 0.15f : 0.8f) * f));
    g.strokePath (pointer, pointerStroke, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (withAlphaTimes (theme.text, f));
    g.strokePath (pointer, pointerStroke);
}
