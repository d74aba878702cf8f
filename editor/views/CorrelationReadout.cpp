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

juce::Rectangle<float> takeTop (juce::Rectangle<float>& area, float height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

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
    : valueFont (boldFont (valueFontHeight)),
      statusFont (semiBoldFont (statusFontHeight)),
      scaleFont (mediumFont (scaleFontHeight)),
      lowestLabelFont (mediumFont (lowestLabelFontHeight)),
      lowestValueFont (boldFont (lowestValueFontHeight)),
      legendFont (mediumFont (legendFontHeight))
{
}
CorrelationReadout::~CorrelationReadout() = default;

void CorrelationReadout::setValues (bool isActive, float newCorrelation, bool isLowestValid, float newLowest)
{
    active = isActive;
    correlation = newCorrelation;
    lowestValid = isLowestValid;
    lowest = newLowest;

    KeyText key;
    key.appendFlag (isActive).appendSigned (newCorrelation, 2)
       .appendFlag (isLowestValid).appendSigned (newLowest, 2);

    if (key != lastKey)
    {
        lastKey = key;
        repaint();
    }
}

void CorrelationReadout::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    const auto& t = Theme::current();
    auto area = getLocalBounds().toFloat();

    const auto status = active ? correlationStatus (correlation) : (int) Severity::none;
    const auto colour = statusColour (status, false);

    g.setColour (colour);
    drawTabularText (g, active ? formatSigned (correlation, 2) : noValueDash, takeTop (area, valueRow),
                     valueFont, juce::Justification::centredLeft);

    g.setFont (statusFont);
    g.drawText (statusWord (status), takeTop (area, statusRow),
                juce::Justification::centredLeft, true);

    takeTop (area, sectionGap);
    drawMeterBar (g, takeTop (area, meterRow), -1.0f, 1.0f, 0.0f, correlation, colour, active,
                  meterKnobRadius, meterTrackHeight);

    const auto scale = takeTop (area, scaleRow).reduced (scaleInset, 0.0f);
    g.setFont (scaleFont);
    g.setColour (t.textDim);
    g.drawText (minusSign + "1", scale, juce::Justification::centredLeft, true);
    g.drawText ("0", scale, juce::Justification::centred, true);
    g.drawText ("+1", scale, juce::Justification::centredRight, true);

    takeTop (area, sectionGap);
    const auto lowestArea = takeTop (area, lowestRow);
    g.setFont (lowestLabelFont);
    g.drawText ("Lowest in 8 s", lowestArea, juce::Justification::centredLeft, true);
    g.setColour (lowestValid ? statusColour (correlationStatus (lowest), false) : t.textDim);
    drawTabularText (g, lowestValid ? formatSigned (lowest, 2) : noValueDash, lowestArea,
                     lowestValueFont, juce::Justification::centredRight);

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

    auto legend = area.removeFromBottom (juce::jmin (legendHeight, area.getHeight()));
    drawLegendItem (takeTop (legend, legendItemHeight), t.isDark ? ScreenColours::safe : t.safe, "Full mix", fullMixThickness);
    drawLegendItem (legend, t.isDark ? ScreenColours::lowBand : lightLowBandSwatch, "Low band", lowBandThickness);
}

void CorrelationReadout::parentHierarchyChanged()
{
    followBackdrop (*this);
}
