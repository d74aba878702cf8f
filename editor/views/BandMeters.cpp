#include "editor/views/BandMeters.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"

namespace
{
const char* const bandNames[BandMeters::numBands] = { "Low", "Mid", "High" };

constexpr int valueDecimals = 2;
constexpr int maxRangeTextLength = 16;

// Columns: name, middle (range text or drag handle), bar, value.
constexpr float nameWidth = 48.0f, middleWidth = 92.0f, valueWidth = 58.0f, barGap = 6.0f;
constexpr float rangeTextIndent = 2.0f;
constexpr float nameFontHeight = 14.5f, rangeFontHeight = 12.5f, valueFontHeight = 16.0f;

constexpr float barKnobRadius = 6.0f, barTrackHeight = 8.0f;

// The accent band behind the Low row reaches past both sides of the view.
constexpr float lowBandOverhang = 6.0f, lowBandInset = 2.0f, lowBandCorner = 9.0f;
constexpr float lowBandAlphaDark = 0.1f, lowBandAlphaLight = 0.06f;

constexpr int handleX = 50, handleWidth = 84;
} // namespace

BandMeters::BandMeters (juce::RangedAudioParameter& lowSplit, juce::RangedAudioParameter& highSplit)
    : lowHandle (lowSplit, "< "),
      highHandle (highSplit, "> "),
      nameFont (makeFont (FontWeight::bold, nameFontHeight)),
      valueFont (makeFont (FontWeight::bold, valueFontHeight)),
      rangeFont (makeFont (FontWeight::medium, rangeFontHeight))
{
    lowHandle.setTooltip ("Where the low band ends. Drag to move it, Shift for fine steps, double-click for 150 Hz.");
    highHandle.setTooltip ("Where the high band starts. Drag to move it, Shift for fine steps, double-click for 2.5 kHz.");
    addAndMakeVisible (lowHandle);
    addAndMakeVisible (highHandle);
}

BandMeters::~BandMeters() = default;

void BandMeters::setValues (const float newCorrelations[numBands], const bool active[numBands])
{
    for (int b = 0; b < numBands; ++b)
    {
        correlations[b] = newCorrelations[b];
        bandActive[b] = active[b];
    }

    auto key = makeKey();

    if (key != lastKey)
    {
        lastKey = key;
        repaint();
    }
}

KeyText BandMeters::makeKey() const noexcept
{
    KeyText key;

    for (int b = 0; b < numBands; ++b)
        key.appendFlag (bandActive[b]).appendSigned (correlations[b], valueDecimals);

    // The splits' texts (the range text and the handles) follow the parameters.
    key.append ("|").appendExact ((double) lowHandle.parameter.getValue())
       .append ("|").appendExact ((double) highHandle.parameter.getValue());
    return key;
}

juce::Rectangle<float> BandMeters::rowBounds (int row) const noexcept
{
    const auto rowHeight = (float) getHeight() / (float) numBands;
    return { 0.0f, (float) row * rowHeight, (float) getWidth(), rowHeight };
}

int BandMeters::bandStatus (int band, float correlation) noexcept
{
    return band == 0 ? lowBandCorrelationStatus (correlation) : correlationStatus (correlation);
}

juce::String BandMeters::valueText (int band) const
{
    return bandActive[band] ? formatSigned (correlations[band], valueDecimals) : noValueDash;
}

juce::Colour BandMeters::valueColour (int band) const
{
    return bandActive[band] ? statusColour (bandStatus (band, correlations[band]), false) : Theme::current().textDim;
}

juce::String BandMeters::rangeText() const
{
    const auto& low = lowHandle.parameter;
    const auto& high = highHandle.parameter;
    const auto lowText = low.getText (low.getValue(), maxRangeTextLength);
    const auto lowNumber = lowText.containsChar (' ') ? lowText.upToFirstOccurrenceOf (" ", false, false) : lowText;
    return lowNumber + " to " + high.getText (high.getValue(), maxRangeTextLength);
}

void BandMeters::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    const auto& theme = Theme::current();
    const auto w = (float) getWidth();

    for (int r = 0; r < numBands; ++r)
    {
        const auto row = rowBounds (r);
        const auto y = row.getY(), rh = row.getHeight();

        if (r == 0)
        {
            g.setColour (atOpacity (theme.accent, theme.isDark ? lowBandAlphaDark : lowBandAlphaLight));
            g.fillPath (roundedRectanglePath ({ -lowBandOverhang, y + lowBandInset, juce::jmax (w + 2.0f * lowBandOverhang, 0.0f),
                                                juce::jmax (rh - 2.0f * lowBandInset, 0.0f) },
                                              lowBandCorner));
        }

        const auto colour = valueColour (r);
        const auto n = juce::jmin (w, nameWidth);

        g.setColour (theme.text);
        g.setFont (nameFont);
        g.drawText (bandNames[r], juce::Rectangle<float> (0.0f, y, n, rh), juce::Justification::centredLeft, true);

        const auto m = juce::jmin (w - n, middleWidth);
        const auto v = juce::jmin (w - n - m, valueWidth);
        const auto b = w - n - m - v;

        if (r == 1)
        {
            g.setColour (theme.textDim);
            g.setFont (rangeFont);
            g.drawText (rangeText(), juce::Rectangle<float> (n + rangeTextIndent, y, juce::jmax (m - rangeTextIndent, 0.0f), rh),
                        juce::Justification::centredLeft, true);
        }

        g.setColour (bandActive[r] ? colour : theme.textDim);
        drawTabularText (g, valueText (r), { w - v, y, v, rh }, valueFont, juce::Justification::centredRight);

        drawMeterBar (g, { n + m, y, b - juce::jmin (b, barGap), rh }, -1.0f, 1.0f, 0.0f, correlations[r], colour,
                      bandActive[r], barKnobRadius, barTrackHeight);
    }
}

void BandMeters::resized()
{
    const auto rowHeight = (float) getHeight() / (float) numBands;
    const auto rowHeightPixels = juce::roundToInt (rowHeight);
    lowHandle.setBounds (handleX, 0, handleWidth, rowHeightPixels);
    highHandle.setBounds (handleX, juce::roundToInt (2.0f * rowHeight), handleWidth, rowHeightPixels);
}

void BandMeters::parentHierarchyChanged()
{
    followBackdrop (*this);
}
