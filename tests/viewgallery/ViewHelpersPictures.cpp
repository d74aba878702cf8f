// Pictures of the shared view drawing helpers: the screen, meter bars and tabular numbers.

#include "ViewGallery.h"

#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

namespace
{
// Wraps a free drawing function in a PainterComponent of the given size. The registrar passes the
// same width and height as the picture, so render never has to call setBounds.
std::unique_ptr<juce::Component> painter (int width, int height, std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint)
{
    auto component = std::make_unique<PainterComponent> (std::move (paint));
    component->setSize (width, height);
    return component;
}

void meterBars (juce::Graphics& g, juce::Rectangle<float> area)
{
    struct Bar { float value; int status; bool show; };
    // Values of 3 and -3 lie beyond the -1 and 1 passed for every bar, and the last bar has show
    // set to false.
    const Bar bars[] = { { 0.8f, Severity::safe, true }, { 0.12f, Severity::check, true },
                         { -0.6f, Severity::notSafe, true }, { 3.0f, Severity::safe, true },
                         { -3.0f, Severity::notSafe, true }, { 0.0f, Severity::none, false } };
    // The 8-pixel margin leaves 144 of the 160 pixels in height. Each bar takes a 20-pixel row
    // from the top, so the seven rows use 140 of them.
    auto rows = area.reduced (8.0f);

    for (const auto& bar : bars)
        drawMeterBar (g, rows.removeFromTop (20.0f), -1.0f, 1.0f, 0.0f, bar.value,
                      statusColour (bar.status, false), bar.show, 7.0f, 9.0f);

    // A bar narrower than its knob: the track shrinks to nothing and the knob still shows.
    drawMeterBar (g, rows.removeFromTop (20.0f).withWidth (10.0f), -1.0f, 1.0f, 0.0f, 0.5f,
                  statusColour (Severity::safe, false), true, 7.0f, 9.0f);
}

void tabularNumbers (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::String texts[] = { formatSigned (0.11f, 2), formatSigned (-0.88f, 2), formatSigned (0.0f, 2), noValueDash };
    auto rows = area.reduced (8.0f);
    // Starting at 1, with a remainder of 4, gives the four texts status colours 1, 2, 3 and 0.
    auto statuses = 1;

    for (const auto& text : texts)
    {
        // Each 30-pixel row draws the same text twice: large on the left and small on the right.
        // The four rows use 120 of the 124 pixels that the margin leaves out of 140.
        auto row = rows.removeFromTop (30.0f);
        g.setColour (statusColour (statuses++ % 4, false));
        drawTabularText (g, text, row, boldFont (26.0f), juce::Justification::centredLeft);
        drawTabularText (g, text, row, boldFont (16.0f), juce::Justification::centredRight);
    }
}

void screenWithStatuses (juce::Graphics& g, juce::Rectangle<float> area)
{
    drawScreen (g, area.reduced (6.0f), 14.0f);
    // The labels sit 20 pixels in from the picture's edge, inside the screen drawn 6 pixels in.
    // The row is 220 pixels wide, so the four 60-pixel slots get 60, 60, 60 and the remaining 40.
    auto row = area.reduced (20.0f).removeFromTop (20.0f);
    g.setFont (semiBoldFont (12.0f));

    for (auto status : { 0, 1, 2, 3 })
    {
        g.setColour (statusColour (status, true));
        g.drawText ("Status " + juce::String (status), row.removeFromLeft (60.0f), juce::Justification::centredLeft);
    }
}

// "Helpers-screen-tiny" draws the screen across the whole 30 by 20 area, with no inset and the
// same 14 as the full-size screen picture.
const ViewPictureRegistrar registrar ({
    { "Helpers-screen", 260, 160, [] { return painter (260, 160, screenWithStatuses); } },
    { "Helpers-screen-tiny", 30, 20, [] { return painter (30, 20, [] (auto& g, auto a) { drawScreen (g, a, 14.0f); }); } },
    { "Helpers-meter-bars", 180, 160, [] { return painter (180, 160, meterBars); } },
    { "Helpers-tabular-numbers", 180, 140, [] { return painter (180, 140, tabularNumbers); } },
});
} // namespace
