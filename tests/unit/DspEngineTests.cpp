/*
 * Checks the stereo engine's sample-level behaviour against exact or tight expectations: bit-exact
 * passthrough when idle, untouched buffers on unusable calls, a mono sum kept while the side is
 * scaled and high-passed, the timing of the mono-bass amount ramp, cutoff glide and stop, the 12
 * ms listen crossfade and how a second change waits for it, offline switching, the monitor mode
 * table and the silencing of unusable samples. The helpers build ParameterSnapshots, settle an
 * engine so a check starts with nothing ramping, and feed signals either whole or in host-sized
 * blocks. Timing checks count samples at 44.1 kHz, the rate these engines run at when prepare is
 * not called or gets an unusable rate.
 */
#include "processor/DspEngine.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Builds a snapshot that differs from the default only in the three fix settings, so every
// monitoring field keeps its default.
ParameterSnapshot fix (float monoBassHz, float width, float outputDb = 0.0f)
{
    ParameterSnapshot s;
    s.monoBassHz = monoBassHz;
    s.width = width;
    s.outputDb = outputDb;
    return s;
}

// Builds a snapshot that sets only the monitoring fields, storing the mode as the integer the
// snapshot's listen field holds.
ParameterSnapshot listening (ListenMode mode, bool swap = false, bool flip = false, bool offline = false)
{
    ParameterSnapshot s;
    s.listen = static_cast<int> (mode);
    s.swap = swap;
    s.flip = flip;
    s.offline = offline;
    return s;
}

// Settles the engine on a snapshot: no ramp, glide or crossfade left running.
void settle (DspEngine& engine, const ParameterSnapshot& s)
{
    engine.setParameters (s);
    engine.reset();
}

void process (DspEngine& engine, StereoSignal& signal)
{
    // Processes the whole signal as one block, in place.
    engine.process (signal.left.data(), signal.right.data(), signal.size());
}

// Processes in host-sized blocks, applying the snapshot before each block as the processor does.
void processInBlocks (DspEngine& engine, StereoSignal& signal, int start, int end, const ParameterSnapshot& s, int blockSize)
{
    for (int i = start; i < end; i += blockSize)
    {
        // The last block takes whatever is left: 0 to 300 in blocks of 100 gives three full
        // blocks, while a range of 250 would end with a block of 50.
        const int n = std::min (blockSize, end - i);
        engine.setParameters (s);
        engine.process (signal.left.data() + i, signal.right.data() + i, n);
    }
}

// Exact float comparison, so it finds the first sample where a fade has fully arrived at a
// constant target; the search starts at from and returns -1 when nothing matches, which then fails
// the EXPECT_NEAR checks that use it.
int firstIndexWhere (const std::vector<float>& samples, float value, int from = 0)
{
    for (size_t i = static_cast<size_t> (from); i < samples.size(); ++i)
        if (samples[i] == value)
            return static_cast<int> (i);

    return -1;
}
} // namespace

TEST (DspEngine, IdleFixPassesStereoThroughBitForBit)
{
    DspEngine engine;
    engine.setParameters (ParameterSnapshot {});
    const auto input = makeNoise (4096, 1, 0.9f);
    auto output = input;
    output.left[7] = 1.0e30f;  // the largest magnitude that is still kept
    auto expected = output;

    process (engine, output);

    // memcmp compares bit patterns, so it also catches changes that == would let through, such as
    // 0.0 turned into -0.0.
    EXPECT_EQ (std::memcmp (output.left.data(), expected.left.data(), output.left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (output.right.data(), expected.right.data(), output.right.size() * sizeof (float)), 0);
}

TEST (DspEngine, NullChannelsAndEmptyBlocksChangeNothing)
{
    DspEngine engine;
    settle (engine, fix (120.0f, 0.0f, -6.0f));
    auto signal = makeNoise (64, 2);
    const auto before = signal;

    // Each call has exactly one unusable argument: a null left channel, a null right channel, a
    // count of zero or a negative count; none of them may touch either buffer.
    engine.process (nullptr, signal.right.data(), signal.size());
    engine.process (signal.left.data(), nullptr, signal.size());
    engine.process (signal.left.data(), signal.right.data(), 0);
    engine.process (signal.left.data(), signal.right.data(), -5);

    EXPECT_EQ (signal.left, before.left);
    EXPECT_EQ (signal.right, before.right);
}

TEST (DspEngine, FixNeverChangesTheMonoSumAndScalesTheSide)
{
    struct Case { float width; float monoBassHz; };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 1.3f, 0.0f }, { 2.0f, 0.0f },
        { 0.0f, 80.0f }, { 1.0f, 120.0f }, { 2.0f, 250.0f }, { 1.3f, 25.0f }, { 0.7f, 400.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + juce::String (c.width) + ", mono bass " + juce::String (c.monoBassHz));
        // The same input feeds both engines, so their outputs differ only by the ramps still
        // running in the first one.
        const auto input = makeNoise (8192, 3);

        // While the ramps and the filter start run...
        DspEngine ramping;
        auto output = input;
        // Without reset, the width ramp and the mono-bass start are still in progress while this
        // block plays.
        ramping.setParameters (fix (c.monoBassHz, c.width));
        process (ramping, output);

        // ...and once settled: the sum L + R stays the input's.
        DspEngine settled;
        settle (settled, fix (c.monoBassHz, c.width));
        auto settledOutput = input;
        process (settled, settledOutput);

        for (size_t i = 0; i < input.left.size(); ++i)
        {
            const float sum = input.left[i] + input.right[i];
            // The tolerance allows only rounding: widening moves level between the channels but
            // the sum must hold, e.g. width 0.5 on input (1, 0) gives (0.75, 0.25), still summing
            // to 1.
            ASSERT_NEAR (output.left[i] + output.right[i], sum, 1.0e-6f) << "ramping, sample " << i;
            ASSERT_NEAR (settledOutput.left[i] + settledOutput.right[i], sum, 1.0e-6f) << "settled, sample " << i;

            // Below the mono-bass minimum the filter is off, so the difference is exactly width
            // times the input difference; with the filter on, the low side is removed as well, so
            // only the sum is checked.
            if (c.monoBassHz < DspEngine::monoBassMinimumHz)
            {
                ASSERT_NEAR (settledOutput.left[i] - settledOutput.right[i],
                             c.width * (input.left[i] - input.right[i]), 1.0e-6f) << "sample " << i;
            }
        }
    }
}

TEST (DspEngine, MonoBassRemovesTheLowSideOnly)
{
    // A 40 Hz side and a 2 kHz side through Mono bass at 150 Hz, settled.
    constexpr double rate = 44100.0;
    // One second of samples at 44.1 kHz.
    constexpr int n = 44100;
    StereoSignal signal = makeConstant (n, 0.0f, 0.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto t = static_cast<double> (i) / rate;
        const auto low = static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 40.0 * t));
        const auto high = static_cast<float> (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * t));
        signal.left[static_cast<size_t> (i)] = low + high;
        // Right is the negative of left, so the input has no mid at all and its side, 0.5 (L - R),
        // is exactly low + high.
        signal.right[static_cast<size_t> (i)] = -low - high;
    }

    DspEngine engine;
    settle (engine, fix (150.0f, 1.0f));
    process (engine, signal);

    double sideEnergy = 0.0;
    // Only the second half is measured, so the filter's response to the signal starting out of
    // silence has died away.
    for (int i = n / 2; i < n; ++i)
    {
        const double side = 0.5 * (signal.left[static_cast<size_t> (i)] - signal.right[static_cast<size_t> (i)]);
        sideEnergy += side * side;
    }

    // With the 40 Hz part gone the side is the 2 kHz sine alone, whose RMS is 0.25 / sqrt 2, about
    // 0.177.
    const double sideRms = std::sqrt (sideEnergy / (n / 2));
    EXPECT_NEAR (sideRms, 0.25 / std::sqrt (2.0), 0.01);  // the 2 kHz part remains, the 40 Hz part is gone
}

TEST (DspEngine, MonoBassStartsWithoutGlideGlidesRampsOutAndRestartsClean)
{
    DspEngine engine;
    // Each call runs a fresh noise block of n samples through the same engine, so ramp and filter
    // state carry over from call to call.
    auto block = [&engine] (int n, juce::int64 seed = 4)
    {
        auto signal = makeNoise (n, seed);
        process (engine, signal);
        return signal;
    };

    // From Off straight to 150 Hz: no glide; the amount fades in over 30 ms (1323 samples).
    engine.setParameters (fix (150.0f, 1.0f));
    block (256);
    EXPECT_TRUE (engine.isMonoBassFilterRunning());
    EXPECT_EQ (engine.getMonoBassCutoffHz(), 150.0f);
    // After 256 of 1323 samples the linear fade stands at 256 / 1323, about 0.194.
    EXPECT_NEAR (engine.getMonoBassAmount(), 256.0f / 1323.0f, 1.0e-4f);
    // The remaining 1067 samples complete the fade exactly.
    block (1323 - 256);
    EXPECT_EQ (engine.getMonoBassAmount(), 1.0f);

    // 150 -> 300 Hz while on: a 50 ms (2205 samples) multiplicative glide.
    engine.setParameters (fix (300.0f, 1.0f));
    block (1102);
    // Halfway through the 2205-sample glide a multiplicative glide sits at the geometric mean, 150
    // times sqrt 2, about 212 Hz, rather than the linear 225 Hz.
    EXPECT_NEAR (engine.getMonoBassCutoffHz(), 150.0f * std::sqrt (2.0f), 1.0f);
    // 1102 + 1103 = 2205 samples, the whole glide.
    block (1103);
    EXPECT_EQ (engine.getMonoBassCutoffHz(), 300.0f);

    // 25 Hz means Off: the amount ramps out over 30 ms with the filter still running, which then
    // stops in the first block after the ramp.
    engine.setParameters (fix (25.0f, 1.0f));
    block (1323);
    EXPECT_EQ (engine.getMonoBassAmount(), 0.0f);
    EXPECT_TRUE (engine.isMonoBassFilterRunning());
    block (1);
    EXPECT_FALSE (engine.isMonoBassFilterRunning());

    // Back on at 120 Hz: starts at 120 Hz with cleared states, exactly like a fresh engine.
    engine.setParameters (fix (120.0f, 1.0f));
    const auto restarted = block (4096, 5);
    // No glide from the old 300 Hz: the restart begins right at the new cutoff.
    EXPECT_EQ (engine.getMonoBassCutoffHz(), 120.0f);

    // The fresh engine is not settled either, so both fade the amount in from zero and their
    // outputs must match sample for sample.
    DspEngine fresh;
    fresh.setParameters (fix (120.0f, 1.0f));
    auto expected = makeNoise (4096, 5);
    process (fresh, expected);
    EXPECT_EQ (restarted.left, expected.left);
    EXPECT_EQ (restarted.right, expected.right);
}

TEST (DspEngine, MonoBassSetDuringRampOutKeepsTheFilterAndGlides)
{
    DspEngine engine;
    settle (engine, fix (120.0f, 1.0f));
    auto signal = makeNoise (400, 6);

    // Only 300 samples of the 1323-sample ramp-out have run, so the amount has fallen while the
    // filter keeps running.
    processInBlocks (engine, signal, 0, 300, fix (25.0f, 1.0f), 100);
    EXPECT_TRUE (engine.isMonoBassFilterRunning());
    const float amountDuringRampOut = engine.getMonoBassAmount();
    EXPECT_LT (amountDuringRampOut, 1.0f);

    // A new cutoff before the ramp-out ends keeps the running filter: the cutoff glides from 120
    // toward 200 Hz instead of jumping to 200, and the amount fades back in from where it stood.
    processInBlocks (engine, signal, 300, 400, fix (200.0f, 1.0f), 100);
    EXPECT_TRUE (engine.isMonoBassFilterRunning());
    EXPECT_GT (engine.getMonoBassCutoffHz(), 120.0f);
    EXPECT_LT (engine.getMonoBassCutoffHz(), 200.0f);
    EXPECT_GT (engine.getMonoBassAmount(), amountDuringRampOut);
}

TEST (DspEngine, ListenChangesCrossfadeOver12Milliseconds)
{
    struct Case { double sampleRate; int fadeSamples; };
    // 12 ms in samples: 0.012 x 44100 = 529.2, rounded up to 530; 48 kHz gives 576 and 96 kHz
    // gives 1152.
    const Case cases[] = {
        { 44100.0, 530 }, { 48000.0, 576 }, { 96000.0, 1152 },
        // These fall back to 44.1 kHz.
        { 0.0, 530 }, { 1000.0, 530 }, { std::numeric_limits<double>::quiet_NaN(), 530 },
        { std::numeric_limits<double>::infinity(), 530 }, { -std::numeric_limits<double>::infinity(), 530 },
        { 1.0e300, 530 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.sampleRate));
        DspEngine engine;
        engine.setParameters (ParameterSnapshot {});
        engine.prepare (c.sampleRate);

        // Left 1, right 0: Stereo plays (1, 0), Side (0.5, 0.5).
        auto signal = makeConstant (4 * c.fadeSamples, 1.0f, 0.0f);
        engine.setParameters (listening (ListenMode::side));
        process (engine, signal);

        EXPECT_EQ (signal.left[0], 1.0f);                   // the first sample is all old path
        // Halfway through, a linear fade from 1 down to 0.5 stands at 0.75.
        EXPECT_NEAR (signal.left[static_cast<size_t> (c.fadeSamples / 2)], 0.75f, 0.01f); // linear
        // The first exact 0.5 marks the end of the fade, within one sample of the expected length.
        EXPECT_NEAR (firstIndexWhere (signal.left, 0.5f), c.fadeSamples, 1);
    }
}

TEST (DspEngine, AChangeDuringAFadeStartsTheMomentTheFadeEnds)
{
    DspEngine engine;
    settle (engine, ParameterSnapshot {});

    // Stereo -> Side, then 5 ms later Side -> Left, in 32-sample host blocks at 44.1 kHz.
    // With left 1 and right 0 the right output goes 0 (Stereo), 0.5 (Side), 1 (Left).
    auto signal = makeConstant (2048, 1.0f, 0.0f);
    // 224 samples is seven 32-sample blocks, just over 5 ms, so the Left request arrives while the
    // Side fade is still running.
    processInBlocks (engine, signal, 0, 224, listening (ListenMode::side), 32);
    processInBlocks (engine, signal, 224, 2048, listening (ListenMode::left), 32);

    // The Side fade ends near sample 530; the Left fade starts only then and so ends near 2 x 530
    // = 1060.
    const int firstFadeEnd = firstIndexWhere (signal.right, 0.5f);
    EXPECT_NEAR (firstFadeEnd, 530, 1);
    EXPECT_NEAR (firstIndexWhere (signal.right, 1.0f), 2 * 530, 2);

    // Staying below 0.5 shows that none of the Left path leaked in before the Side fade had
    // finished.
    for (int i = 0; i < firstFadeEnd; ++i)
        ASSERT_LT (signal.right[static_cast<size_t> (i)], 0.5f) << "Left heard before the first fade ended, sample " << i;
}

TEST (DspEngine, OfflineBlocksSwitchMonitoringAtOnce)
{
    DspEngine engine;
    settle (engine, ParameterSnapshot {});

    auto signal = makeConstant (8, 1.0f, 0.0f);
    // The fourth argument marks the block as offline.
    engine.setParameters (listening (ListenMode::side, false, false, true));
    process (engine, signal);
    // Side of (1, 0) is (1 - 0) / 2 = 0.5 on both channels, already on the first sample, with no
    // fade.
    EXPECT_EQ (signal.left[0], 0.5f);
    EXPECT_EQ (signal.right[0], 0.5f);

    // Also in the middle of a realtime fade.
    engine.setParameters (listening (ListenMode::left));
    signal = makeConstant (8, 1.0f, 0.0f);
    process (engine, signal);
    engine.setParameters (listening (ListenMode::right, false, false, true));
    signal = makeConstant (8, 1.0f, 0.0f);
    process (engine, signal);
    // Right plays the right input, 0, on both channels from the first sample on, so the offline
    // block cuts the running fade short.
    EXPECT_EQ (signal.left[0], 0.0f);
    EXPECT_EQ (signal.right[7], 0.0f);
}

TEST (DspEngine, MonitorModesMapLeftAndRight)
{
    // Input left 0.5, right 0.25.
    struct Case { int listen; bool swap; bool flip; float left; float right; };
    // From input (0.5, 0.25): listen 1 plays the mean, 0.375, and listen 3 half the difference,
    // 0.125; swap exchanges the inputs and flip then negates the new right one, so flip turns Mono
    // into 0.125 and Side into 0.375, and swap with flip in Stereo gives (0.25, -0.5); 9 acts as 5
    // and -3 as 0.
    const Case cases[] = {
        { 0, false, false, 0.5f, 0.25f },    { 0, true, false, 0.25f, 0.5f },
        { 0, false, true, 0.5f, -0.25f },    { 0, true, true, 0.25f, -0.5f },
        { 1, false, false, 0.375f, 0.375f }, { 1, true, false, 0.375f, 0.375f },
        { 1, false, true, 0.125f, 0.125f },  // flip with Mono plays the side
        { 2, false, false, 0.375f, 0.375f }, { 2, false, true, 0.125f, 0.125f },
        { 3, false, false, 0.125f, 0.125f }, { 3, true, false, -0.125f, -0.125f },
        { 3, false, true, 0.375f, 0.375f },
        { 4, false, false, 0.5f, 0.5f },     { 4, true, false, 0.25f, 0.25f },  // swap with Left plays the right input
        { 4, false, true, 0.5f, 0.5f },
        { 5, false, false, 0.25f, 0.25f },   { 5, true, false, 0.5f, 0.5f },
        { 5, false, true, -0.25f, -0.25f },  { 5, true, true, -0.5f, -0.5f },
        { 9, false, false, 0.25f, 0.25f },   { -3, false, false, 0.5f, 0.25f },  // out of range: limited
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("listen " + juce::String (c.listen) + (c.swap ? " swap" : "") + (c.flip ? " flip" : ""));
        DspEngine engine;
        ParameterSnapshot s;
        s.listen = c.listen;
        s.swap = c.swap;
        s.flip = c.flip;
        // Settled, so each mode is checked without a crossfade in the way.
        settle (engine, s);

        auto signal = makeConstant (4, 0.5f, 0.25f);
        process (engine, signal);
        EXPECT_EQ (signal.left[3], c.left);
        EXPECT_EQ (signal.right[3], c.right);
    }
}

TEST (DspEngine, UnusableSamplesAreProcessedAsSilence)
{
    // Each case puts the value into one sample per channel, at different positions; a replaced
    // value must give exactly the output of the same noise with zeros there.
    struct Case { float value; bool replaced; };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), true },
        { std::numeric_limits<float>::infinity(), true },
        { -std::numeric_limits<float>::infinity(), true },
        { 1.0e31f, true },
        { -1.0e31f, true },
        { 1.0e30f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value));
        // Filter, widening and gain all active, so the bad value passes through every stage.
        const auto snapshot = fix (100.0f, 1.5f, -3.0f);

        DspEngine engine;
        settle (engine, snapshot);
        auto signal = makeNoise (2048, 7);
        signal.left[10] = c.value;
        signal.right[20] = c.value;
        process (engine, signal);

        DspEngine reference;
        settle (reference, snapshot);
        auto silenced = makeNoise (2048, 7);
        silenced.left[10] = 0.0f;
        silenced.right[20] = 0.0f;
        process (reference, silenced);

        for (size_t i = 0; i < signal.left.size(); ++i)
        {
            // Every output sample must be finite, including around a kept 1e30 after widening by
            // 1.5 and a -3 dB gain.
            ASSERT_TRUE (std::isfinite (signal.left[i]) && std::isfinite (signal.right[i])) << "sample " << i;
        }

        // For 1e30 the outputs must differ from the zeroed reference, which shows the value was
        // kept rather than silenced.
        EXPECT_EQ (signal.left == silenced.left && signal.right == silenced.right, c.replaced);
    }
}
