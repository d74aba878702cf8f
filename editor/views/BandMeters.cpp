/*
 * Draws three correlation rows (low, mid, high), each with a name, a meter bar from -1 to +1 and a
 * signed value, and places the two split handles on the low and high rows. setValues stores the
 * newest values and builds a key for each row plus a key of the two split parameters. Only a
 * change of these keys causes a repaint: after a split move, or on the first call, the whole view
 * repaints; otherwise only the changed rows' value and bar repaint. paint then redraws just the
 * parts that meet the area being repainted, and it keeps the mid row's range text until a split
 * moves.
 */
#include "editor/views/BandMeters.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"

namespace
{
// Indexed by row: 0 low, 1 mid, 2 high, the same band order setValues takes.
const char* const bandNames[BandMeters::numBands] = { "Low", "Mid", "High" };

// Values are both shown and keyed at two decimals, so a change below the last shown digit neither
// repaints nor alters the text.
constexpr int valueDecimals = 2;
// Maximum length passed to the split parameters' getText when the range text is built.
constexpr int maxRangeTextLength = 16;

// Columns: name, middle (range text or drag handle), bar, value.
constexpr float nameWidth = 48.0f, middleWidth = 92.0f, valueWidth = 58.0f, barGap = 6.0f;
constexpr float rangeTextIndent = 2.0f;
constexpr float nameFontHeight = 14.5f, rangeFontHeight = 12.5f, valueFontHeight = 16.0f;

constexpr float barKnobRadius = 6.0f, barTrackHeight = 8.0f;

// The accent band behind the Low row reaches past both sides of the view.
constexpr float lowBandOverhang = 6.0f, lowBandInset = 2.0f, lowBandCorner = 9.0f;
constexpr float lowBandAlphaDark = 0.1f, lowBandAlphaLight = 0.06f;

// At full width the handles start at x 50 and end at 134, inside the middle column that runs from
// 48 to 140.
constexpr int handleX = 50, handleWidth = 84;


} // namespace

// The handles hold the split parameters by reference, and their placement waits for resized.
BandMeters::BandMeters (juce::RangedAudioParameter& lowSplit, juce::RangedAudioParameter& highSplit)
    : lowHandle (lowSplit, "< "),
      highHandle (highSplit, "> "),
      nameFont (makeFont (FontWeight::bold, nameFontHeight)),
      rangeFont (makeFont (FontWeight::medium, rangeFontHeight)),
      valueDigits (makeFont (FontWeight::bold, valueFontHeight))
{
    lowHandle.setTooltip ("Where the low band ends. Drag to move it, Shift for fine steps, double-click for 150 Hz.");
    highHandle.setTooltip ("Where the high band starts. Drag to move it, Shift for fine steps, double-click for 2.5 kHz.");
    addAndMakeVisible (lowHandle);
    addAndMakeVisible (highHandle);
}

BandMeters::~BandMeters() = default;

// Both arrays must hold numBands entries; the values are stored before the key check, so a repaint
// from elsewhere still shows the newest ones.
void BandMeters::setValues (const float newCorrelations[numBands], const bool active[numBands])
{
    for (int b = 0; b < numBands; ++b)
    {
        correlations[b] = newCorrelations[b];
        bandActive[b] = active[b];
    }

    KeyText rowKey[numBands];
    KeyText key;

    for (int b = 0; b < numBands; ++b)
    {
        rowKey[b] = makeRowKey (b);
        key.append (rowKey[b]);
    }

    const auto splitKey = makeSplitKey();
    key.append (splitKey);

    // The combined key is compared first, so an unchanged tick, the usual case, returns before any
    // stored row key is touched.
    if (key == lastKey)
        return;

    // A split moves the range text and the handles; otherwise only the rows whose value changed
    // repaint, and only their value and bar.
    const auto everything = lastKey == KeyText() || splitKey != lastSplitKey;
    // lastKey is empty only before the first call, because every row key holds at least its flag;
    // the old keys have already been used for the decision above and can be replaced now.
    lastKey = key;
    lastSplitKey = splitKey;

    for (int b = 0; b < numBands; ++b)
    {
        // Row keys are stored even when the whole view repaints, so the next tick compares against
        // what was actually shown.
        if (rowKey[b] != lastRowKey[b])
        {
            lastRowKey[b] = rowKey[b];

            if (! everything)
                repaint (rowValueArea (b));
        }
    }

    if (everything)
        repaint();
}

KeyText BandMeters::makeRowKey (int row) const noexcept
{
    KeyText key;
    // The value is rounded to two decimals: 0.871 and 0.874 give the same key and cause no
    // repaint, while a flip of the activity flag always changes the key.
    key.appendFlag (bandActive[row]).appendSigned (correlations[row], valueDecimals);
    return key;
}

KeyText BandMeters::makeSplitKey() const noexcept
{
    // The splits' texts (the range text and the handles) follow the parameters.
    KeyText key;
    // getValue is the normalised value, written exactly, so any split move changes the key even
    // when its text stays the same; "|" keeps the two numbers apart.
    key.append ("|").appendExact ((double) lowHandle.parameter.getValue())
       .append ("|").appendExact ((double) highHandle.parameter.getValue());
    return key;
}

juce::Rectangle<int> BandMeters::rowValueArea (int row) const noexcept
{
    const auto bounds = rowBounds (row);
    const auto w = bounds.getWidth();
    // Each column is clamped to the width left. At width 300 the area starts at x 140; at width
    // 100 the middle shrinks to 52 and the area starts at the right edge.
    const auto n = juce::jmin (w, nameWidth);
    const auto m = juce::jmin (w - n, middleWidth);

    return partRepaintArea (*this, bounds.withLeft (n + m));
}

juce::Rectangle<float> BandMeters::rowBounds (int row) const noexcept
{
    // Rows divide the height evenly as floats: a height of 90 gives rows 30 high at y 0, 30 and
    // 60.
    const auto rowHeight = (float) getHeight() / (float) numBands;
    return { 0.0f, (float) row * rowHeight, (float) getWidth(), rowHeight };
}

int BandMeters::bandStatus (int band, float correlation) noexcept
{
    return band == 0 ? lowBandCorrelationStatus (correlation) : correlationStatus (correlation);
}

juce::String BandMeters::valueText (int band) const
{
    KeyText text;
    writeValueText (text, band);
    return text.toString();
}

void BandMeters::writeValueText (KeyText& text, int band) const noexcept
{
    if (bandActive[band])
        text.appendSigned (correlations[band], valueDecimals);
    else
        text.append (KeyText::noValueDashUtf8);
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
    // Only the low split's number is kept, meaning its text up to the first space, so "150 Hz" and
    // "2.5 kHz" give "150 to 2.5 kHz"; a low text without a space is used whole.
    const auto lowNumber = lowText.containsChar (' ') ? lowText.upToFirstOccurrenceOf (" ", false, false) : lowText;
    return lowNumber + " to " + high.getText (high.getValue(), maxRangeTextLength);
}

void BandMeters::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    // A changed value repaints only its own row's value and bar: whatever lies outside the area
    // being repainted is skipped, texts and all.
    const auto& theme = Theme::current();
    const auto w = (float) getWidth();

    for (int r = 0; r < numBands; ++r)
    {
        const auto row = rowBounds (r);
        const auto y = row.getY(), rh = row.getHeight();

        if (r == 0)
        {
            // The accent reaches 6 past each side and sits 2 in from the row's top and bottom,
            // with sizes clamped at zero for tiny views; it is tested on its own, before the row
            // test.
            const juce::Rectangle<float> accent { -lowBandOverhang, y + lowBandInset, juce::jmax (w + 2.0f * lowBandOverhang, 0.0f),
                                                  juce::jmax (rh - 2.0f * lowBandInset, 0.0f) };

            if (needsDrawing (g, accent))
            {
                g.setColour (atOpacity (theme.accent, theme.isDark ? lowBandAlphaDark : lowBandAlphaLight));
                g.fillPath (roundedRectanglePath (accent, lowBandCorner));
            }
        }

        if (! needsDrawing (g, row))
            continue;

        const auto colour = valueColour (r);
        // Each column takes what the columns to its left leave. At width 300: name 48, middle 92
        // and value 58, and the bar gets the remaining 102 less the 6 gap, so it spans 140 to 236.
        const auto n = juce::jmin (w, nameWidth);
        const juce::Rectangle<float> name (0.0f, y, n, rh);

        if (needsDrawing (g, name))
        {
            g.setColour (theme.text);
            g.setFont (nameFont);
            g.drawText (bandNames[r], name, juce::Justification::centredLeft, true);
        }

        const auto m = juce::jmin (w - n, middleWidth);
        const auto v = juce::jmin (w - n - m, valueWidth);
        const auto b = w - n - m - v;

        if (r == 1)
        {
            const juce::Rectangle<float> range (n + rangeTextIndent, y, juce::jmax (m - rangeTextIndent, 0.0f), rh);

            if (needsDrawing (g, range))
            {
                // Made again only when a split moved: the value repaints reach into its box.
                if (const auto splitKey = makeSplitKey(); splitKey != shownRangeKey)
                {
                    shownRangeKey = splitKey;
                    shownRangeText = rangeText();
                }

                g.setColour (theme.textDim);
                g.setFont (rangeFont);
                g.drawText (shownRangeText, range, juce::Justification::centredLeft, true);
            }
        }

        const juce::Rectangle<float> value (w - v, y, v, rh);

        if (needsDrawing (g, value))
        {
            KeyText text;
            writeValueText (text, r);
            g.setColour (bandActive[r] ? colour : theme.textDim);
            valueDigits.draw (g, juce::CharPointer_UTF8 (text.toUTF8()), value, juce::Justification::centredRight);
        }

        const juce::Rectangle<float> bar (n + m, y, b - juce::jmin (b, barGap), rh);

        // The bar maps -1..1 around an origin at 0; an unmeasured band still passes its stored
        // correlation together with the false flag.
        if (needsDrawing (g, bar))
            drawMeterBar (g, bar, -1.0f, 1.0f, 0.0f, correlations[r], colour, bandActive[r], barKnobRadius, barTrackHeight);
    }
}

void BandMeters::resized()
{
    // The handles sit in rows 0 and 2 at rounded positions: at height 90 the low one is at y 0 and
    // the high one at y 60, each 30 high.
    const auto rowHeight = (float) getHeight() / (float) numBands;
    const auto rowHeightPixels = juce::roundToInt (rowHeight);
    lowHandle.setBounds (handleX, 0, handleWidth, rowHeightPixels);
    highHandle.setBounds (handleX, juce::roundToInt (2.0f * rowHeight), handleWidth, rowHeightPixels);
}

void BandMeters::parentHierarchyChanged()
{
    followBackdrop (*this);
}
