/*
 * Draws six listen modes as columns inside a recessed well and keeps the selection tied to one
 * parameter. The ParameterAttachment callback rounds each incoming value to a mode index and
 * repaints. A mouse-down sets the parameter as one complete gesture, and the new highlight arrives
 * later through that same callback. Hit-testing and painting both use segmentBounds, so what is
 * clicked always matches what is drawn.
 */
#include "editor/controls/ListenSelector.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"

#include <cmath>

namespace
{
struct Segment
{
    const char* label;
    const char* caption;
};

// Indexed by mode value: index i is the text drawn for parameter value i.
constexpr Segment segments[ListenSelector::numSegments] = {
    { "Stereo", "Your mix" },
    { "Mono", "L + R summed" },
    { "Mid", "The centre" },
    { "Side", "The edges" },
    { "Left", "Left only" },
    { "Right", "Right only" },
};

constexpr int inset = 4;
constexpr float wellCorner = 13.0f;
constexpr float wellAlphaDark = 1.0f, wellAlphaLight = 0.85f;
constexpr float shadowDepth = 10.0f, shadowAlphaDark = 0.5f, shadowAlphaLight = 0.16f;
constexpr float highlightMargin = 12.0f, highlightAlphaDark = 0.06f, highlightAlphaLight = 0.8f;

constexpr float tileCorner = 12.0f, tileStrength = 1.2f;
constexpr float hoverCorner = 9.0f, hoverAlphaDark = 0.08f, hoverAlphaLight = 0.05f;
constexpr float dividerAlphaDark = 0.12f, dividerAlphaLight = 0.10f, dividerShare = 0.22f;

constexpr float labelShare = 0.42f, captionTop = 0.6f, captionShare = 0.4f;
constexpr float labelFontHeight = 17.0f, captionFontHeight = 12.0f;

// Text colours used on a lit non-stereo tile, chosen by whether the theme is dark.
const juce::Colour selectedTextDark (0xff2a1800);
const juce::Colour selectedTextLight (0xffffffff);
constexpr juce::uint8 selectedCaptionAlpha = 0xd9;

// Rounds to the nearest integer with halves to even (the default floating-point rounding mode).
int roundHalfEven (float v)
{
    return (int) std::nearbyint (v);
}
} // namespace

ListenSelector::ListenSelector (juce::RangedAudioParameter& parameter)
    : labelFont (makeFont (FontWeight::bold, labelFontHeight)),
      captionFont (makeFont (FontWeight::medium, captionFontHeight)),
      attachment (parameter,
                  [this] (float value)
                  {
                      // The value arrives in the parameter's own range, not normalised. Rounding
                      // and clamping map it to a segment: 2.5 becomes 2, 3.5 becomes 4, and 7 is
                      // clamped to 5.
                      selected = juce::jlimit (0, numSegments - 1, roundHalfEven (value));
                      repaint();
                  },
                  nullptr)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Without this call, selected would stay at 0 until the parameter next changed.
    attachment.sendInitialUpdate();
}

ListenSelector::~ListenSelector() = default;

juce::Rectangle<int> ListenSelector::segmentBounds (int index) const
{
    // Edges are rounded from a fractional column width, so neighbouring columns share an edge with
    // no gap. Example: width 400 gives an inner width of 392 and a column width of about 65.33.
    // Column 0 spans 4 to 69 (65 px) and column 1 spans 69 to 135 (66 px).
    const auto columnWidth = (float) juce::jmax (0, getWidth() - 2 * inset) / (float) numSegments;
    const auto x0 = roundHalfEven ((float) index * columnWidth) + inset;
    const auto x1 = roundHalfEven ((float) (index + 1) * columnWidth) + inset;
    return { x0, inset, x1 - x0, juce::jmax (0, getHeight() - 2 * inset) };
}

int ListenSelector::segmentAt (juce::Point<int> p) const
{
    for (int i = 0; i < numSegments; ++i)
    {
        // The column is stretched from y=0 to the full height, so the top and bottom inset strips
        // still hit a segment.
        const auto column = segmentBounds (i).withTop (0).withBottom (juce::jmax (0, getHeight() - 2 * inset) + 2 * inset);

        if (column.contains (p))
            return i;
    }

    // Reached for the left and right inset strips and for points outside the component.
    return -1;
}

void ListenSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto i = segmentAt (e.getPosition());

    // Repaints only when the hovered segment changes, not on every mouse move.
    if (i != hovered)
    {
        hovered = i;
        repaint();
    }
}

void ListenSelector::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void ListenSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto i = segmentAt (e.getPosition());

    if (i >= 0)
        attachment.setValueAsCompleteGesture ((float) i);
}

void ListenSelector::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    const auto dark = theme.isDark;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto ih = (float) juce::jmax (0, getHeight() - 2 * inset);
    const auto well = roundedRectanglePath ({ 0.0f, 0.0f, w, h }, wellCorner);

    g.setColour (withAlphaTimes (theme.line, dark ? wellAlphaDark : wellAlphaLight));
    g.fillPath (well);

    // The gradient fades from the shadow colour at the top edge to fully transparent 10 px down,
    // so the well looks sunken.
    g.setGradientFill (juce::ColourGradient (atOpacity (theme.shadow, dark ? shadowAlphaDark : shadowAlphaLight), 0.0f, 0.0f,
                                             atOpacity (theme.shadow, 0.0f), 0.0f, shadowDepth, false));
    g.fillPath (well);

    g.setColour (atOpacity (juce::Colours::white, dark ? highlightAlphaDark : highlightAlphaLight));
    // A thin light line along the bottom edge, 12 px in from each end.
    g.drawLine (highlightMargin, h - 0.5f, w - highlightMargin, h - 0.5f, 1.0f);

    for (int i = 0; i < numSegments; ++i)
    {
        const auto bounds = segmentBounds (i).toFloat();
        const auto x0 = bounds.getX(), sw = bounds.getWidth();
        juce::Colour labelColour, captionColour;

        if (i == selected)
        {
            const auto stereo = i == 0;
            // Stereo is lit in the accent colour; every other mode uses the check colour.
            drawTile (g, bounds, tileCorner, stereo ? theme.accent : theme.check, true, false, tileStrength);
            labelColour = stereo ? theme.onAccent : (dark ? selectedTextDark : selectedTextLight);
            captionColour = labelColour.withAlpha (selectedCaptionAlpha);
        }
        else
        {
            if (i == hovered)
            {
                g.setColour (atOpacity (theme.text, dark ? hoverAlphaDark : hoverAlphaLight));
                g.fillPath (roundedRectanglePath ({ x0 + 2.0f, (float) inset + 1.0f, juce::jmax (0.0f, sw - 4.0f),
                                                    juce::jmax (0.0f, ih - 2.0f) },
                                                  hoverCorner));
            }

            // Each unselected segment i draws a divider at its left edge. The divider is skipped
            // when segment i-1 is selected, so no divider touches the lit tile. It covers 44 % of
            // the inner height, centred.
            if (i > 0 && i - 1 != selected)
            {
                g.setColour (atOpacity (theme.text, dark ? dividerAlphaDark : dividerAlphaLight));
                g.fillRect (juce::Rectangle<float> (x0 - 0.5f, (float) inset + ih / 2.0f - dividerShare * ih, 1.0f,
                                                    2.0f * dividerShare * ih));
            }

            labelColour = theme.text;
            captionColour = theme.textDim;
        }

        g.setColour (labelColour);
        g.setFont (labelFont);
        // The label fills the top 58 % of the inner height and sits on its bottom; the caption
        // starts 60 % down. With ih=52, the label ends about 30.2 px below the inset and the
        // caption begins 31.2 px below it.
        g.drawText (segments[i].label, juce::Rectangle<float> (x0, (float) inset, sw, juce::jmax (0.0f, ih - labelShare * ih)),
                    juce::Justification::centredBottom, false);

        g.setColour (captionColour);
        g.setFont (captionFont);
        g.drawText (segments[i].caption,
                    juce::Rectangle<float> (x0, (float) inset + captionTop * ih, sw, juce::jmax (0.0f, captionShare * ih)),
                    juce::Justification::centredTop, false);
    }
}
