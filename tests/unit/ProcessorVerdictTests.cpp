/*
 * Plays generated stereo noise through processBlock and calls timerCallback at the tick rate, then
 * reads the meters, lamp filter and pending verdict value that the ticks update. Each test builds
 * a fresh processor, calls prepareToPlay, shapes the channels and plays them through
 * playWithTicks. The exception is the first test, which checks what construction alone leaves.
 * Because the output is written back into the signal, a kept copy of the input can be compared
 * with it afterwards.
 */
#include "processor/TessalineProcessor.h"
#include "processor/VerdictGrades.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The product is a double and the cast truncates it; at 48 kHz a 16 ms tick gives 48000 * 16 /
// 1000 = 768 samples.
constexpr int samplesPerTick = static_cast<int> (sampleRate * TessalineProcessor::tickIntervalMs / 1000);

// Plays the signal through processBlock and runs the tick every 16 ms of audio, as the message
// thread would while the host plays in real time. The output replaces the signal, block by block.
void playWithTicks (TessalineProcessor& processor, StereoSignal& signal)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int untilTick = samplesPerTick;

    // Only whole blocks are played: 2 s at 48 kHz is 96000 samples, which is 187 full blocks, so
    // the last 256 samples stay unplayed and unchanged.
    for (int start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        buffer.copyFrom (0, 0, signal.left.data() + start, blockSize);
        buffer.copyFrom (1, 0, signal.right.data() + start, blockSize);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), blockSize, signal.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), blockSize, signal.right.data() + start);

        // Counts down by one block and then fires as many ticks as the overshoot covers, so tick
        // timing stays exact across block borders. With 768 and 512, ticks fire after blocks 2, 3,
        // 5, 6 and so on, two for every three blocks.
        for (untilTick -= blockSize; untilTick <= 0; untilTick += samplesPerTick)
            processor.timerCallback();
    }
}
} // namespace

TEST (ProcessorVerdict, WaitsFromConstructionAndPublishesCheck)
{
    TessalineProcessor processor;

    // Nothing is prepared or played here, so these values are what the constructor alone sets up,
    // including one tick already counted without frames.
    EXPECT_EQ (processor.meters.verdict.kind, VerdictKind::waiting);
    EXPECT_EQ (processor.meters.lampFilter.lamp, Lamp::check);
    EXPECT_EQ (processor.meters.framelessTicks, 1);
    EXPECT_EQ (processor.pendingVerdictValue.load(), 0.5f);
}

TEST (ProcessorVerdict, TwoSecondsOfAudioSettleTheLamp)
{
    constexpr float peakAtMinus20dBFS = 0.1f;
    const int length = static_cast<int> (2.0 * sampleRate);

    struct Case
    {
        const char* name;
        float rightSign;
        float expectedValue;
    };

    const Case cases[] = {
        { "identical channels", 1.0f, 1.0f },
        { "anti-phase", -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TessalineProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        // Only the noise's left channel survives, because the loop below derives the right channel
        // from it as an exact copy or its inverse.
        auto signal = makeNoise (length, 21, peakAtMinus20dBFS);
        for (size_t i = 0; i < signal.left.size(); ++i)
            signal.right[i] = c.rightSign * signal.left[i];

        playWithTicks (processor, signal);

        EXPECT_TRUE (processor.meters.latest.hasSignal);
        EXPECT_GT (processor.meters.framesThisTick, 0);
        EXPECT_EQ (processor.pendingVerdictValue.load(), c.expectedValue);
        EXPECT_EQ (lampToValue (processor.meters.lampFilter.lamp), c.expectedValue);
    }
}

TEST (ProcessorVerdict, OneAbsurdSampleLeavesTheReadingsWithinThreeSeconds)
{
    // A mono-safe mix: the right channel mostly follows the left.
    constexpr float amplitude = 0.1f;
    const int settle = static_cast<int> (4.0 * sampleRate);
    const int recover = static_cast<int> (3.0 * sampleRate);
    // 512 / 3 is 170 in integer division, so the spike sits 170 samples into the first block after
    // the settling part, inside that block rather than on its edge.
    const int spikeAt = settle + blockSize / 3;

    auto mix = makeNoise (settle + recover, 33, amplitude);
    // The right channel is 0.8 of the left plus 0.2 of independent noise, which is strongly
    // correlated; this is why the lamp must reach safe before the spike.
    for (size_t i = 0; i < mix.left.size(); ++i)
        mix.right[i] = 0.8f * mix.left[i] + 0.2f * mix.right[i];

    for (const float absurd : { 1.0e30f, -1.0e30f, 1.0e6f })
    {
        SCOPED_TRACE (absurd);
        TessalineProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        auto signal = mix;
        signal.left.resize (static_cast<size_t> (settle));
        signal.right.resize (static_cast<size_t> (settle));
        playWithTicks (processor, signal);

        const auto kindBefore = processor.meters.verdict.kind;
        const auto lampBefore = processor.meters.lampFilter.lamp;
        const auto corrBefore = processor.meters.smoothed.corrFull;
        ASSERT_EQ (lampBefore, Lamp::safe);

        signal = mix;
        signal.left.erase (signal.left.begin(), signal.left.begin() + settle);
        signal.right.erase (signal.right.begin(), signal.right.begin() + settle);
        signal.left[static_cast<size_t> (spikeAt - settle)] = absurd;
        const auto input = signal;
        playWithTicks (processor, signal);

        EXPECT_EQ (processor.meters.verdict.kind, kindBefore);
        EXPECT_EQ (processor.meters.lampFilter.lamp, lampBefore);
        EXPECT_NEAR (processor.meters.smoothed.corrFull, corrBefore, 0.02f);
        EXPECT_NEAR (processor.meters.latest.corrFull, corrBefore, 0.02f);

        // The analysis limit does not reach the output: the neutral Fix passes the sample as it is.
        EXPECT_EQ (std::memcmp (signal.left.data(), input.left.data(), input.left.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (signal.right.data(), input.right.data(), input.right.size() * sizeof (float)), 0);
    }
}

TEST (ProcessorVerdict, RatesThatAreNotFiniteStillGiveAVerdict)
{
    const int length = static_cast<int> (2.0 * sampleRate);

    // Non-finite rates reach only prepareToPlay. The test still ticks every samplesPerTick samples
    // derived from 48 kHz, and identical channels must still end at safe.
    for (const double rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        TessalineProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        auto signal = makeNoise (length, 22, 0.1f);
        signal.right = signal.left;
        playWithTicks (processor, signal);

        EXPECT_EQ (processor.meters.lampFilter.lamp, Lamp::safe);
    }
}
