#include "processor/DspEngine.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

ParameterSnapshot activeFix()
{
    ParameterSnapshot s;
    s.monoBassHz = 120.0f;
    s.width = 1.3f;
    s.outputDb = -3.0f;
    return s;
}

// Processes 512-sample blocks of noise in place, setting the parameters before each block as the
// processor does. Reports the cost per stereo frame and how many times faster than real time.
void processBlocks (benchmark::State& state, const ParameterSnapshot& settings)
{
    const juce::ScopedNoDenormals noDenormals; // as the processor's block operation
    DspEngine engine;
    engine.setParameters (settings);
    engine.prepare (sampleRate);

    juce::Random random (1);
    std::vector<float> sourceLeft (blockSize), sourceRight (blockSize), left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        sourceLeft[static_cast<size_t> (i)] = random.nextFloat() - 0.5f;
        sourceRight[static_cast<size_t> (i)] = random.nextFloat() - 0.5f;
    }

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // Fresh input for every block (in place, the widened output would grow without bound);
        // the two copies cost well under 1 % of a block.
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());

        engine.setParameters (settings);
        engine.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["ns_per_frame"] = elapsed.count() * 1.0e9 / frames;
    state.counters["realtime_factor"] = (frames / sampleRate) / elapsed.count();
}

void BM_FixActive (benchmark::State& state) { processBlocks (state, activeFix()); }
void BM_FixIdle (benchmark::State& state)   { processBlocks (state, ParameterSnapshot {}); }
} // namespace

BENCHMARK (BM_FixActive);
BENCHMARK (BM_FixIdle);

BENCHMARK_MAIN();
