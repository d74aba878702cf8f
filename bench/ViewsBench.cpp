#include "editor/Backdrop.h"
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

// A view as the editor holds it: opaque on its card of the editor's backdrop.
void placeOnBackdrop (juce::Component& window, juce::Point<int> size, Backdrop& backdrop, juce::Rectangle<int> card,
                      juce::Component& view, juce::Rectangle<int> viewBounds)
{
    window.setSize (size.x, size.y);
    backdrop.setBounds (window.getLocalBounds());
    backdrop.cards.push_back ({ card, "Card", {} });
    window.addAndMakeVisible (backdrop);
    window.addAndMakeVisible (view);
    view.setBounds (viewBounds);
}

// A wide stereo signal: one tick's worth of points that spread over the whole screen.
std::vector<ScopePoint> widePoints (int count)
{
    std::vector<ScopePoint> points ((size_t) count);
    juce::Random random (99);

    for (auto& p : points)
        p = { random.nextFloat() * 0.8f - 0.4f, random.nextFloat() * 0.8f - 0.4f };

    return points;
}

// About ten seconds of something like a mix at 48 kHz: a bass near the centre, a chord whose pan
// drifts from side to side, and wide, decorrelated ambience, with levels that swell and fall. Its
// trace wanders over most of the screen as music's does; a steady test signal would keep it on a
// few cells and flatter the fade.
std::vector<ScopePoint> musicLikePoints()
{
    constexpr double rate = 48000.0, twoPi = juce::MathConstants<double>::twoPi;
    constexpr int frames = 480000;
    constexpr float ambienceSmoothing = 0.97f;
    std::vector<ScopePoint> points ((size_t) frames);
    juce::Random random (7);
    float ambienceLeft = 0.0f, ambienceRight = 0.0f;

    for (int n = 0; n < frames; ++n)
    {
        const auto t = (double) n / rate;
        const auto swell = 0.6 + 0.4 * std::sin (twoPi * 0.23 * t);
        const auto bass = 0.35 * swell * std::sin (twoPi * 55.0 * t + 0.3 * std::sin (twoPi * 0.5 * t));
        const auto chord = 0.12 * (0.5 + 0.5 * std::sin (twoPi * 0.37 * t))
                           * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
        const auto pan = 0.5 + 0.45 * std::sin (twoPi * 0.11 * t);
        ambienceLeft = ambienceSmoothing * ambienceLeft + (1.0f - ambienceSmoothing) * (random.nextFloat() * 2.0f - 1.0f);
        ambienceRight = ambienceSmoothing * ambienceRight + (1.0f - ambienceSmoothing) * (random.nextFloat() * 2.0f - 1.0f);
        const auto ambience = (float) (1.5 * (1.0 - swell) + 0.6);
        points[(size_t) n] = { (float) (bass + chord * (1.0 - pan)) + ambience * ambienceLeft,
                               (float) (bass + chord * pan) + ambience * ambienceRight };
    }

    return points;
}

// Plays the music into the scope one editor tick (800 points at 48 kHz and 60 Hz) at a time.
struct MusicPlayer
{
    static constexpr int pointsPerTick = 800;
    // Ten seconds of ticks: longer than any cell stays live, so the timed ticks see the steady
    // state of a long song.
    static constexpr int warmUpTicks = 600;

    MusicPlayer() : points (musicLikePoints()) {}

    void addTick (Goniometer& scope)
    {
        if (position + pointsPerTick > (int) points.size())
            position = 0;

        scope.addPoints (points.data() + position, pointsPerTick);
        position += pointsPerTick;
    }

    void warmUp (Goniometer& scope)
    {
        for (int tick = 0; tick < warmUpTicks; ++tick)
        {
            addTick (scope);
            scope.fade();
        }
    }

    std::vector<ScopePoint> points;
    int position = 0;
};

// addPoints + fade + paint of the whole view: the vectorscope's tick with music playing.
void vectorscopeTick (benchmark::State& state)
{
    Goniometer scope;
    scope.setSize (254, 254);
    Canvas canvas (scope, (int) state.range (0));
    canvas.paint (scope);
    MusicPlayer music;
    music.warmUp (scope);

    for (auto _ : state)
    {
        music.addTick (scope);
        scope.fade();
        canvas.paint (scope);
    }
}

// The largest tick: 8192 points, when the editor fell behind.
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
    MusicPlayer music;
    music.warmUp (scope);

    for (auto _ : state)
    {
        state.PauseTiming();
        music.addTick (scope);
        state.ResumeTiming();
        scope.fade();
    }

    // How much of the screen the trace covers (shows) and how much fade still has to visit.
    auto showing = 0, live = 0;

    for (int j = 0; j < scope.getGridHeight(); ++j)
    {
        for (int i = 0; i < scope.getGridWidth(); ++i)
        {
            showing += scope.cellAt (i, j) * 63.75f >= 1.0f ? 1 : 0;
            live += scope.cellAt (i, j) > 0.0f ? 1 : 0;
        }
    }

    const auto cells = (double) scope.getGridWidth() * scope.getGridHeight();
    state.counters["showingShare"] = showing / cells;
    state.counters["liveShare"] = live / cells;
}

// One vectorscope repaint as the editor does it: opaque on the editor's backdrop, with music's
// trace. Arguments: display scale, and whether the trace goes through the view's own picture (1)
// or is drawn by JUCE (0).
void vectorscopePaint (benchmark::State& state)
{
    juce::Component window;
    Backdrop backdrop;
    Goniometer scope;
    placeOnBackdrop (window, { 320, 300 }, backdrop, { 20, 10, 290, 280 }, scope, { 37, 31, 254, 254 });
    scope.setOwnTracePicture (state.range (1) != 0);

    const auto scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, window.getWidth() * scale, window.getHeight() * scale, true);
    auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.setOrigin (scope.getPosition());
        scope.paint (g);
    };

    keepTypefacesAlive();
    paint();
    MusicPlayer music;
    music.warmUp (scope);

    for (auto _ : state)
        paint();
}

// The history's two rings for the trace kinds below, oldest entry first.
struct HistoryRings
{
    std::array<float, HistoryGraph::ringSize> full, low;
};

HistoryRings historyRings (int kind)
{
    HistoryRings rings;
    juce::Random random (5);
    constexpr auto smoothing = 0.054f;
    auto centre = 0.5f, full = 0.5f, low = 0.9f;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        if (kind == 0)
        {
            // A slow swing through the zones.
            full = 0.2f + 0.7f * (float) std::sin (i * 0.05);
            low = 0.7f + 0.2f * (float) std::cos (i * 0.03);
        }
        else if (kind == 1)
        {
            // What the hosted benchmark's looped tones give: a full mix that stays within a
            // fraction of a pixel of 0.756, and a low band pinned at +1. Nearly flat strokes are
            // the renderer's worst case: every scanline they touch collects hundreds of edges.
            full = 0.7563f + 0.0022f * (random.nextFloat() - 0.5f);
            low = 0.99997f;
        }
        else
        {
            // Music: the correlation of a changing mix, smoothed as the meter smooths it (a
            // 0.3 s time constant at one entry per 60 Hz frame), wandering about a drifting
            // centre; the low band steadier and narrower.
            centre = juce::jlimit (0.1f, 0.8f, centre + 0.02f * (random.nextFloat() - 0.5f));
            full += smoothing * (centre + 0.8f * (random.nextFloat() - 0.5f) - full);
            low += smoothing * (0.9f + 0.2f * (random.nextFloat() - 0.5f) - low);
        }

        rings.full[(size_t) i] = full;
        rings.low[(size_t) i] = low;
    }

    return rings;
}

// One history repaint as the editor does it: the graph opaque on the editor's backdrop, the
// canvas clipped to the area setHistory invalidates. Arguments: display scale, and the trace
// (0 a slow sine, 1 the hosted benchmark's steady tones, 2 a wandering music-like trace).
void historyGraphPaint (benchmark::State& state)
{
    const auto rings = historyRings ((int) state.range (1));
    juce::Component window;
    Backdrop backdrop;
    HistoryGraph graph;
    placeOnBackdrop (window, { 600, 320 }, backdrop, { 20, 20, 560, 280 }, graph, { 34, 50, 532, 254 });
    graph.setHistory (rings.full.data(), rings.low.data(), 0);

    const auto scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, graph.getWidth() * scale, graph.getHeight() * scale, true);
    const auto repaintArea = HistoryGraph::plotArea (graph.getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (6);
    auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.reduceClipRegion (repaintArea);
        graph.paint (g);
    };

    keepTypefacesAlive();
    paint();

    for (auto _ : state)
        paint();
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
BENCHMARK (vectorscopePaint)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (historyGraphPaint)->ArgsProduct ({ { 1, 2 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (correlationReadoutPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
