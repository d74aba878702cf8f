#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "editor/views/BalanceView.h"
#include "editor/views/MonoDropView.h"
#include "editor/views/VerdictBar.h"
#include "editor/views/WarningStrip.h"

#include <benchmark/benchmark.h>

// The cost of one paint of each status view with the software renderer, at display scales 1 and
// 2 (argument), in the dark theme. These views repaint only when a shown text changes, so at
// most about 60 such paints a second happen while the values move.

namespace
{
template <typename View, typename Setup>
void paintView (benchmark::State& state, int width, int height, Setup&& setup)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Theme::select (true);

    // As in the editor, a look-and-feel keeps the embedded typefaces (and their glyph caches)
    // alive between paints.
    LarkLookAndFeel lookAndFeel;
    View view;
    view.setLookAndFeel (&lookAndFeel);
    view.setSize (width, height);
    setup (view);

    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true,
                       juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
        benchmark::ClobberMemory();
    }

    view.setLookAndFeel (nullptr);
}

void balanceView (benchmark::State& state)
{
    paintView<BalanceView> (state, 186, 134, [] (BalanceView& view)
    {
        view.setValues (true, -1.5f, -3.2f, 0.4f, -1.0f, 0.4f, false, true);
    });
}

void monoDropView (benchmark::State& state)
{
    paintView<MonoDropView> (state, 186, 134, [] (MonoDropView& view)
    {
        view.setValues (true, -2.7f, -5.1f);
    });
}

void verdictBar (benchmark::State& state)
{
    paintView<VerdictBar> (state, 1048, 54, [] (VerdictBar& view)
    {
        view.setVerdict (2, "Wide lows", "The lows are wide and will thin out in mono",
                         "Make everything below 150 Hz mono", "Mono bass 150 Hz");
    });
}

void warningStrip (benchmark::State& state)
{
    paintView<WarningStrip> (state, 1020, 28, [] (WarningStrip& view)
    {
        view.setMonitor (2, true, true);
    });
}
} // namespace

BENCHMARK (balanceView)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (monoDropView)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (verdictBar)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (warningStrip)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
