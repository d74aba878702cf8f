#include "HostTestSupport.h"
#include "host/vst3host/RawProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays a tone in real time (the plug-in's timer and meter thread run on the wall clock) until
// the controller's "verdict" value reaches the expected one or the time is up. rightGain 1 is
// mono, -1 is the right channel upside down.
double playUntilVerdict (RawProcessor& processor, ControllerProbe& controller, float rightGain, double expected,
                         double& phase)
{
    constexpr double toneHz = 440.0;
    constexpr float level = 0.3f;
    constexpr int maxMs = 8000;
    const auto verdictId = HostedPlugin::vstIdForParameterId ("verdict");
    const auto blockMs = 1000.0 * testBlockSize / testSampleRate;

    juce::AudioBuffer<float> block (2, testBlockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - started < maxMs)
    {
        for (int i = 0; i < testBlockSize; ++i)
        {
            const auto sample = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * toneHz / testSampleRate;
            block.setSample (0, i, sample);
            block.setSample (1, i, rightGain * sample);
        }

        processor.processBlock (block);

        if (controller.getNormalisedValue (verdictId) == expected)
            break;

        juce::Thread::sleep ((int) blockMs);
    }

    return controller.getNormalisedValue (verdictId);
}
} // namespace

TEST (VerdictMeter, ReachesTheHostAsAnOutputParameterChange)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();
    const auto verdictId = HostedPlugin::vstIdForParameterId ("verdict");

    RawProcessor processor (controller);
    RawProcessor::Setup setup;
    setup.sampleRate = testSampleRate;
    setup.maxBlockSize = testBlockSize;
    juce::String error;
    ASSERT_TRUE (processor.start (setup, error)) << error;

    EXPECT_EQ (controller.getNormalisedValue (verdictId), 0.5);

    double phase = 0.0;
    EXPECT_EQ (playUntilVerdict (processor, controller, 1.0f, 1.0, phase), 1.0) << "a mono tone reads safe";
    EXPECT_EQ (controller.getText (verdictId, controller.getNormalisedValue (verdictId)), "Safe");

    EXPECT_EQ (playUntilVerdict (processor, controller, -1.0f, 0.0, phase), 0.0) << "an upside-down side reads not safe";
    EXPECT_EQ (controller.getText (verdictId, controller.getNormalisedValue (verdictId)), "Not safe");

    processor.stop();
}
