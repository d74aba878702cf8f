#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "editor/views/BalanceView.h"
#include "editor/views/BandMeters.h"
#include "editor/views/CorrelationReadout.h"
#include "editor/views/MonoDropView.h"
#include "editor/views/VerdictBar.h"
#include "editor/views/WarningStrip.h"
#include "processor/TessalineProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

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

// Collects the areas a view asks to repaint, as a window's peer would.
class DirtyRegion final : public juce::CachedComponentImage
{
public:
    explicit DirtyRegion (juce::Component& c) : owner (c) {}

    juce::RectangleList<int> region;

    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override { region.add (owner.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { region.add (area); return true; }
    void releaseResources() override {}

private:
    juce::Component& owner;
};

// One editor tick of a view while music plays: new values, then a paint of exactly the areas the
// view asked for (what the window repaints), at display scales 1 and 2.
template <typename View, typename Tick>
void tickView (benchmark::State& state, View& view, int width, int height, Tick&& tick)
{
    Theme::select (true);
    LarkLookAndFeel lookAndFeel;
    view.setLookAndFeel (&lookAndFeel);
    view.setSize (width, height);
    view.setVisible (true);
    auto* dirty = new DirtyRegion (view);
    view.setCachedComponentImage (dirty);

    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true,
                       juce::SoftwareImageType());
    juce::Random random (5);
    int n = 0;
    double tickSeconds = 0.0, fullSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        tick (view, random, n++);

        if (! dirty->region.isEmpty())
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (dirty->region);
            view.paint (g);
            dirty->region.clear();
        }

        benchmark::ClobberMemory();
        const auto mid = std::chrono::steady_clock::now();

        // For comparison in the same run: the whole view painted, as a view that repaints itself
        // whole on every change would be.
        state.PauseTiming();
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paint (g);
        }
        benchmark::ClobberMemory();
        fullSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - mid).count();
        tickSeconds += std::chrono::duration<double> (mid - start).count();
        state.ResumeTiming();
    }

    state.counters["tickOverFullPaint"] = fullSeconds > 0.0 ? tickSeconds / fullSeconds : 0.0;

    view.setCachedComponentImage (nullptr);
    view.setLookAndFeel (nullptr);
}

// Peaks that jump up on a beat and fall back at 20 dB a second (a third of a dB per tick), with
// holds; the balance wanders by a few tenths of a dB.
void balanceViewTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    BalanceView view;
    float peak[2] = { -20.0f, -20.0f }, hold[2] = { -20.0f, -20.0f };

    tickView (state, view, 186, 134, [&] (BalanceView& v, juce::Random& random, int n)
    {
        for (int c = 0; c < 2; ++c)
        {
            peak[c] = (n % 30 == c * 7) ? -2.0f - 10.0f * random.nextFloat() : peak[c] - 0.33f;
            hold[c] = (n % 60 == 0) ? peak[c] : juce::jmax (hold[c], peak[c]);
        }

        v.setValues (true, 0.6f + 0.4f * std::sin ((float) n * 0.05f), peak[0], peak[1], hold[0], hold[1], false, false);
    });
}

void monoDropViewTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    MonoDropView view;

    tickView (state, view, 186, 134, [] (MonoDropView& v, juce::Random& random, int)
    {
        v.setValues (true, -2.0f - random.nextFloat(), -5.1f);
    });
}

// Correlations that move by about a hundredth per tick, as with music.
void correlationReadoutTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    CorrelationReadout view;

    tickView (state, view, 170, 254, [] (CorrelationReadout& v, juce::Random& random, int n)
    {
        v.setValues (true, 0.5f + 0.3f * std::sin ((float) n * 0.02f) + 0.02f * random.nextFloat(), true, -0.2f);
    });
}

void bandMetersTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    TessalineProcessor processor;
    BandMeters view (*processor.parameters.getParameter ("lowSplit"), *processor.parameters.getParameter ("highSplit"));

    tickView (state, view, 312, 132, [] (BandMeters& v, juce::Random& random, int n)
    {
        const float correlations[] = { 0.9f + 0.05f * std::sin ((float) n * 0.03f),
                                       0.4f + 0.3f * std::sin ((float) n * 0.02f) + 0.02f * random.nextFloat(),
                                       0.1f + 0.3f * std::sin ((float) n * 0.05f) + 0.02f * random.nextFloat() };
        const bool active[] = { true, true, true };
        v.setValues (correlations, active);
    });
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
BENCHMARK (balanceViewTick)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (monoDropViewTick)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (correlationReadoutTick)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (bandMetersTick)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (monoDropView)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (verdictBar)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (warningStrip)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
