/*
 * Tests for DspEngine's analysis path. They cover the K-weighting coefficients and per-channel
 * loudness, checked against libebur128, and rounding that sends halves to even under every
 * floating-point rounding mode. They also cover steady-state frames, peaks, sample-rate-derived
 * periods, split clamping and redesign, the lowest-mono-drop hold-off, time constants, thresholds,
 * and overflow of the frame and scope FIFOs. The helpers in the first anonymous namespace do the
 * setup: they set parameters and then call prepare, feed audio in blocks, and empty the frame
 * FIFO. The last test compares every frame bit for bit with PlainAnalysis, a scalar
 * one-sample-at-a-time restatement of the same measurement.
 */
#include "processor/AnalysisMath.h"
#include "processor/DspEngine.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Used both for sine phase and for the one-pole time constant 1 / (2π · 500) in makePinkishNoise.
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Sets only the two split frequencies; every other field keeps the snapshot's default.
ParameterSnapshot splits (float lowHz, float highHz)
{
    ParameterSnapshot s;
    s.lowSplitHz = lowHz;
    s.highSplitHz = highHz;
    return s;
}

// Parameters are applied before prepare, so the engine is prepared with them already in place;
// with no snapshot the defaults are used.
std::unique_ptr<DspEngine> preparedEngine (double sampleRate, const ParameterSnapshot& s = {})
{
    auto engine = std::make_unique<DspEngine>();
    engine->setParameters (s);
    engine->prepare (sampleRate);
    return engine;
}

// Processes the signal in host-sized blocks with the same parameters before each block.
void processAll (DspEngine& engine, StereoSignal& signal, int blockSize = 512)
{
    // The last block is shorter when the length is not a multiple of blockSize: 88200 samples in
    // blocks of 512 give 172 full blocks (88064 samples) and one block of 136. The signal's own
    // buffers are handed to the engine, which is why callers that need the input afterwards keep a
    // copy.
    for (int i = 0; i < signal.size(); i += blockSize)
    {
        const int n = std::min (blockSize, signal.size() - i);
        engine.process (signal.left.data() + i, signal.right.data() + i, n);
    }
}

// Reads in chunks of up to frameFifoSize frames into a stack buffer and appends them, oldest
// first, until the FIFO reports nothing left.
std::vector<AnalysisFrame> drainFrames (DspEngine& engine)
{
    std::vector<AnalysisFrame> all;
    AnalysisFrame buffer[DspEngine::frameFifoSize];

    // The loop stops on the first read that returns 0.
    while (const int n = engine.readFrames (buffer, DspEngine::frameFifoSize))
        all.insert (all.end(), buffer, buffer + n);

    return all;
}

// Phase starts at 0 at sample 0. The right channel is a copy of the left, so the two channels are
// identical.
StereoSignal makeSine (int numSamples, double hz, double sampleRate, float amplitude)
{
    StereoSignal signal;
    signal.left.resize (static_cast<size_t> (numSamples));

    for (int i = 0; i < numSamples; ++i)
        signal.left[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (twoPi * hz * i / sampleRate));

    signal.right = signal.left;
    return signal;
}

// White noise through a one-pole low-pass: more energy low than high, roughly like music.
StereoSignal makePinkishNoise (int numSamples, double sampleRate)
{
    auto signal = makeNoise (numSamples, 7, 0.5f);
    // A time constant of 1 / (2π · 500) seconds puts the one-pole's corner at 500 Hz.
    const double coefficient = onePoleCoefficient (1.0 / (twoPi * 500.0), sampleRate);
    double state = 0.0;

    for (auto& sample : signal.left)
    {
        state += (sample - state) * coefficient;
        // The filtered signal is scaled by 2, leaving the filter state itself unscaled.
        sample = static_cast<float> (2.0 * state);
    }

    signal.right = signal.left;
    return signal;
}

// Compares only the design coefficients a1, a2 and a3, not the integrator states, so stages with
// the same cutoff but different histories count as alike.
bool designedAlike (const SvfStage& a, const SvfStage& b)
{
    return a.a1 == b.a1 && a.a2 == b.a2 && a.a3 == b.a3;
}
} // namespace

//==============================================================================================
TEST (KWeighting, MatchesThePublishedTableAt48kHz)
{
    Biquad shelf, highPass;
    computeKWeighting (48000.0, shelf, highPass);

    // A tolerance of 1e-12 allows only rounding-level differences from the listed coefficients.
    constexpr double tolerance = 1.0e-12;
    EXPECT_NEAR (shelf.b0, 1.53512485958697, tolerance);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, tolerance);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, tolerance);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, tolerance);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, tolerance);

    // The high-pass numerator is exactly 1, -2, 1, so it is compared with EXPECT_EQ rather than a
    // tolerance.
    EXPECT_EQ (highPass.b0, 1.0);
    EXPECT_EQ (highPass.b1, -2.0);
    EXPECT_EQ (highPass.b2, 1.0);
    EXPECT_NEAR (highPass.a1, -1.99004745483398, tolerance);
    EXPECT_NEAR (highPass.a2, 0.99007225036621, tolerance);
}

// Our channel loudness is the raw 10 log10 of the K-weighted mean square; a reference meter's
// momentary loudness of the same single channel adds the loudness formula's -0.691 dB.
TEST (KWeighting, ChannelLoudnessAgreesWithAReferenceMeter)
{
    // Subtracted from the reference reading in order to undo the offset before comparing with the
    // engine's raw value.
    constexpr double loudnessOffsetDb = -0.691;
    constexpr double settleSeconds = 2.0;
    constexpr int readings = 10;
    constexpr double readingSpacingSeconds = 0.1;

    struct Case
    {
        const char* name;
        std::function<StereoSignal (int numSamples, double sampleRate)> make;
    };

    const Case signals[] = {
        { "pink-ish noise", [] (int n, double r) { return makePinkishNoise (n, r); } },
        { "100 Hz", [] (int n, double r) { return makeSine (n, 100.0, r, 0.5f); } },
        { "1 kHz", [] (int n, double r) { return makeSine (n, 1000.0, r, 0.5f); } },
        { "10 kHz", [] (int n, double r) { return makeSine (n, 10000.0, r, 0.5f); } },
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : signals)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (sampleRate) + " Hz");

            // At 48 kHz: settle = 96000 samples and spacing = 4800, so the signal is 96000 + 10 ·
            // 4800 = 144000 samples long.
            const int settle = static_cast<int> (settleSeconds * sampleRate);
            const int spacing = static_cast<int> (readingSpacingSeconds * sampleRate);
            auto signal = c.make (settle + readings * spacing, sampleRate);
            // The engine receives the signal's own buffers, so the reference meter is fed from
            // this untouched copy.
            const auto original = signal;

            auto engine = preparedEngine (sampleRate);
            // ebur128_destroy takes a pointer to the pointer, so the deleter wraps it. The meter
            // has one channel and only momentary mode.
            std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> reference (
                ebur128_init (1, static_cast<unsigned long> (sampleRate), EBUR128_MODE_M),
                [] (ebur128_state* st) { ebur128_destroy (&st); });
            ASSERT_NE (reference, nullptr);

            double oursSum = 0.0, referenceSum = 0.0;

            // Reading 0 only feeds the settle stretch and records nothing. Readings 1 to 10 each
            // feed one spacing and record one value. At 48 kHz, reading 0 covers samples [0,
            // 96000) and reading 1 covers [96000, 100800).
            for (int reading = 0; reading <= readings; ++reading)
            {
                const int start = reading == 0 ? 0 : settle + (reading - 1) * spacing;
                const int end = settle + reading * spacing;
                const int n = end - start;

                // Both channels go to the engine, but the reference gets only the left channel,
                // matching loudnessLeftDb.
                engine->process (signal.left.data() + start, signal.right.data() + start, n);
                ASSERT_EQ (ebur128_add_frames_float (reference.get(), original.left.data() + start, static_cast<size_t> (n)),
                           EBUR128_SUCCESS);

                if (reading == 0)
                    continue;

                // The engine's values are those of its newest frame; the reference's window ends at
                // the same sample within a frame period.
                const auto frames = drainFrames (*engine);
                ASSERT_FALSE (frames.empty());
                double momentary = 0.0;
                ASSERT_EQ (ebur128_loudness_momentary (reference.get(), &momentary), EBUR128_SUCCESS);

                // Only the newest frame counts. The earlier frames drained here ended before the
                // reference's window did.
                oursSum += frames.back().loudnessLeftDb;
                referenceSum += momentary - loudnessOffsetDb;
            }

            // The ten readings are averaged before comparing, so a single reading may differ by
            // more than 0.1 dB.
            EXPECT_NEAR (oursSum / readings, referenceSum / readings, 0.1);
        }
    }
}

//==============================================================================================
TEST (AnalysisMath, RoundsHalfToEvenWhateverTheRoundingMode)
{
    // Exact halves go to the even neighbour (2.5 → 2, -3.5 → -4, 44100.5 → 44100); non-halves go
    // to the nearest integer (122.51 → 123, -0.4 → 0).
    const struct { double value; long expected; } cases[] = {
        { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -2.5, -2 }, { -3.5, -4 }, { 122.5, 122 }, { 734.5, 734 },
        { 5512.5, 5512 }, { 735.0, 735 }, { 122.49, 122 }, { 122.51, 123 }, { -0.4, 0 }, { 44100.5, 44100 },
    };

    // A host may leave any rounding mode set on the thread that prepares the plug-in.
    const int savedMode = std::fegetround();

    // EXPECT rather than ASSERT keeps the loop running on a failure, so the saved mode is always
    // restored below.
    for (const int mode : { FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO })
    {
        std::fesetround (mode);

        for (const auto& c : cases)
            EXPECT_EQ (roundHalfToEven (c.value), c.expected) << c.value << " in rounding mode " << mode;
    }

    std::fesetround (savedMode);
}

//==============================================================================================
TEST (DspEngineAnalysis, SteadySignalsGiveTheExpectedFrame)
{
    constexpr double sampleRate = 44100.0;
    constexpr int length = 88200; // 2 s: every running mean has settled
    const auto noise = makeNoise (length, 11, 0.5f);

    struct Case
    {
        const char* name;
        StereoSignal signal;
        bool hasSignal;
        float corrFull;
        float monoDropDb;
        float dropTolerance;
    };

    auto identical = noise;
    identical.right = identical.left;

    auto antiPhase = identical;
    for (auto& sample : antiPhase.right)
        sample = -sample;

    auto leftOnly = noise;
    std::fill (leftOnly.right.begin(), leftOnly.right.end(), 0.0f);

    // Anti-phase must read exactly -60, the clamp floor. For left only, the mono sum (L + 0) / 2
    // has power L² / 4 against a mean channel power of L² / 2, a ratio of 1/2, or -3.0103 dB.
    Case cases[] = {
        { "silence", makeConstant (length, 0.0f, 0.0f), false, 0.0f, 0.0f, 0.0f },
        { "identical channels", identical, true, 1.0f, 0.0f, 1.0e-4f },
        { "anti-phase", antiPhase, true, -1.0f, -60.0f, 0.0f },
        { "left only", leftOnly, true, 0.0f, -3.0103f, 0.01f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = preparedEngine (sampleRate);
        processAll (*engine, c.signal);

        const auto frames = drainFrames (*engine);
        // 88200 samples / 735 per frame = 120 frames. Frames are emitted even for silence.
        ASSERT_EQ (frames.size(), 120u); // 60 frames a second, signal or not

        const auto& f = frames.back();
        EXPECT_EQ (f.hasSignal, c.hasSignal);
        EXPECT_NEAR (f.corrFull, c.corrFull, 1.0e-4f);
        EXPECT_NEAR (f.monoDropDb, c.monoDropDb, c.dropTolerance);

        // For silence, every frame is checked, not only the last: correlations and mono drop must
        // be exactly 0 and every level must sit at floorDb.
        if (! c.hasSignal)
        {
            for (const auto& frame : frames)
            {
                EXPECT_FALSE (frame.hasSignal);
                EXPECT_EQ (frame.corrFull, 0.0f);
                EXPECT_EQ (frame.corrLow, 0.0f);
                EXPECT_EQ (frame.corrMid, 0.0f);
                EXPECT_EQ (frame.corrHigh, 0.0f);
                EXPECT_EQ (frame.monoDropDb, 0.0f);

                for (const float level : { frame.levelFullDb, frame.levelLowDb, frame.levelMidDb, frame.levelHighDb,
                                           frame.loudnessLeftDb, frame.loudnessRightDb })
                    EXPECT_EQ (level, AnalysisFrame::floorDb);
            }
        }
        else
        {
            // Every band carries part of the noise and agrees with the whole.
            EXPECT_NEAR (f.corrLow, c.corrFull, 1.0e-3f);
            EXPECT_NEAR (f.corrMid, c.corrFull, 1.0e-3f);
            EXPECT_NEAR (f.corrHigh, c.corrFull, 1.0e-3f);
        }
    }
}

TEST (DspEngineAnalysis, LevelsAndPeaksOfKnownSignals)
{
    constexpr double sampleRate = 48000.0;

    // A full-scale sine in both channels has a mean square of 1/2.
    {
        // 96000 samples is 2 s at 48 kHz. A 997 Hz tone does not land its crest exactly on a
        // sample every cycle, so the peak is allowed 1e-3 below 1.
        auto sine = makeSine (96000, 997.0, sampleRate, 1.0f);
        auto engine = preparedEngine (sampleRate);
        processAll (*engine, sine);
        const auto frames = drainFrames (*engine);
        ASSERT_FALSE (frames.empty());
        EXPECT_NEAR (frames.back().levelFullDb, -3.0103f, 0.02f);
        EXPECT_NEAR (frames.back().peakLeft, 1.0f, 1.0e-3f);
    }

    // A sample above full scale reaches the next frame's peak unclipped; the frame after it
    // starts again from 0.
    {
        // At 48 kHz the period is 800, so the signal is 2400 samples. The spikes at 810 and 820
        // both fall in frame 1 (samples 800 to 1599). Blocks of 100 divide 800 evenly.
        auto engine = preparedEngine (sampleRate);
        const int period = engine->getFramePeriod();
        auto signal = makeConstant (3 * period, 0.0f, 0.0f);
        signal.left[static_cast<size_t> (period + 10)] = 1.2f;
        signal.right[static_cast<size_t> (period + 20)] = -0.7f;
        processAll (*engine, signal, 100);

        const auto frames = drainFrames (*engine);
        ASSERT_EQ (frames.size(), 3u);
        EXPECT_EQ (frames[0].peakLeft, 0.0f);
        EXPECT_EQ (frames[1].peakLeft, 1.2f);
        // Peaks are absolute values, so the -0.7 sample reports as 0.7.
        EXPECT_EQ (frames[1].peakRight, 0.7f);
        EXPECT_EQ (frames[2].peakLeft, 0.0f);
        EXPECT_EQ (frames[2].peakRight, 0.0f);
    }
}

TEST (DspEngineAnalysis, FramesAndPointsFollowTheSampleRate)
{
    // Samples per frame (rate / 60), per vectorscope point (rate / 48000) and of the lowest mono
    // drop's hold-off (rate / 2), each to the nearest integer with ties to even.
    struct Case
    {
        double sampleRate;
        int framePeriod;
        int decimation;
        int holdOff;
    };

    // The odd rates force ties: 7350 / 60 = 122.5 → 122, 44070 / 60 = 734.5 → 734, 22050 / 60 =
    // 367.5 → 368, 11025 / 2 = 5512.5 → 5512, and 120000 / 48000 = 2.5 → 2.
    const Case cases[] = {
        { 44100.0, 735, 1, 22050 }, { 48000.0, 800, 1, 24000 },   { 88200.0, 1470, 2, 44100 },
        { 96000.0, 1600, 2, 48000 }, { 192000.0, 3200, 4, 96000 },
        { 7350.0, 122, 1, 3675 },    // 122.5 frames
        { 44070.0, 734, 1, 22035 },  // 734.5
        { 22050.0, 368, 1, 11025 },  // 367.5
        { 11025.0, 184, 1, 5512 },   // a hold-off of 5512.5
        { 120000.0, 2000, 2, 60000 }, // 2.5 samples per point
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        auto engine = preparedEngine (c.sampleRate);
        EXPECT_EQ (engine->getFramePeriod(), c.framePeriod);
        EXPECT_EQ (engine->getScopeDecimation(), c.decimation);
        EXPECT_EQ (engine->getHoldOffSamples(), c.holdOff);

        // Two frames' worth of a ramp: the points are every decimation-th sample, in order.
        const int length = 2 * c.framePeriod;
        // Each sample has a distinct value, (i + 1) · 1e-5 on the left and its negative on the
        // right, so every point can be traced to its source sample.
        StereoSignal ramp;
        for (int i = 0; i < length; ++i)
        {
            ramp.left.push_back (static_cast<float> (i + 1) * 1.0e-5f);
            ramp.right.push_back (-ramp.left.back());
        }

        auto processed = ramp;
        // Blocks of 333 do not divide any frame period in the table, so frame and point boundaries
        // fall mid-block.
        processAll (*engine, processed, 333);

        // The length is exactly two periods, so exactly two frames are complete.
        EXPECT_EQ (drainFrames (*engine).size(), 2u);

        std::vector<ScopePoint> points (static_cast<size_t> (length));
        const int n = engine->readScopePoints (points.data(), length);
        // At 96 kHz the length is 3200 and the decimation is 2, so 1600 points are expected.
        ASSERT_EQ (n, length / c.decimation);

        for (int i = 0; i < n; ++i)
        {
            // Point i is the last sample of its group of decimation samples. With decimation 2,
            // points come from samples 1, 3, 5 and so on.
            const auto source = static_cast<size_t> ((i + 1) * c.decimation - 1);
            ASSERT_EQ (points[static_cast<size_t> (i)].left, ramp.left[source]) << i;
            ASSERT_EQ (points[static_cast<size_t> (i)].right, ramp.right[source]) << i;
        }
    }
}

//==============================================================================================
TEST (DspEngineAnalysis, SplitFrequenciesAreClamped)
{
    struct Case
    {
        double sampleRate;
        float lowHz, highHz;
        float expectedLowHz, expectedHighHz;
        double designedHighHz; // what the high stages are designed for
    };

    // The cases show the bounds. The low split lies within 20 to 1000 Hz. The high split is at
    // least 1.5 times the low (1200 for 800, 30 for 20) and at most 16000. At 32 kHz the stages
    // are designed at 0.49 × 32000 = 15680 while 16000 is still reported. NaN inputs fall back to
    // 20 and 30.
    const Case cases[] = {
        { 44100.0, 10.0f, 2500.0f, 20.0f, 2500.0f, 2500.0 },
        { 44100.0, 5000.0f, 8000.0f, 1000.0f, 8000.0f, 8000.0 },
        { 44100.0, 800.0f, 1000.0f, 800.0f, 1200.0f, 1200.0 },
        { 44100.0, 150.0f, 20000.0f, 150.0f, 16000.0f, 16000.0 },
        { 32000.0, 150.0f, 20000.0f, 150.0f, 16000.0f, 15680.0 }, // limited to 0.49 x the rate
        { 44100.0, std::nanf (""), std::nanf (""), 20.0f, 30.0f, 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lowHz) + " / " + juce::String (c.highHz) + " Hz at " + juce::String (c.sampleRate));
        auto engine = preparedEngine (c.sampleRate, splits (c.lowHz, c.highHz));

        EXPECT_EQ (engine->getLowSplitHz(), c.expectedLowHz);
        EXPECT_EQ (engine->getHighSplitHz(), c.expectedHighHz);

        SvfStage low, high;
        // The reference stages are designed from the expected clamped values. Stages 0 to 2 follow
        // the low split and the rest follow the high split.
        setSvfCutoff (low, c.expectedLowHz, c.sampleRate);
        setSvfCutoff (high, c.designedHighHz, c.sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            for (int stage = 0; stage < DspEngine::bandStagesPerChannel; ++stage)
                EXPECT_TRUE (designedAlike (engine->getBandStage (channel, stage), stage < 3 ? low : high))
                    << "channel " << channel << ", stage " << stage;
    }
}

TEST (DspEngineAnalysis, MovingASplitRedesignsOnlyItsStagesAndKeepsEveryState)
{
    auto engine = preparedEngine (44100.0);
    // 4410 samples (0.1 s) of noise leave non-zero integrator states, so the state comparison
    // below is not trivially 0 == 0.
    auto noise = makeNoise (4410, 5);
    processAll (*engine, noise);

    SvfStage before[2][DspEngine::bandStagesPerChannel];
    for (int channel = 0; channel < 2; ++channel)
        for (int stage = 0; stage < DspEngine::bandStagesPerChannel; ++stage)
            before[channel][stage] = engine->getBandStage (channel, stage);

    engine->setParameters (splits (150.0f, 4000.0f));

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int stage = 0; stage < DspEngine::bandStagesPerChannel; ++stage)
        {
            SCOPED_TRACE ("channel " + juce::String (channel) + ", stage " + juce::String (stage));
            const auto& now = engine->getBandStage (channel, stage);
            // The integrator states must survive setParameters unchanged in every stage, including
            // the redesigned ones.
            EXPECT_EQ (now.ic1eq, before[channel][stage].ic1eq);
            EXPECT_EQ (now.ic2eq, before[channel][stage].ic2eq);
            EXPECT_NE (now.ic1eq, 0.0);
            // Stages 0 to 2 are expected to keep their design and the later stages to change. This
            // holds only if the default low split designs the same as 150 Hz and the default high
            // split differs from 4000 Hz.
            EXPECT_EQ (designedAlike (now, before[channel][stage]), stage < 3);
        }
    }
}

//==============================================================================================
TEST (DspEngineAnalysis, LowestMonoDropWaitsForContinuousSignal)
{
    constexpr double sampleRate = 44100.0;
    auto engine = preparedEngine (sampleRate);

    // Four seconds of noise with the right channel negated: fully anti-phase, so the mono drop is
    // -60 dB.
    auto antiPhase = makeNoise (static_cast<int> (4.0 * sampleRate), 3);
    antiPhase.right = antiPhase.left;
    for (auto& sample : antiPhase.right)
        sample = -sample;

    int position = 0;
    // Blocks of 441 samples (10 ms at 44.1 kHz). position persists across calls, and each end time
    // used is a multiple of 441 samples, so playback stops exactly there.
    auto playUntil = [&] (double seconds)
    {
        const int end = static_cast<int> (seconds * sampleRate);
        for (; position < end; position += 441)
            engine->process (antiPhase.left.data() + position, antiPhase.right.data() + position, 441);
    };

    // Half a second of continuous signal before the first value.
    playUntil (0.45);
    // 0.45 s is 19845 samples, short of the 22050-sample hold-off.
    EXPECT_EQ (engine->lowestMonoDrop.load(), 0.0f);
    playUntil (0.55);
    EXPECT_EQ (engine->lowestMonoDrop.load(), -60.0f);

    // After a reset request: one second more, so 1.5 s pass before it moves again.
    playUntil (1.0);
    // The flag is raised from outside the audio path. The next processed block must clear it and
    // reset the value.
    engine->resetLowestRequested.exchange (true);
    playUntil (1.01);
    EXPECT_FALSE (engine->resetLowestRequested.load());
    EXPECT_EQ (engine->lowestMonoDrop.load(), 0.0f);
    // 2.45 s is 1.45 s after the request, still inside the 1.5 s wait.
    playUntil (2.45);
    EXPECT_EQ (engine->lowestMonoDrop.load(), 0.0f);
    playUntil (2.55);
    EXPECT_EQ (engine->lowestMonoDrop.load(), -60.0f);
}

//==============================================================================================
// The constants below are written out here rather than read from the engine, so that a changed
// constant in the engine fails these tests.
TEST (DspEngineAnalysis, MeansReachOneMinusOneOverEOfTheirStepAfterOneTimeConstant)
{
    constexpr double sampleRate = 48000.0;
    constexpr double correlationSeconds = 0.3;
    constexpr double loudnessSeconds = 0.4;
    constexpr double settledSeconds = 4.0;

    // A sine switched on at the start; its mean square is a step to a steady value, so the level
    // one time constant later lies 10 log10 (1 - 1/e) = -1.99 dB below the settled level.
    auto sine = makeSine (static_cast<int> (settledSeconds * sampleRate), 1000.0, sampleRate, 0.5f);
    auto engine = preparedEngine (sampleRate);
    processAll (*engine, sine);
    const auto frames = drainFrames (*engine);

    // Frame k ends after (k + 1) frame periods, so a whole number of frames ends at each time.
    const int framePeriod = engine->getFramePeriod();
    // At 48 kHz the period is 800. 0.3 s is 14400 samples, 18 frames, index 17. 0.4 s is 24
    // frames, index 23. 4 s is 240 frames, index 239.
    auto frameEndingAt = [&] (double seconds) -> const AnalysisFrame&
    {
        const auto index = static_cast<size_t> (std::lround (seconds * sampleRate / framePeriod)) - 1;
        // Fails if the chosen time does not fall exactly on a frame end.
        EXPECT_EQ (static_cast<double> (index + 1) * framePeriod, seconds * sampleRate);
        return frames.at (index);
    };

    const double expectedDb = 10.0 * std::log10 (1.0 - std::exp (-1.0));
    const auto& settled = frameEndingAt (settledSeconds);

    // The full level follows the 0.3 s means and the loudness follows the 0.4 s means, so each is
    // read at its own time constant.
    EXPECT_NEAR (frameEndingAt (correlationSeconds).levelFullDb - settled.levelFullDb, expectedDb, 0.02);
    EXPECT_NEAR (frameEndingAt (loudnessSeconds).loudnessLeftDb - settled.loudnessLeftDb, expectedDb, 0.02);
}

TEST (DspEngineAnalysis, ThresholdsSeparateSignalsJustAboveFromJustBelow)
{
    constexpr double sampleRate = 48000.0;
    constexpr double toneHz = 1000.0;
    constexpr int length = static_cast<int> (4.0 * sampleRate); // every mean has settled
    constexpr double margin = 0.02;                               // 2 % above and below

    // Each run builds a fresh engine into the caller's pointer, so the lowest mono drop can be
    // inspected afterwards. It processes a copy and returns only the newest frame.
    auto run = [&] (const StereoSignal& signal, std::unique_ptr<DspEngine>& engine)
    {
        engine = preparedEngine (sampleRate);
        auto processed = signal;
        processAll (*engine, processed);
        return drainFrames (*engine).back();
    };

    // The K-weighted mean square of a full-scale tone, as the engine measures it; a tone of
    // amplitude a has a^2 times as much.
    std::unique_ptr<DspEngine> engine;
    // Converts the decibel reading back to power: 10^(dB / 10).
    const double kPowerOfFullScaleTone
        = std::pow (10.0, run (makeSine (length, toneHz, sampleRate, 1.0f), engine).loudnessLeftDb / 10.0);

    // Opposite channels at a given K-weighted power per channel: the mono sum is silent, so a
    // measured mono drop reads -60 dB.
    auto antiPhaseTone = [&] (double kPower)
    {
        // K-weighted power scales with amplitude squared, so the amplitude is the square root of
        // the power ratio. A quarter of the full-scale power gives amplitude 0.5.
        auto signal = makeSine (length, toneHz, sampleRate, static_cast<float> (std::sqrt (kPower / kPowerOfFullScaleTone)));
        for (auto& sample : signal.right)
            sample = -sample;
        return signal;
    };

    struct Case
    {
        const char* name;
        double threshold;
        std::function<bool (double power)> crossed; // runs a signal of that power
    };

    const Case cases[] = {
        { "signal: mean channel power", 1.0e-7, [&] (double power)
          {
              const auto amplitude = static_cast<float> (std::sqrt (power));
              // A constant level a has mean square a² per channel. Just above the threshold, a =
              // √(1.02e-7) ≈ 3.19e-4.
              return run (makeConstant (length, amplitude, amplitude), engine).hasSignal;
          } },
        { "mono drop: mean K-weighted power", 1.0e-9, [&] (double power)
          {
              const auto frame = run (antiPhaseTone (power), engine);
              // At about 1e-9 K-weighted power, the channel power is well under the signal
              // threshold, so the mono drop must be reported without hasSignal.
              EXPECT_FALSE (frame.hasSignal);
              return frame.monoDropDb == -60.0f;
          } },
        { "lowest mono drop: mean K-weighted power", 1.0e-5, [&] (double power)
          {
              const auto frame = run (antiPhaseTone (power), engine);
              // At 1e-5 the frame's mono drop is -60 on both sides of the threshold; only the held
              // lowest value should differ.
              EXPECT_EQ (frame.monoDropDb, -60.0f);
              return engine->lowestMonoDrop.load() == -60.0f;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The margin of 2 % tests at 1.02 and 0.98 times each threshold.
        EXPECT_TRUE (c.crossed (c.threshold * (1.0 + margin))) << "just above";
        EXPECT_FALSE (c.crossed (c.threshold * (1.0 - margin))) << "just below";
    }
}

//==============================================================================================
TEST (DspEngineAnalysis, FullFrameFifoDropsTheNewestFrames)
{
    auto engine = preparedEngine (48000.0);
    const int period = engine->getFramePeriod();
    constexpr int framesMade = 600;

    // Frame k peaks at (k + 1) / 1000, so each frame read tells which one it is.
    StereoSignal signal;
    // Every sample of frame k equals (k + 1) / 1000, so the peak of frame k identifies it.
    for (int k = 0; k < framesMade; ++k)
        for (int i = 0; i < period; ++i)
        {
            signal.left.push_back (static_cast<float> (k + 1) / 1000.0f);
            signal.right.push_back (0.0f);
        }

    processAll (*engine, signal);

    AnalysisFrame frames[DspEngine::frameFifoSize];
    // The FIFO holds one frame fewer than its size. The frames kept are the oldest; later frames
    // are dropped, not overwritten.
    ASSERT_EQ (engine->readFrames (frames, DspEngine::frameFifoSize), DspEngine::frameFifoSize - 1);

    for (int k = 0; k < DspEngine::frameFifoSize - 1; ++k)
        ASSERT_EQ (frames[k].peakLeft, static_cast<float> (k + 1) / 1000.0f) << k;

    EXPECT_EQ (engine->readFrames (frames, DspEngine::frameFifoSize), 0);
    // A null destination with a non-zero count also returns 0 once the FIFO is empty.
    EXPECT_EQ (engine->readFrames (nullptr, 5), 0);
}

TEST (DspEngineAnalysis, ScopeReadersTakeTheNewestPointsAndDropTheRest)
{
    // At 44.1 kHz the decimation is 1, so every sample becomes one point.
    auto engine = preparedEngine (44100.0);
    std::vector<ScopePoint> points (20000);

    // Sample i carries the value i + 1, so each point read tells which sample it is.
    auto numbered = [] (int numSamples)
    {
        StereoSignal signal;
        for (int i = 0; i < numSamples; ++i)
        {
            signal.left.push_back (static_cast<float> (i + 1));
            signal.right.push_back (0.0f);
        }
        return signal;
    };

    // 10000 waiting, 8192 asked for: the 8192 newest, the 1808 oldest are lost.
    auto signal = numbered (10000);
    processAll (*engine, signal);
    ASSERT_EQ (engine->readScopePoints (points.data(), 8192), 8192);
    // The oldest point kept is 10000 - 8192 + 1 = 1809.
    EXPECT_EQ (points[0].left, 1809.0f);
    EXPECT_EQ (points[8191].left, 10000.0f);
    // The 1808 older points were discarded by the previous read, not kept for this one.
    EXPECT_EQ (engine->readScopePoints (points.data(), 8192), 0);

    // A full ring keeps the oldest 16383 points and drops what does not fit.
    signal = numbered (20000);
    processAll (*engine, signal);
    // Asking for more than is held returns everything held.
    ASSERT_EQ (engine->readScopePoints (points.data(), 20000), DspEngine::scopeFifoSize - 1);
    EXPECT_EQ (points[0].left, 1.0f);
    EXPECT_EQ (points[DspEngine::scopeFifoSize - 2].left, static_cast<float> (DspEngine::scopeFifoSize - 1));

    // Asking for none, or discarding, empties the ring.
    for (const bool discard : { false, true })
    {
        signal = numbered (3000);
        processAll (*engine, signal);

        if (discard)
            engine->discardScopePoints();
        else
            EXPECT_EQ (engine->readScopePoints (points.data(), 0), 0);

        EXPECT_EQ (engine->readScopePoints (points.data(), 8192), 0);
    }
}

TEST (DspEngineAnalysis, ExtremeSampleRatesStayFinite)
{
    // Far below any host's rate the K-weighting's shelf sits above Nyquist; its design must
    // still give a stable filter.
    for (const double sampleRate : { 1001.0, 2000.0, 3000.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto engine = preparedEngine (sampleRate);
        auto noise = makeNoise (static_cast<int> (5.0 * sampleRate), 9);
        processAll (*engine, noise);

        const auto frames = drainFrames (*engine);
        ASSERT_FALSE (frames.empty());

        for (const auto& f : frames)
        {
            ASSERT_TRUE (std::isfinite (f.loudnessLeftDb) && std::isfinite (f.loudnessRightDb));
            ASSERT_TRUE (std::isfinite (f.monoDropDb) && std::isfinite (f.corrFull));
        }

        // Loose sanity bounds on the final reading; a diverging filter would leave this range or
        // turn non-finite.
        EXPECT_GT (frames.back().loudnessLeftDb, -20.0f);
        EXPECT_LT (frames.back().loudnessLeftDb, 10.0f);
    }
}

//==============================================================================================
namespace
{
// The measurement written the plain way, one sample at a time with scalar doubles. The engine
// works on blocks and pairs of channels for speed and must match it bit for bit.
struct PlainAnalysis
{
    // c follows a 0.3 s time constant and q a 0.4 s one. std::lround rounds halves away from zero,
    // which is why only rates without ties are used. countdown starts full, so the first frame
    // ends after framePeriod samples.
    explicit PlainAnalysis (double rate)
        : sampleRate (rate),
          c (onePoleCoefficient (0.3, rate)),
          q (onePoleCoefficient (0.4, rate)),
          framePeriod (static_cast<int> (std::lround (rate / 60.0))), // no ties at the rates used
          countdown (framePeriod)
    {
        for (int channel = 0; channel < 2; ++channel)
            computeKWeighting (rate, shelf[channel], highPass[channel]);
    }

    // The clamped split frequencies, as the engine reports them.
    void design (float lowHz, float highHz)
    {
        for (auto& channelStages : stages)
            for (int stage = 0; stage < DspEngine::bandStagesPerChannel; ++stage)
                setSvfCutoff (channelStages[stage], stage < 3 ? lowHz : highHz, sampleRate);
    }

    void analyse (float left, float right)
    {
        // Both limits read the means before this sample updates them. Keeping the same order of
        // updates as the engine is what makes bit-for-bit equality possible.
        const double l = limitForAnalysis (left, meanLL), r = limitForAnalysis (right, meanRR);
        meanLR += (l * r - meanLR) * c;
        meanLL += (l * l - meanLL) * c;
        meanRR += (r * r - meanRR) * c;

        double bands[2][3];
        const double input[2] = { l, r };

        for (int ch = 0; ch < 2; ++ch)
        {
            // Stage 0 splits at the low frequency. The low band is stage 1's low-pass of that
            // low-pass. The mid band is stage 2's high-pass of the upper part, then low-passes
            // through stages 3 and 4. The high band is the input high-passed through stages 5 and
            // 6.
            auto* st = stages[ch];
            const auto split = st[0].tick (input[ch]);
            bands[ch][0] = st[1].tick (split.lowPass).lowPass;
            const double lowCut = st[2].tick (split.highPass).highPass;
            bands[ch][1] = st[4].tick (st[3].tick (lowCut).lowPass).lowPass;
            bands[ch][2] = st[6].tick (st[5].tick (input[ch]).highPass).highPass;
        }

        for (int b = 0; b < 3; ++b)
        {
            bandLR[b] += (bands[0][b] * bands[1][b] - bandLR[b]) * c;
            bandLL[b] += (bands[0][b] * bands[0][b] - bandLL[b]) * c;
            bandRR[b] += (bands[1][b] * bands[1][b] - bandRR[b]) * c;
        }

        // The shelf runs before the high-pass on each channel. The mono signal is the average of
        // the two K-weighted channels.
        const double kl = highPass[0].tick (shelf[0].tick (l));
        const double kr = highPass[1].tick (shelf[1].tick (r));
        const double mono = (kl + kr) * 0.5;
        kLL += (kl * kl - kLL) * q;
        kRR += (kr * kr - kRR) * q;
        kMono += (mono * mono - kMono) * q;

        peakLeft = std::max (std::abs (left), peakLeft);
        peakRight = std::max (std::abs (right), peakRight);

        // Emits one frame every framePeriod samples and rebuilds every value from the running
        // means at that sample.
        if (--countdown <= 0)
        {
            countdown = framePeriod;
            AnalysisFrame f;
            const double p = (meanLL + meanRR) * 0.5;
            f.hasSignal = p > 1.0e-7;
            f.levelFullDb = powerToDecibels (p, -120.0f);
            // Only corrFull is forced to 0 without signal; the band correlations are not gated by
            // hasSignal.
            f.corrFull = f.hasSignal ? correlationOf (meanLR, meanLL, meanRR) : 0.0f;
            f.corrLow = correlationOf (bandLR[0], bandLL[0], bandRR[0]);
            f.corrMid = correlationOf (bandLR[1], bandLL[1], bandRR[1]);
            f.corrHigh = correlationOf (bandLR[2], bandLL[2], bandRR[2]);
            f.levelLowDb = powerToDecibels ((bandLL[0] + bandRR[0]) * 0.5, -120.0f);
            f.levelMidDb = powerToDecibels ((bandLL[1] + bandRR[1]) * 0.5, -120.0f);
            f.levelHighDb = powerToDecibels ((bandLL[2] + bandRR[2]) * 0.5, -120.0f);
            f.loudnessLeftDb = powerToDecibels (kLL, -120.0f);
            f.loudnessRightDb = powerToDecibels (kRR, -120.0f);
            const double e = (kLL + kRR) * 0.5;
            // The mono drop is computed only when the mean K-weighted power exceeds 1e-9. kMono is
            // floored at 1e-30 before the log, and the result is clamped to [-60, 0]. Anti-phase
            // drives kMono toward 0 and reads -60. Left only gives kl² / 4 over kl² / 2, which is
            // -3.01 dB.
            f.monoDropDb = e > 1.0e-9 ? std::clamp (static_cast<float> (10.0 * std::log10 (std::max (kMono, 1.0e-30) / e)), -60.0f, 0.0f)
                                      : 0.0f;
            f.peakLeft = peakLeft;
            f.peakRight = peakRight;
            // Peaks restart from 0 for every frame and use the raw, unlimited input.
            peakLeft = peakRight = 0.0f;
            frames.push_back (f);
        }
    }

    double sampleRate, c, q;
    int framePeriod, countdown;
    double meanLR = 0, meanLL = 0, meanRR = 0, bandLR[3] {}, bandLL[3] {}, bandRR[3] {}, kLL = 0, kRR = 0, kMono = 0;
    SvfStage stages[2][DspEngine::bandStagesPerChannel];
    Biquad shelf[2], highPass[2];
    float peakLeft = 0.0f, peakRight = 0.0f;
    std::vector<AnalysisFrame> frames;
};

// memcmp compares bit patterns, so -0.0 differs from 0.0 and identical NaNs compare equal. Both
// arrays list the same 13 fields in the same order.
bool sameBits (const AnalysisFrame& a, const AnalysisFrame& b)
{
    const float x[] = { a.corrFull, a.corrLow, a.corrMid, a.corrHigh, a.levelLowDb, a.levelMidDb, a.levelHighDb,
                        a.monoDropDb, a.loudnessLeftDb, a.loudnessRightDb, a.peakLeft, a.peakRight, a.levelFullDb };
    const float y[] = { b.corrFull, b.corrLow, b.corrMid, b.corrHigh, b.levelLowDb, b.levelMidDb, b.levelHighDb,
                        b.monoDropDb, b.loudnessLeftDb, b.loudnessRightDb, b.peakLeft, b.peakRight, b.levelFullDb };
    return std::memcmp (x, y, sizeof (x)) == 0 && a.hasSignal == b.hasSignal;
}
} // namespace

TEST (DspEngineAnalysis, MatchesThePlainPerSampleMeasurementBitForBit)
{
    // Odd block sizes put frame and point boundaries anywhere in a block; the splits move halfway.
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        for (const int blockSize : { 1, 100, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));
            // One second of audio. The right channel is mixed from both channels, so the
            // correlation is partial rather than 0 or 1.
            const int length = static_cast<int> (sampleRate);
            auto signal = makeNoise (length, 17, 0.8f);
            for (int i = 0; i < length; ++i)
                signal.right[static_cast<size_t> (i)] = 0.6f * signal.left[static_cast<size_t> (i)] + 0.4f * signal.right[static_cast<size_t> (i)];

            const auto input = signal;
            const auto first = splits (150.0f, 2500.0f), second = splits (90.0f, 6000.0f);
            auto engine = preparedEngine (sampleRate, first);
            PlainAnalysis plain (sampleRate);
            plain.design (150.0f, 2500.0f);

            std::vector<ScopePoint> points (static_cast<size_t> (length));
            int numPoints = 0;

            for (int start = 0; start < length; start += blockSize)
            {
                const int n = std::min (blockSize, length - start);
                // The engine receives parameters before every block, the second set once a block
                // starts at or after the halfway point.
                const bool moved = start >= length / 2;
                engine->setParameters (moved ? second : first);

                // The reference is redesigned only in the first moved block, at the same sample as
                // the engine. With blocks of 512 at 44.1 kHz, halfway is 22050, so the switch
                // happens at 22528 (22016 is still before halfway).
                if (moved && start - blockSize < length / 2)
                    plain.design (90.0f, 6000.0f);

                engine->process (signal.left.data() + start, signal.right.data() + start, n);

                for (int i = start; i < start + n; ++i)
                    plain.analyse (input.left[static_cast<size_t> (i)], input.right[static_cast<size_t> (i)]);

                // Points are read after every block and appended, so none overflow the scope FIFO.
                numPoints += engine->readScopePoints (points.data() + numPoints, length - numPoints);
            }

            const auto frames = drainFrames (*engine);
            ASSERT_EQ (frames.size(), plain.frames.size());

            for (size_t k = 0; k < frames.size(); ++k)
                ASSERT_TRUE (sameBits (frames[k], plain.frames[k])) << "frame " << k;

            const int decimation = engine->getScopeDecimation();
            ASSERT_EQ (numPoints, length / decimation);

            for (int p = 0; p < numPoints; ++p)
            {
                const auto source = static_cast<size_t> ((p + 1) * decimation - 1);
                ASSERT_EQ (points[static_cast<size_t> (p)].left, input.left[source]) << p;
                ASSERT_EQ (points[static_cast<size_t> (p)].right, input.right[source]) << p;
            }
        }
    }
}
