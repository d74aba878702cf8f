#include "editor/look/LarkLookAndFeel.h"
#include "editor/views/BandMeters.h"
#include "processor/TessalineProcessor.h"

#include <benchmark/benchmark.h>

// One full repaint of the band meters (rows, bars, numbers and the two drag handles), as the
// editor does when a shown number changes, at display scales 1 and 2.

namespace
{
void bandMetersPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto scale = (int) state.range (0);

    TessalineProcessor processor;
    LarkLookAndFeel laf;
    BandMeters view (*processor.parameters.getParameter ("lowSplit"), *processor.parameters.getParameter ("highSplit"));
    view.setLookAndFeel (&laf);
    view.setBounds (0, 0, 312, 132);

    const float correlations[] = { 0.62f, 0.12f, -0.3f };
    const bool active[] = { true, true, true };
    view.setValues (correlations, active);

    juce::Image image (juce::Image::ARGB, 312 * scale, 132 * scale, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        view.paintEntireComponent (g, true);
    }

    view.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (bandMetersPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
