#include "processor/TessalineProcessor.h"
#include "processor/VerdictGrades.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerTick = static_cast<int> (sampleRate * TessalineProcessor::tickIntervalMs / 1000);

// Plays the signal through processBlock and runs the tick every 16 ms of audio, as the message
// thread would while the host plays in real time.
void playWithTicks (TessalineProcessor& processor, const StereoSignal& signal)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int untilTick = samplesPerTick;

    for (int start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        buffer.copyFrom (0, 0, signal.left.data() + start, blockSize);
        buffer.copyFrom (1, 0, signal.right.data() + start, blockSize);
        processor.processBlock (buffer, midi);

        for (untilTick -= blockSize; untilTick <= 0; untilTick += samplesPerTick)
            processor.timerCallback();
    }
}
} // namespace

TEST (ProcessorVerdict, WaitsFromConstructionAndPublishesCheck)
{
    TessalineProcessor processor;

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
