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

using MeterPointer = std::unique_ptr<ebur128_state, void (*) (ebur128_state*)>;

MeterPointer makeReferenceMeter (double sampleRate)
{
    return MeterPointer (ebur128_init (2, static_cast<unsigned long> (sampleRate), EBUR128_MODE_M),
                         [] (ebur128_state* st) { ebur128_destroy (&st); });
}

// Asks for the momentary loudness once per 100 ms of audio, at any rate, as a meter showing it
// would; the blocks' frames are counted so that the period holds for any block size.
struct MomentaryReader
{
    explicit MomentaryReader (double sampleRate) : period (static_cast<long> (sampleRate / 10.0)) {}

    void afterBlock (ebur128_state* meter)
    {
        framesSinceRead += blockSize;

        if (framesSinceRead >= period)
        {
            framesSinceRead -= period;
            double momentary = 0.0;
            ebur128_loudness_momentary (meter, &momentary);
            benchmark::DoNotOptimize (momentary);
        }
    }

    const long period;
    long framesSinceRead = 0;
};

// The reference: a loudness meter computing the momentary loudness of the same stereo blocks.
void referenceMomentaryLoudness (benchmark::State& state, double sampleRate)
{
    const NoiseBlock source;
    auto meter = makeReferenceMeter (sampleRate);
    MomentaryReader reader (sampleRate);

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        ebur128_add_frames_float (meter.get(), source.interleaved.data(), blockSize);
        reader.afterBlock (meter.get());
    }

    reportPerFrame (state, start, sampleRate);
}

// The engine (whole analysis, Fix active) against the reference meter on the same blocks, one
// block of each in turn, so that both see the same machine load; the ratio of their times is the
// figure to compare across runs and machines.
void engineAgainstReference (benchmark::State& state, double sampleRate)
{
    const juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<DspEngine>();
    const auto settings = activeFix();
    engine->setParameters (settings);
    engine->prepare (sampleRate);
    auto meter = makeReferenceMeter (sampleRate);
    MomentaryReader reader (sampleRate);

    const NoiseBlock source;
    std::vector<float> left (blockSize), right (blockSize);
    AnalysisFrame frames[DspEngine::frameFifoSize];
    std::vector<ScopePoint> points (8192);
    int blocksSinceTick = 0;
    std::chrono::steady_clock::duration engineTime {}, referenceTime {};

    for (auto _ : state)
    {
        std::copy (source.left.begin(), source.left.end(), left.begin());
        std::copy (source.right.begin(), source.right.end(), right.begin());

        const auto engineStart = std::chrono::steady_clock::now();
        engine->setParameters (settings);
        engine->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();

        if (++blocksSinceTick == 8)
        {
            blocksSinceTick = 0;
            benchmark::DoNotOptimize (engine->readFrames (frames, DspEngine::frameFifoSize));
            benchmark::DoNotOptimize (engine->readScopePoints (points.data(), static_cast<int> (points.size())));
        }

        const auto referenceStart = std::chrono::steady_clock::now();
        ebur128_add_frames_float (meter.get(), source.interleaved.data(), blockSize);
        reader.afterBlock (meter.get());
        const auto end = std::chrono::steady_clock::now();

        engineTime += referenceStart - engineStart;
        referenceTime += end - referenceStart;
    }

    const auto framesTimed = static_cast<double> (state.iterations()) * blockSize;
    const auto engineSeconds = std::chrono::duration<double> (engineTime).count();
    const auto referenceSeconds = std::chrono::duration<double> (referenceTime).count();
    state.counters["engine_ns_per_frame"] = engineSeconds * 1.0e9 / framesTimed;
    state.counters["reference_ns_per_frame"] = referenceSeconds * 1.0e9 / framesTimed;
    state.counters["engine_over_reference"] = referenceSeconds > 0.0 ? engineSeconds / referenceSeconds : 0.0;
}

void BM_EngineFixIdle (benchmark::State& state)   { processBlocks (state, ParameterSnapshot {}, static_cast<double> (state.range (0))); }
void BM_EngineFixActive (benchmark::State& state) { processBlocks (state, activeFix(), static_cast<double> (state.range (0))); }
void BM_ReferenceMomentary (benchmark::State& state) { referenceMomentaryLoudness (state, static_cast<double> (state.range (0))); }
void BM_EngineOverReference (benchmark::State& state) { engineAgainstReference (state, static_cast<double> (state.range (0))); }
} // namespace

BENCHMARK (BM_EngineFixIdle)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (BM_EngineFixActive)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (BM_ReferenceMomentary)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (BM_EngineOverReference)->Arg (44100)->Arg (48000)->Arg (96000);

