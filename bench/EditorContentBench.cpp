#include "editor/EditorContent.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "tests/support/PrivateHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>

// The full window's cost per editor tick with audio playing, at display scales 1 and 2 (the
// argument): EditorContent::update, then painting, with the software renderer, exactly the areas
// that the refresh invalidated (what a window's peer would repaint). Only that pair is timed; the
// audio block and the processor's own tick run between the timed parts. The counters split the
// time into the refresh and the painting, in microseconds per tick.

namespace
{
// Like the tests: a private home folder, so the full window's settings and its update checker
// (switched off here, it never goes to the network) leave the user's files alone.
const struct BenchHome
{
    juce::File folder = makePrivateHome ("tessaline-bench-home");
    ~BenchHome() { folder.deleteRecursively(); }
} benchHome;

// Never destroyed on purpose: JUCE's shutdown would then run from a static destructor after its
// own list of objects deleted at shutdown is gone, and crash the program on exit.
const auto* const juceForEditor = new juce::ScopedJuceInitialiser_GUI();

// Collects the areas its component is asked to repaint, as a window's peer would.
class DirtyRegion final : public juce::CachedComponentImage
{
public:
    juce::RectangleList<int> region;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { region.add ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { region.add (area); return true; }
    void releaseResources() override {}
};

struct Window
{
    explicit Window (int scale)
        : image (juce::Image::ARGB, EditorContent::designWidth * scale, EditorContent::designHeight * scale, true,
                 juce::SoftwareImageType()),
          scaleFactor ((float) scale)
    {
        root.setLookAndFeel (&lookAndFeel);
        root.setSize (EditorContent::designWidth, EditorContent::designHeight);
        root.addAndMakeVisible (content);
        root.setVisible (true);
        root.setCachedComponentImage (dirty = new DirtyRegion());
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~Window()
    {
        root.setCachedComponentImage (nullptr);
        root.removeChildComponent (&content);
        root.setLookAndFeel (nullptr);
    }

    void playOneTick()
    {
        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const auto t = (double) n / sampleRate;
            const auto noise = random.nextFloat() * 0.2f - 0.1f;
            buffer.setSample (0, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 70.0 * t) + noise);
            buffer.setSample (1, i, 0.4f * (float) std::cos (juce::MathConstants<double>::twoPi * 70.0 * t) - noise);
        }

        processor.processBlock (buffer, midi);
        processor.timerCallback();
    }

    void paintDirty()
    {
        if (dirty->region.isEmpty())
            return;

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scaleFactor));
        g.reduceClipRegion (dirty->region);
        content.paintEntireComponent (g, false);
        dirty->region.clear();
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 800;   // one tick of audio at 60 ticks per second

    TessalineProcessor processor;
    LarkLookAndFeel lookAndFeel;
    juce::Component root;
    EditorContent content { processor };
    DirtyRegion* dirty = nullptr;   // owned by root
    juce::Image image;
    float scaleFactor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random random { 7 };
    long long n = 0;
};

void editorContentTick (benchmark::State& state)
{
    double updateTime = 0, paintTime = 0;
    Theme::select (true);
    Window window ((int) state.range (0));

    // Warm up: textures, cached backgrounds and a history that holds data.
    for (int i = 0; i < 120; ++i)
    {
        window.playOneTick();
        window.content.update();
        window.paintDirty();
    }

    for (auto _ : state)
    {
        window.playOneTick();

        const auto start = std::chrono::steady_clock::now();
        window.content.update();
        const auto mid = std::chrono::steady_clock::now();
        window.paintDirty();
        const auto end = std::chrono::steady_clock::now();
        updateTime += std::chrono::duration<double> (mid - start).count();
        paintTime += std::chrono::duration<double> (end - mid).count();

        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
    }
    state.counters["updateUs"] = updateTime * 1e6 / (double) state.iterations();
    state.counters["paintUs"] = paintTime * 1e6 / (double) state.iterations();
}
} // namespace

BENCHMARK (editorContentTick)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMicrosecond);
