#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "editor/views/CorrelationReadout.h"
#include "editor/views/Goniometer.h"
#include "editor/views/HistoryGraph.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <vector>

// The analysis views' cost per editor tick (60 Hz) with the software renderer, at display scales
// 1 and 2 (the argument). The backgrounds are rendered before timing starts, as they are once per
// size, theme and scale.

namespace
{
// Views paint on what JUCE considers the message thread.
const juce::ScopedJuceInitialiser_GUI juceForViews;

// The editor's look-and-feel keeps the embedded typefaces alive; without it every font call
// would load them again and the figures would measure that instead of the painting. Made on
// first use: JUCE's own globals are not ready while static objects are being built.
void keepTypefacesAlive()
{
    static const LarkLookAndFeel lookAndFeel;
}

struct Canvas
{
    Canvas (const juce::Component& view, int scale)
        : image (juce::Image::ARGB, view.getWidth() * scale, view.getHeight() * scale, true), scaleFactor ((float) scale)
    {
        keepTypefacesAlive();
    }

    void paint (juce::Component& view)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scaleFactor));
        view.paint (g);
    }

    juce::Image image;
    float scaleFactor;
};

// A wide stereo signal: one tick's worth of points that spread over the whole screen.
std::vector<ScopePoint> widePoints (int count)
{
    std::vector<ScopePoint> points ((size_t) count);
    juce::Random random (99);

    for (auto& p : points)
        p = { random.nextFloat() * 0.8f - 0.4f, random.nextFloat() * 0.8f - 0.4f };

    return points;
}

// addPoints (8192) + fade + paint: the vectorscope's whole tick.
void vectorscopeTick (benchmark::State& state)
{
    Goniometer scope;
    scope.setSize (254, 254);
    Canvas canvas (scope, (int) state.range (0));
    canvas.paint (scope);
    const auto points = widePoints (8192);

    for (auto _ : state)
    {
        scope.addPoints (points.data(), (int) points.size());
        scope.fade();
        canvas.paint (scope);
    }
}

void vectorscopeAddPoints (benchmark::State& state)
{
    Goniometer scope;
    scope.setSize (254, 254);
    const auto points = widePoints (8192);

    for (auto _ : state)
        scope.addPoints (points.data(), (int) points.size());
}

void vectorscopeFade (benchmark::State& state)
{
    Goniometer scope;
    scope.setSize (254, 254);
    const auto points = widePoints (8192);

    for (auto _ : state)
    {
        state.PauseTiming();
        scope.addPoints (points.data(), (int) points.size());   // keeps the trace alive
        state.ResumeTiming();
        scope.fade();
    }
}

void vectorscopePaint (benchmark::State& state)
{
    Goniometer scope;
    scope.setSize (254, 254);
    Canvas canvas (scope, (int) state.range (0));
    canvas.paint (scope);
    const auto points = widePoints (8192);
    scope.addPoints (points.data(), (int) points.size());
    scope.fade();

    for (auto _ : state)
        canvas.paint (scope);
}

void historyGraphPaint (benchmark::State& state)
{
    std::array<float, HistoryGraph::ringSize> full, low;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        full[(size_t) i] = 0.2f + 0.7f * (float) std::sin (i * 0.05);
        low[(size_t) i] = 0.7f + 0.2f * (float) std::cos (i * 0.03);
    }

    HistoryGraph graph;
    graph.setSize (532, 254);
    graph.setHistory (full.data(), low.data(), 17);
    Canvas canvas (graph, (int) state.range (0));
    canvas.paint (graph);

    for (auto _ : state)
        canvas.paint (graph);
}

void correlationReadoutPaint (benchmark::State& state)
{
    CorrelationReadout readout;
    readout.setSize (170, 254);
    Canvas canvas (readout, (int) state.range (0));
    auto value = 0.0f;

    for (auto _ : state)
    {
        value = value > 0.9f ? -0.9f : value + 0.013f;
        readout.setValues (true, value, true, -0.2f);
        canvas.paint (readout);
    }
}
} // namespace

BENCHMARK (vectorscopeTick)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (vectorscopeAddPoints)->Unit (benchmark::kMicrosecond);
BENCHMARK (vectorscopeFade)->Unit (benchmark::kMicrosecond);
BENCHMARK (vectorscopePaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (historyGraphPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (correlationReadoutPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
