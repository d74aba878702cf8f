/*
 * Times one MeterState::update per benchmark iteration, with 1 or 3 frames per tick. The update is
 * first settled over 300 single-frame ticks, then fed from a pool of 64 slightly varying frames.
 */
#include "processor/MeterState.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    AnalysisFrame benchFrame (int i)
    {
        AnalysisFrame f;
        // corrFull cycles through 5 values (0.85 to 0.89) and peakLeft through 7, so neighbouring
        // frames differ.
        f.corrFull = 0.85f + 0.01f * (float) (i % 5);
        f.corrLow = 0.9f;
        f.corrMid = 0.7f;
        f.corrHigh = 0.6f;
        f.levelFullDb = -12.0f;
        f.levelLowDb = -18.0f;
        f.levelMidDb = -15.0f;
        f.levelHighDb = -25.0f;
        f.monoDropDb = -1.2f;
        f.peakLeft = 0.4f + 0.01f * (float) (i % 7);
        f.peakRight = 0.38f;
        f.hasSignal = true;
        return f;
    }

    // One timer tick of a playing instance with a settled verdict, consuming framesPerTick frames.
    void meterStateTick (benchmark::State& state)
    {
        const auto framesPerTick = (int) state.range (0);
        std::vector<AnalysisFrame> frames;

        for (int i = 0; i < 64; ++i)
            frames.push_back (benchFrame (i));

        MeterState meters;
        const ParameterSnapshot snapshot;
        meters.update (nullptr, 0, snapshot);

        // Settle: presence up, verdict accepted, lamp published.
        for (int i = 0; i < 300; ++i)
            meters.update (frames.data(), 1, snapshot);

        int offset = 0;

        for (auto _ : state)
        {
            meters.update (frames.data() + offset, framesPerTick, snapshot);
            // Wrapping at 60 keeps every read inside the 64 frames: at 3 per tick, offset 57 reads
            // frames 57 to 59, then wraps to 0. This holds for any argument up to 4.
            offset = (offset + framesPerTick) % (64 - 4);
            benchmark::DoNotOptimize (meters.verdict.kind);
        }
    }
}

BENCHMARK (meterStateTick)->Arg (1)->Arg (3);
