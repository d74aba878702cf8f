#include "HostTestSupport.h"
#include "host/vst3host/RawProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays a 440 Hz tone at -20 dBFS for a number of seconds, block by block on the wall clock, as a
// host plays in real time: the plug-in's tick and meter thread count real milliseconds. Between
// blocks the host's own message loop runs, as a host's UI thread does. rightGain 1 is mono, -1 is
// the right channel upside down.
void play (RawProcessor& processor, float rightGain, double seconds, double& phase)
{
    constexpr double toneHz = 440.0;
    const auto level = juce::Decibels::decibelsToGain (-20.0f);
    const auto numBlocks = (int) std::ceil (seconds * testSampleRate / testBlockSize);
    const auto blockMs = 1000.0 * testBlockSize / testSampleRate;

    juce::AudioBuffer<float> block (2, testBlockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < testBlockSize; ++i)
        {
            const auto sample = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * toneHz / testSampleRate;
            block.setSample (0, i, sample);
            block.setSample (1, i, rightGain * sample);
        }

        ASSERT_TRUE (processor.processBlock (block));

        const auto due = started + (b + 1) * blockMs;

        while (juce::Time::getMillisecondCounterHiRes() < due)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
}

// Plays on until the controller shows the expected value or the grace time is over. The verdict
// normally settles well inside the first two seconds; the grace only absorbs a loaded machine
// delaying the plug-in's ticks, so the check stays about the value, not the scheduler.
double playUntil (RawProcessor& processor, ControllerProbe& controller, Steinberg::Vst::ParamID id,
                  float rightGain, double expected, double& phase)
{
    constexpr double graceSeconds = 3.0;
    constexpr double stepSeconds = 0.1;

    for (double waited = 0.0; waited < graceSeconds; waited += stepSeconds)
    {
        if (controller.getNormalisedValue (id) == expected)
            break;

        play (processor, rightGain, stepSeconds, phase);
    }

    return controller.getNormalisedValue (id);
}
} // namespace

TEST (VerdictMeter, ReachesTheHostAsAnOutputParameterChange)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();
    const auto verdictId = HostedPlugin::vstIdForParameterId ("verdict");

    RawProcessor processor (controller);
    ASSERT_TRUE (startProcessing (processor));

    EXPECT_EQ (controller.getNormalisedValue (verdictId), 0.5);

    // Two seconds leave room for the presence to build up, the verdict's debounce and the meter
    // thread's period. The plug-in's tick runs on the message thread of the plug-in's own JUCE,
    // which serves itself while no editor has attached it to a host's run loop.
    constexpr double playSeconds = 2.0;
    double phase = 0.0;

    play (processor, 1.0f, playSeconds, phase);
    EXPECT_EQ (playUntil (processor, controller, verdictId, 1.0f, 1.0, phase), 1.0) << "identical channels read safe";
    EXPECT_EQ (controller.getText (verdictId, controller.getNormalisedValue (verdictId)), "Safe");

    play (processor, -1.0f, playSeconds, phase);
    EXPECT_EQ (playUntil (processor, controller, verdictId, -1.0f, 0.0, phase), 0.0) << "channels in anti-phase read not safe";
    EXPECT_EQ (controller.getText (verdictId, controller.getNormalisedValue (verdictId)), "Not safe");

    processor.stop();
}
