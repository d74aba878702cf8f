/*
 * Shows the current full-mix correlation as a number with a status word and a meter, a fixed
 * -1/0/+1 scale, the lowest value of the last eight seconds and a legend. setValues stores the
 * values and builds two keys, one for the current value and one for the lowest, each made of a
 * flag and the value at two decimals. When the combined key changes, the first call repaints
 * everything; later calls repaint only the area of the part whose key changed, or the union of
 * both. rows() is the one layout that both paint and the repaint areas use. paint draws each row
 * only where it meets the area being repainted.
 */
#include "editor/views/CorrelationReadout.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

namespace
{
// Rows from the top, in pixels; each takes its height or what is left.
constexpr float valueRow = 60.0f, statusRow = 22.0f, meterRow = 16.0f, scaleRow = 18.0f, lowestRow = 22.0f;
constexpr float sectionGap = 14.0f, scaleInset = 1.0f;
constexpr float legendHeight = 44.0f, legendItemHeight = 22.0f;

constexpr float valueFontHeight = 52.0f, statusFontHeight = 15.0f, scaleFontHeight = 12.0f;
constexpr float lowestLabelFontHeight = 12.5f, lowestValueFontHeight = 16.0f, legendFontHeight = 12.5f;

constexpr float meterKnobRadius = 7.0f, meterTrackHeight = 9.0f;

constexpr float swatchCell = 22.0f, swatchWidth = 22.0f, swatchGap = 8.0f;
constexpr float fullMixThickness = 3.0f, lowBandThickness = 2.0f;
const juce::Colour lightLowBandSwatch (0xff7c6bd6u);

// Clamped to what is left, so a short view gets empty rows at the bottom instead of rows that run
// past it.
juce::Rectangle<float> takeTop (juce::Rectangle<float>& area, float height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}



// Any other status, Severity::none included, reads "No signal".
juce::String statusWord (int status)
{
    switch (status)
    {
        case Severity::safe:    return "Holds in mono";
        case Severity::check:   return "Very wide";
        case Severity::notSafe: return "Cancels in mono";
        default: break;
    }

    return "No signal";
}
} // namespace

CorrelationReadout::CorrelationReadout()
    : statusFont (semiBoldFont (statusFontHeight)),
      scaleFont (mediumFont (scaleFontHeight)),
      lowestLabelFont (mediumFont (lowestLabelFontHeight)),
      legendFont (mediumFont (legendFontHeight)),
      valueDigits (boldFont (valueFontHeight)),
      lowestDigits (boldFont (lowestValueFontHeight))
{
}
CorrelationReadout::~CorrelationReadout() = default;

void CorrelationReadout::setValues (bool isActive, float newCorrelation, bool isLowestValid, float newLowest)
{
    // The values are stored before the key check, so paint always uses the newest ones even when
    // no repaint follows.
    active = isActive;
    correlation = newCorrelation;
    lowestValid = isLowestValid;
    lowest = newLowest;

    KeyText currentKey, lowestKey;
    currentKey.appendFlag (isActive).appendSigned (newCorrelation, 2);
    lowestKey.appendFlag (isLowestValid).appendSigned (newLowest, 2);

    KeyText key;
    key.append (currentKey).append (lowestKey);

    if (key == lastKey)
        return;

    // lastKey is empty only before the first call, because each part key holds its flag.
    const auto first = lastKey == KeyText();
    lastKey = key;

    const auto currentChanged = currentKey != lastCurrentKey;
    const auto lowestChanged = lowestKey != lastLowestKey;

    // The union is a single rectangle, so it also takes in the scale row and the gaps between the
    // two parts.
    if (first)
        repaint();
    else if (currentChanged && lowestChanged)
        repaint (currentArea().getUnion (lowestArea()));
    else
        repaint (currentChanged ? currentArea() : lowestArea());

    // The part keys are replaced only after the choice above, which compares against their old
    // values.
    lastCurrentKey = currentKey;
    lastLowestKey = lowestKey;
}

CorrelationReadout::Rows CorrelationReadout::rows() const noexcept
{
    // At a height of 250: value 0 to 60, status to 82, gap to 96, meter to 112, scale to 130, gap
    // to 144 and lowest to 166.
    auto area = getLocalBounds().toFloat();
    Rows r;
    r.value = takeTop (area, valueRow);
    r.status = takeTop (area, statusRow);
    takeTop (area, sectionGap);
    r.meter = takeTop (area, meterRow);
    r.scale = takeTop (area, scaleRow);
    takeTop (area, sectionGap);
    r.lowest = takeTop (area, lowestRow);
    // The legend is taken from the bottom, at most 44 high; at a height of 250 it runs from 206 to
    // 250, and 166 to 206 stays empty.
    r.legend = area.removeFromBottom (juce::jmin (legendHeight, area.getHeight()));
    return r;
}

juce::Rectangle<int> CorrelationReadout::currentArea() const noexcept
{
    const auto r = rows();
    // The scale row is left out because its labels never change.
    return partRepaintArea (*this, r.value.getUnion (r.status).getUnion (r.meter));
}

juce::Rectangle<int> CorrelationReadout::lowestArea() const noexcept
{
    return partRepaintArea (*this, rows().lowest);
}

void CorrelationReadout::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    // The current value repaints on its own on almost every tick: whatever lies outside the area
    // being repainted is skipped, texts and all.
    const auto& t = Theme::current();
    const auto r = rows();

    // Without signal the status is Severity::none, which sets the value, the word ("No signal")
    // and the meter in that status's colour.
    const auto status = active ? correlationStatus (correlation) : (int) Severity::none;
    const auto colour = statusColour (status, false);

    if (needsDrawing (g, r.value))
    {
        KeyText value;

        if (active)
            value.appendSigned (correlation, 2);
        else
            value.append (KeyText::noValueDashUtf8);

        g.setColour (colour);
        valueDigits.draw (g, juce::CharPointer_UTF8 (value.toUTF8()), r.value, juce::Justification::centredLeft);
    }

    if (needsDrawing (g, r.status))
    {
        g.setColour (colour);
        g.setFont (statusFont);
        g.drawText (statusWord (status), r.status, juce::Justification::centredLeft, true);
    }

    // The stored correlation is drawn even when inactive; the active flag is passed with it.
    if (needsDrawing (g, r.meter))
        drawMeterBar (g, r.meter, -1.0f, 1.0f, 0.0f, correlation, colour, active, meterKnobRadius, meterTrackHeight);

    if (needsDrawing (g, r.scale))
    {
        const auto scale = r.scale.reduced (scaleInset, 0.0f);
        g.setFont (scaleFont);
        g.setColour (t.textDim);
        g.drawText (minusSign + "1", scale, juce::Justification::centredLeft, true);
        g.drawText ("0", scale, juce::Justification::centred, true);
        g.drawText ("+1", scale, juce::Justification::centredRight, true);
    }

    if (needsDrawing (g, r.lowest))
    {
        g.setColour (t.textDim);
        g.setFont (lowestLabelFont);
        g.drawText ("Lowest in 8 s", r.lowest, juce::Justification::centredLeft, true);

        KeyText value;

        if (lowestValid)
            value.appendSigned (lowest, 2);
        else
            value.append (KeyText::noValueDashUtf8);

        // The lowest value is graded with the same full-mix status as the current value, or drawn
        // dim while no history exists.
        g.setColour (lowestValid ? statusColour (correlationStatus (lowest), false) : t.textDim);
        lowestDigits.draw (g, juce::CharPointer_UTF8 (value.toUTF8()), r.lowest, juce::Justification::centredRight);
    }

    if (! needsDrawing (g, r.legend))
        return;

    // Each swatch is a bar 22 wide and thickness high, with corner radius half the thickness so
    // its ends are round. It is centred in a 22 cell, followed by an 8 gap and the text.
    auto drawLegendItem = [this, &g, &t] (juce::Rectangle<float> item, juce::Colour swatch, const juce::String& text, float thickness)
    {
        const auto cell = item.removeFromLeft (juce::jmin (item.getWidth(), swatchCell));
        g.setColour (swatch);
        g.fillPath (roundedRectanglePath (juce::Rectangle<float> (swatchWidth, thickness).withCentre (cell.getCentre()),
                                          thickness / 2.0f));
        item.removeFromLeft (juce::jmin (item.getWidth(), swatchGap));
        g.setColour (t.textDim);
        g.setFont (legendFont);
        g.drawText (text, item, juce::Justification::centredLeft, true);
    };

    auto legend = r.legend;
    // The first item is 22 high and the second takes the rest; the full-mix line is thicker, and
    // the swatch colours follow the theme's darkness.
    drawLegendItem (takeTop (legend, legendItemHeight), t.isDark ? ScreenColours::safe : t.safe, "Full mix", fullMixThickness);
    drawLegendItem (legend, t.isDark ? ScreenColours::lowBand : lightLowBandSwatch, "Low band", lowBandThickness);
}

void CorrelationReadout::parentHierarchyChanged()
{
    followBackdrop (*this);
}
