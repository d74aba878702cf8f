#include "processor/DspEngine.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <juce_core/juce_core.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;

ParameterSnapshot activeFix()
{
    ParameterSnapshot s;
    s.monoBassHz = 120.0f;
    s.width = 1.3f;
    s.outputDb = -3.0f;
    return s;
}

struct NoiseBlock
{
    NoiseBlock()
    {
        juce::Random random (1);

        for (int i = 0; i < blockSize; ++i)
        {
            left[static_cast<size_t> (i)] = random.nextFloat() - 0.5f;
            right[static_cast<size_t> (i)] = random.nextFloat() - 0.5f;
            interleaved[static_cast<size_t> (2 * i)] = left[static_cast<size_t> (i)];
            interleaved[static_cast<size_t> (2 * i + 1)] = right[static_cast<size_t> (i)];
        }
    }

    std::vector<float> left = std::vector<float> (blockSize);
    std::vector<float> right = std::vector<float> (blockSize);
    std::vector<float> interleaved = std::vector<float> (2 * blockSize);
};

void reportPerFrame (benchmark::State& state, std::chrono::steady_clock::time_point start, double sampleRate)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["ns_per_frame"] = elapsed.count() * 1.0e9 / frames;
    state.counters["realtime_factor"] = (frames / sampleRate) / elapsed.count();
}

// Processes 512-sample blocks of noise in place (Fix, the whole analysis, monitoring), setting the
// parameters before each block as the processor does. Reports the cost per stereo frame and how
// many times faster than real time.
void processBlocks (benchmark::State& state, const ParameterSnapshot& settings, double sampleRate)
{
    const juce::ScopedNoDenormals noDenormals; // as the processor's block operation
    auto engine = std::make_unique<DspEngine>();
    engine->setParameters (settings);
    engine->prepare (sampleRate);

    const NoiseBlock source;
    std::vector<float> left (blockSize), right (blockSize);
    AnalysisFrame frames[DspEngine::frameFifoSize];
    std::vector<ScopePoint> points (8192);
    int blocksSinceTick = 0;

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // Fresh input for every block (in place, the widened output would grow without bound);
        // the two copies cost well under 1 % of a block.
        std::copy (source.left.begin(), source.left.end(), left.begin());
        std::copy (source.right.begin(), source.right.end(), right.begin());

        engine->setParameters (settings);
        engine->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();

        // Keep the FIFOs from filling up, as the message thread would; a share of the cost of
        // real draining is counted here too.
        if (++blocksSinceTick == 8)
        {
            blocksSinceTick = 0;
            benchmark::DoNotOptimize (engine->readFrames (frames, DspEngine::frameFifoSize));
            benchmark::DoNotOptimize (engine->readScopePoints (points.data(), static_cast<int> (points.size())));
        }
    }

    reportPerFrame (state, start, sampleRate);
}

// The reference: a loudness meter computing the momentary loudness of the same stereo blocks.
void referenceMomentaryLoudness (benchmark::State& state, double sampleRate)
{
    const NoiseBlock source;
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> meter (
        ebur128_init (2, static_cast<unsigned long> (sampleRate), EBUR128_MODE_M),
        [] (ebur128_state* st) { ebur128_destroy (&st); });

    double momentary = 0.0;
    int blocksSinceTick = 0;

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        ebur128_add_frames_float (meter.get(), source.interleaved.data(), blockSize);

        if (++blocksSinceTick == 8)
        {
            blocksSinceTick = 0;
            ebur128_loudness_momentary (meter.get(), &momentary);
            benchmark::DoNotOptimize (momentary);
        }
    }

    reportPerFrame (state, start, sampleRate);
}

void BM_EngineFixIdle (benchmark::State& state)   { processBlocks (state, ParameterSnapshot {}, static_cast<double> (state.range (0))); }
void BM_EngineFixActive (benchmark::State& state) { processBlocks (state, activeFix(), static_cast<double> (state.range (0))); }
void BM_ReferenceMomentary (benchmark::State& state) { referenceMomentaryLoudness (state, static_cast<double> (state.range (0))); }
} // namespace

BENCHMARK (BM_EngineFixIdle)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (BM_EngineFixActive)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (BM_ReferenceMomentary)->Arg (44100)->Arg (48000)->Arg (96000);

