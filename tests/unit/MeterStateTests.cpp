/*
 * Unit tests for MeterState that feed update batches of hand-built AnalysisFrames, one batch per
 * timer tick, or no frames at all. They check the derived histories, peak meters and holds, clip
 * latches, smoothed values, signal presence and the debounced verdict. Each test builds its own
 * MeterState, so state carries over only between the ticks of one test. The helpers make a clean
 * signal frame, a value-initialised silent frame, and the two kinds of tick. A fake frame source
 * checks that pullFrames drains into the frame buffer and bounds the count it is told.
 */
#include "processor/MeterState.h"
#include "processor/VerdictGrades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // A frame of a clean, centred mix at about -10 dB with quiet bands.
    AnalysisFrame signalFrame (float corrFull = 0.9f)
    {
        // Peaks of 0.1 read as -20 dBFS. The low band is exactly 40 dB under the mix (-50 against
        // -10), which HistoryGaps shows is too quiet for the low history, so these frames fill
        // only fullHistory.
        AnalysisFrame f;
        f.corrFull = corrFull;
        f.corrLow = 0.9f;
        f.corrMid = 0.9f;
        f.levelFullDb = -10.0f;
        f.levelLowDb = -50.0f;
        f.levelMidDb = -40.0f;
        f.monoDropDb = -1.0f;
        f.peakLeft = 0.1f;
        f.peakRight = 0.1f;
        f.hasSignal = true;
        return f;
    }

    AnalysisFrame silentFrame()
    {
        // A value-initialised frame, which the tests treat as a frame without signal and with no
        // peak.
        return {};
    }

    void tick (MeterState& m, const std::vector<AnalysisFrame>& frames, const ParameterSnapshot& p = {})
    {
        // One call is one tick: the vector's size becomes the frame count, and the parameters
        // default unless given.
        m.update (frames.data(), (int) frames.size(), p);
    }

    void frameless (MeterState& m, int ticks = 1)
    {
        // A null pointer with a count of zero is a tick in which no frames arrived.
        for (int i = 0; i < ticks; ++i)
            m.update (nullptr, 0, {});
    }

    bool allNaN (const float* values, int size)
    {
        // The histories use NaN for gaps, so a history that nothing has been written to is all
        // NaN.
        for (int i = 0; i < size; ++i)
            if (! std::isnan (values[i]))
                return false;

        return true;
    }

    // About 0.501 linear, the peak that reads as exactly -6 dB.
    const float minus6DbPeak = std::pow (10.0f, -6.0f / 20.0f);
}

TEST (MeterState, StartsEmptyAndTheFirstUpdateWaits)
{
    MeterState m;
    EXPECT_EQ (m.verdict.kind, VerdictKind::none);
    EXPECT_FALSE (m.lampFilter.initialised);
    EXPECT_EQ (m.frameBuffer.size(), (size_t) MeterState::frameBufferSize);
    EXPECT_TRUE (allNaN (m.fullHistory, MeterState::historySize));
    EXPECT_TRUE (allNaN (m.lowHistory, MeterState::historySize));

    // No frames arrive, so the histories stay NaN, the write position stays 0, and the peaks sit
    // at the -100 dB floor.
    frameless (m); // what the processor's constructor does

    EXPECT_EQ (m.verdict.kind, VerdictKind::waiting);
    EXPECT_EQ (m.verdict.severity, Severity::none);
    EXPECT_EQ (m.verdict.title, "Waiting");
    EXPECT_EQ (m.verdict.message, "Play some audio");
    EXPECT_EQ (m.kindFilter.accepted, VerdictKind::waiting);
    EXPECT_EQ (m.lampFilter.lamp, Lamp::check);
    EXPECT_EQ (lampToValue (m.lampFilter.lamp), 0.5f);
    EXPECT_EQ (m.framelessTicks, 1);
    EXPECT_EQ (m.framesThisTick, 0);
    EXPECT_EQ (m.historyWritePos, 0);
    EXPECT_TRUE (allNaN (m.fullHistory, MeterState::historySize));
    EXPECT_TRUE (allNaN (m.lowHistory, MeterState::historySize));
    EXPECT_EQ (m.peakMeterLeftDb, -100.0f);
    EXPECT_EQ (m.peakHoldRightDb, -100.0f);
}

TEST (MeterState, ThreeFramesInOneTick)
{
    MeterState m;
    auto loud = signalFrame();
    loud.peakLeft = minus6DbPeak;
    tick (m, { loud });
    ASSERT_NEAR (m.peakMeterLeftDb, -6.0f, 1.0e-4f);

    auto a = signalFrame (0.1f), b = signalFrame (0.2f), c = signalFrame (0.3f);
    a.peakLeft = b.peakLeft = c.peakLeft = 0.0f;
    tick (m, { a, b, c });

    // Four frames in all (the loud one and then a, b and c) put the write position at 4, and index
    // 0 still holds the loud frame's 0.9.
    EXPECT_EQ (m.framesThisTick, 3);
    EXPECT_EQ (m.historyWritePos, 4);
    EXPECT_EQ (m.fullHistory[1], 0.1f);
    EXPECT_EQ (m.fullHistory[2], 0.2f);
    EXPECT_EQ (m.fullHistory[3], 0.3f);
    EXPECT_EQ (m.latest.corrFull, 0.3f);
    // The meter falls 0.33 dB per frame, so three frames take 0.99 dB off.
    EXPECT_NEAR (m.peakMeterLeftDb, -6.0f - 0.99f, 1.0e-4f);
    EXPECT_NEAR (m.peakHoldLeftDb, -6.0f, 1.0e-4f);
    // The hold started at 90 frames and three have used it down to 87.
    EXPECT_EQ (m.peakHoldFramesLeft, 87);

    // 87 more frames, three per tick: the hold falls on the tick its count runs out, 3 x 0.5 dB.
    for (int i = 0; i < 28; ++i)
        tick (m, { a, b, c });

    // After 28 ticks of three frames, 84 frames are used and 3 remain. The next tick uses them up,
    // and the hold drops 1.5 dB at once, while the meter (about -35.7 dB) is still far below it.
    EXPECT_NEAR (m.peakHoldLeftDb, -6.0f, 1.0e-4f);
    tick (m, { a, b, c });
    EXPECT_NEAR (m.peakHoldLeftDb, -7.5f, 1.0e-4f);
}

TEST (MeterState, HistoriesWrapAfterEightSeconds)
{
    MeterState m;
    std::vector<AnalysisFrame> frames ((size_t) MeterState::historySize, signalFrame (0.5f));
    tick (m, frames);
    // Exactly historySize frames fill the ring once, so the write position wraps back to 0.
    EXPECT_EQ (m.historyWritePos, 0);

    tick (m, { signalFrame (-0.25f) });
    EXPECT_EQ (m.historyWritePos, 1);
    EXPECT_EQ (m.fullHistory[0], -0.25f); // the newest sits just before the write position
    EXPECT_EQ (m.fullHistory[1], 0.5f);   // the oldest at it
}

TEST (MeterState, HistoryGaps)
{
    const struct
    {
        const char* name;
        bool hasSignal;
        float levelLowDb, levelFullDb;
        // fullKept needs only hasSignal. lowKept also needs the low band above -70 dB and less
        // than 40 dB under the full level; both bounds exclude equality.
        bool fullKept, lowKept;
    } cases[] =
    {
        { "lowBandAudible",             true,  -40.0f, -5.0f,  true,  true },
        { "lowBandBelowAbsoluteGate",   true,  -75.0f, -72.0f, true,  false },
        { "lowBandAtAbsoluteGate",      true,  -70.0f, -60.0f, true,  false },
        { "lowBandTooFarBelowMix",      true,  -50.0f, -5.0f,  true,  false },
        { "lowBandExactly40Below",      true,  -45.0f, -5.0f,  true,  false },
        { "noSignal",                   false, -10.0f, -5.0f,  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterState m;
        auto f = signalFrame (0.7f);
        f.corrLow = 0.4f;
        f.hasSignal = c.hasSignal;
        f.levelLowDb = c.levelLowDb;
        f.levelFullDb = c.levelFullDb;
        tick (m, { f });

        EXPECT_EQ (std::isnan (m.fullHistory[0]), ! c.fullKept);
        EXPECT_EQ (std::isnan (m.lowHistory[0]), ! c.lowKept);

        if (c.fullKept)
        {
            EXPECT_EQ (m.fullHistory[0], 0.7f);
        }

        if (c.lowKept)
        {
            EXPECT_EQ (m.lowHistory[0], 0.4f);
        }
    }
}

TEST (MeterState, ClipLatchesAboveFullScaleAndHolds)
{
    const struct
    {
        float peakLeft, peakRight;
        bool clipLeft, clipRight;
    } cases[] =
    {
        { 1.0f,    1.0f,    false, false },
        { 1.0001f, 0.5f,    true,  false },
        { 0.5f,    1.0001f, false, true },
        { 3.0f,    2.0f,    true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peakLeft, 4) + " / " + juce::String (c.peakRight, 4));
        MeterState m;
        auto f = signalFrame();
        f.peakLeft = c.peakLeft;
        // Only strictly more than 1.0 latches, as the 1.0 row shows.
        f.peakRight = c.peakRight;

        // The clipping frame is in the middle of a tick, between quieter ones.
        tick (m, { signalFrame(), f, signalFrame() });
        // The clipping frame is neither the first nor the last of the batch, so every frame in a
        // tick is checked, not only the latest.
        EXPECT_EQ (m.clipLeft, c.clipLeft);
        EXPECT_EQ (m.clipRight, c.clipRight);

        for (int i = 0; i < 200; ++i)
            tick (m, { signalFrame() }); // -20 dBFS

        // Neither 200 quiet ticks nor 20 frameless ones clear a latch.
        frameless (m, 20);
        EXPECT_EQ (m.clipLeft, c.clipLeft);
        EXPECT_EQ (m.clipRight, c.clipRight);
    }
}

TEST (MeterState, SignalStartSnapsTheSmoothedValues)
{
    MeterState m;
    frameless (m);

    auto first = signalFrame (0.2f);
    first.corrLow = -0.3f;
    first.corrMid = 0.4f;
    first.monoDropDb = -7.0f;
    first.levelLowDb = -14.0f;
    first.levelMidDb = -13.0f;
    tick (m, { first });

    // Coming from a frameless state, the first frame is copied into the smoothed values instead of
    // gliding towards them.
    EXPECT_FLOAT_EQ (m.smoothed.corrFull, 0.2f);
    EXPECT_FLOAT_EQ (m.smoothed.corrLow, -0.3f);
    EXPECT_FLOAT_EQ (m.smoothed.corrMid, 0.4f);
    EXPECT_FLOAT_EQ (m.smoothed.monoDropDb, -7.0f);
    // The relative levels are band minus full: -14 - (-10) = -4 and -13 - (-10) = -3.
    EXPECT_FLOAT_EQ (m.smoothed.lowRelativeDb, -4.0f);
    EXPECT_FLOAT_EQ (m.smoothed.midRelativeDb, -3.0f);
    // Presence moves by 0.0165 of the gap each frame, so one frame from 0 gives 0.0165.
    EXPECT_FLOAT_EQ (m.smoothed.presence, 0.0165f);

    // Presence reaches 0.05 after the fourth frame; from the fifth on the values only glide.
    tick (m, { first, first, first });
    // Presence is 1 - 0.9835^n: after 3 frames it is about 0.049, after 4 about 0.064.
    ASSERT_GE (m.smoothed.presence, 0.05f);

    tick (m, { signalFrame (1.0f) });
    // The glide moves 0.0165 of the way: 0.2 + 0.0165 × (1.0 - 0.2).
    EXPECT_NEAR (m.smoothed.corrFull, 0.2f + 0.8f * 0.0165f, 1.0e-6f);

    // Frames without signal leave the six values alone and only lower the presence.
    const auto before = m.smoothed;
    // A silent frame multiplies presence by 0.9835 and leaves the other smoothed values unchanged.
    tick (m, { silentFrame() });
    EXPECT_EQ (m.smoothed.corrFull, before.corrFull);
    EXPECT_EQ (m.smoothed.monoDropDb, before.monoDropDb);
    EXPECT_EQ (m.smoothed.lowRelativeDb, before.lowRelativeDb);
    EXPECT_NEAR (m.smoothed.presence, before.presence * (1.0f - 0.0165f), 1.0e-6f);
}

TEST (MeterState, SignalCountsAsGoneAfterFifteenFramelessTicks)
{
    MeterState m;
    for (int i = 0; i < 100; ++i)
        tick (m, { signalFrame() });

    const auto presence = m.smoothed.presence;
    // Fourteen frameless ticks still count as signal, with the latest frame and presence held as
    // they were.
    frameless (m, 14);
    EXPECT_EQ (m.framelessTicks, 14);
    EXPECT_TRUE (m.latest.hasSignal);
    EXPECT_EQ (m.smoothed.presence, presence);

    // The fifteenth frameless tick marks the signal gone, and from then on each such tick decays
    // presence like one silent frame.
    frameless (m);
    EXPECT_FALSE (m.latest.hasSignal);
    EXPECT_NEAR (m.smoothed.presence, presence * (1.0f - 0.0165f), 1.0e-6f);

    frameless (m);
    EXPECT_NEAR (m.smoothed.presence, presence * (1.0f - 0.0165f) * (1.0f - 0.0165f), 1.0e-6f);

    // One frame is enough to reset the count and restore the signal.
    tick (m, { signalFrame() });
    EXPECT_EQ (m.framelessTicks, 0);
    EXPECT_TRUE (m.latest.hasSignal);
}

TEST (MeterState, PeakHoldStandsThenFallsToTheMeter)
{
    MeterState m;
    auto loud = signalFrame();
    loud.peakLeft = minus6DbPeak;
    tick (m, { loud });

    auto expectedMeter = -6.0f;
    auto expectedHold = -6.0f;
    auto met = false;

    for (int k = 1; k <= 400; ++k)
    {
        tick (m, { silentFrame() });
        SCOPED_TRACE (k);

        // The meter falls 0.33 dB per frame down to the -100 floor. The hold stands for 89 frames,
        // then falls 0.5 dB per frame but never below the meter.
        expectedMeter = std::max (-6.0f - 0.33f * (float) k, -100.0f);
        if (k >= 90)
            expectedHold = std::max (expectedHold - 0.5f, expectedMeter);

        ASSERT_NEAR (m.peakMeterLeftDb, expectedMeter, 1.0e-3f);
        ASSERT_NEAR (m.peakHoldLeftDb, expectedHold, 1.0e-3f);
        ASSERT_GE (m.peakHoldLeftDb, m.peakMeterLeftDb);

        if (k == 89)
        {
            EXPECT_NEAR (m.peakHoldLeftDb, -6.0f, 1.0e-4f);
        }
        else if (k == 90)
        {
            EXPECT_NEAR (m.peakHoldLeftDb, -6.5f, 1.0e-4f);
        }

        // The hold falls faster, so it catches the meter near k = 262 (0.17 k = 44.5), at about
        // -92.5 dB, and rides with it after that. Both reach -100 before k = 400.
        met = met || m.peakHoldLeftDb == m.peakMeterLeftDb;
    }

    EXPECT_TRUE (met);
    EXPECT_EQ (m.peakMeterLeftDb, -100.0f);
    EXPECT_EQ (m.peakHoldLeftDb, -100.0f);
}

TEST (MeterState, PeakFloor)
{
    const struct { float peak; float db; } cases[] =
    {
        { 0.0f,     -100.0f },
        { 1.0e-5f,  -100.0f },
        { 2.0e-5f,  20.0f * std::log10 (2.0e-5f) },
        { 1.0f,     0.0f },
        { 2.0f,     20.0f * std::log10 (2.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        MeterState m;
        auto f = signalFrame();
        f.peakLeft = c.peak;
        tick (m, { f });
        EXPECT_NEAR (m.peakMeterLeftDb, c.db, 1.0e-4f);
        EXPECT_NEAR (m.peakHoldLeftDb, c.db, 1.0e-4f);
    }
}

TEST (MeterState, CleanPlaybackSettlesOnSafeAfterTheDebounce)
{
    MeterState m;
    frameless (m);

    int firstPresentTick = -1;
    int safeTick = -1;

    for (int t = 1; t <= 200 && safeTick < 0; ++t)
    {
        tick (m, { signalFrame() });
        // The shown verdict kind is the one the debounce filter has accepted.
        ASSERT_EQ (m.verdict.kind, m.kindFilter.accepted);

        // With presence 1 - 0.9835^t, presence first exceeds 0.3 on tick 22, so safe is expected
        // on tick 57.
        if (firstPresentTick < 0 && m.smoothed.presence > 0.3f)
            firstPresentTick = t;

        if (m.verdict.kind == VerdictKind::safe)
        {
            safeTick = t;
            EXPECT_EQ (m.lampFilter.lamp, Lamp::safe); // in the same tick
            EXPECT_EQ (m.verdict.title, "Safe");
        }
        else
        {
            EXPECT_EQ (m.verdict.kind, VerdictKind::waiting);
            EXPECT_EQ (m.verdict.title, "Waiting"); // the waiting texts stay while safe is a candidate
            EXPECT_EQ (m.lampFilter.lamp, Lamp::check);
        }
    }

    ASSERT_GT (firstPresentTick, 0);
    EXPECT_EQ (safeTick, firstPresentTick + 35); // the 36th safe proposal
}

TEST (MeterState, TextsOfTheAcceptedKindFollowEveryTick)
{
    MeterState m;
    auto cancelling = signalFrame (-0.2f);
    cancelling.monoDropDb = -2.0f; // the message carries this figure

    for (int t = 0; t < 100; ++t)
        tick (m, { cancelling });

    ASSERT_EQ (m.verdict.kind, VerdictKind::partsCancel);
    EXPECT_EQ (m.lampFilter.lamp, Lamp::notSafe);

    // The target is 10 dB away, so the first glide steps are about 0.165 dB, and after 10 ticks
    // still about 0.14 dB, each enough to change a one-decimal figure.
    cancelling.monoDropDb = -12.0f; // glides by more than 0.1 dB per tick for a while
    auto previous = m.verdict.message;

    for (int t = 0; t < 10; ++t)
    {
        tick (m, { cancelling });
        // While the kind stays the same, the texts are rebuilt from the smoothed values on every
        // tick.
        EXPECT_EQ (m.verdict.message, makeVerdict (m.smoothed, {}).message);
        EXPECT_NE (m.verdict.message, previous);
        previous = m.verdict.message;
    }
}

namespace
{
    // Stands in for the engine's frame FIFO.
    struct FakeFrameSource
    {
        // Fills up to min(available, maxFrames) frames with corrFull 0.1, 0.2, 0.3 and so on, but
        // returns `reported` whatever it wrote. This lets tests claim counts that the buffer
        // cannot hold.
        int readFrames (AnalysisFrame* dest, int maxFrames)
        {
            lastDest = dest;
            lastMax = maxFrames;

            for (int i = 0; i < std::min (available, maxFrames); ++i)
                dest[i] = signalFrame (0.1f * (float) (i + 1));

            return reported;
        }

        int available = 0;
        int reported = 0;
        AnalysisFrame* lastDest = nullptr;
        int lastMax = 0;
    };
}

TEST (MeterState, PullFramesDrainsIntoTheFrameBuffer)
{
    MeterState m;
    FakeFrameSource source;
    source.available = source.reported = 3;
    m.pullFrames (source, {});

    // pullFrames offers the whole frame buffer, and the count returned becomes the tick's frame
    // count.
    EXPECT_EQ (source.lastDest, m.frameBuffer.data());
    EXPECT_EQ (source.lastMax, MeterState::frameBufferSize);
    EXPECT_EQ (m.framesThisTick, 3);
    EXPECT_EQ (m.historyWritePos, 3);
    EXPECT_FLOAT_EQ (m.latest.corrFull, 0.3f);
}

TEST (MeterState, ImpossibleFrameCountsAreContained)
{
    const struct { const char* name; int reported; int used; } cases[] =
    {
        { "moreThanTheBuffer", MeterState::frameBufferSize + 100, MeterState::frameBufferSize },
        { "negative",          -5,                                0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterState m;
        FakeFrameSource source;
        source.available = MeterState::frameBufferSize;
        source.reported = c.reported;
        m.pullFrames (source, {});
        // A reported count is held to the range 0 to frameBufferSize before any frame is read.
        EXPECT_EQ (m.framesThisTick, c.used);
    }

    MeterState m;
    // A null pointer with a positive count is taken as a frameless tick.
    m.update (nullptr, 5, {});
    EXPECT_EQ (m.framesThisTick, 0);
    EXPECT_EQ (m.framelessTicks, 1);
    EXPECT_EQ (m.historyWritePos, 0);
}

TEST (MeterState, LongSilenceNeitherOverflowsNorStopsAgeing)
{
    MeterState m;
    auto loud = signalFrame();
    loud.peakLeft = 1.0f;
    tick (m, { loud });

    // One step from the maximum, so three frameless ticks would overflow if the counter were not
    // held at the maximum.
    m.framelessTicks = std::numeric_limits<int>::max() - 1;
    frameless (m, 3);
    EXPECT_EQ (m.framelessTicks, std::numeric_limits<int>::max());
    EXPECT_FALSE (m.latest.hasSignal);

    frameless (m, 1000);
    // Frameless ticks keep ageing the 0 dB hold: its count does not go negative, and the hold
    // falls to the floor.
    EXPECT_GE (m.peakHoldFramesLeft, 0);
    EXPECT_EQ (m.peakHoldLeftDb, -100.0f);
}
