/*
 * Tests for TessalineProcessor's parameters as a host sees them: their order, IDs, names,
 * defaults, categories and mappings from 0..1 and from text. They also check that non-finite or
 * out-of-range values are kept out. getParameterSnapshot rounds and limits raw atomics, a
 * non-finite value set by the host resets the parameter to its default and is reported once on the
 * next timer tick, and typed texts yield only finite values. Two tables drive most of the checks,
 * and index 8, the verdict meter, is skipped wherever input is tested.
 */
#include "processor/TessalineProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace
{
struct ParameterCase
{
    int index;
    const char* id;
    const char* name;
    // The verdict parameter has hint 2 and all the others hint 1.
    int versionHint;
    float defaultValue;   // real value
    const char* defaultText;
};

// The host-facing list, in host order.
const ParameterCase parameterCases[] = {
    { 0, "listen", "Listen", 1, 0.0f, "Stereo" },
    { 1, "swap", "Swap L/R", 1, 0.0f, "Off" },
    { 2, "flip", "Flip Right Polarity", 1, 0.0f, "Off" },
    { 3, "monoBass", "Mono Bass", 1, 0.0f, "Off" },
    { 4, "width", "Width", 1, 1.0f, "100 %" },
    { 5, "output", "Output", 1, 0.0f, "0.0 dB" },
    { 6, "lowSplit", "Low Band Split", 1, 150.0f, "150 Hz" },
    { 7, "highSplit", "High Band Split", 1, 2500.0f, "2.5 kHz" },
    { 8, "verdict", "Mono", 2, 0.5f, "Check" },
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct SnapshotCase
{
    const char* id;
    float raw;
    // Reads one snapshot member as a float, so one table can cover the enum, bool and float
    // fields.
    std::function<float (const ParameterSnapshot&)> field;
    float expected;
};

float listenOf (const ParameterSnapshot& s)     { return static_cast<float> (s.listen); }
float swapOf (const ParameterSnapshot& s)       { return s.swap ? 1.0f : 0.0f; }
float flipOf (const ParameterSnapshot& s)       { return s.flip ? 1.0f : 0.0f; }
float monoBassOf (const ParameterSnapshot& s)   { return s.monoBassHz; }
float widthOf (const ParameterSnapshot& s)      { return s.width; }
float outputOf (const ParameterSnapshot& s)     { return s.outputDb; }
float lowSplitOf (const ParameterSnapshot& s)   { return s.lowSplitHz; }
float highSplitOf (const ParameterSnapshot& s)  { return s.highSplitHz; }

// Raw values as a host or a damaged state could leave them in the parameters' atomics.
const SnapshotCase snapshotCases[] = {
    { "listen", 2.5f, listenOf, 2.0f },   // ties to even
    { "listen", 3.5f, listenOf, 4.0f },
    { "listen", -1.0f, listenOf, 0.0f },
    { "listen", 7.0f, listenOf, 5.0f },
    { "listen", 1.0e30f, listenOf, 5.0f },
    { "listen", nan, listenOf, 0.0f },
    { "swap", 0.5f, swapOf, 0.0f },
    { "swap", 0.51f, swapOf, 1.0f },
    { "swap", nan, swapOf, 0.0f },
    { "flip", 1.0f, flipOf, 1.0f },
    { "flip", inf, flipOf, 0.0f },
    { "monoBass", 250.0f, monoBassOf, 250.0f },
    { "monoBass", nan, monoBassOf, 0.0f },
    { "width", 1.7f, widthOf, 1.7f },
    { "width", nan, widthOf, 1.0f },
    { "width", inf, widthOf, 1.0f },
    { "output", -inf, outputOf, 0.0f },
    { "output", -6.5f, outputOf, -6.5f },
    { "lowSplit", inf, lowSplitOf, 150.0f },
    { "highSplit", nan, highSplitOf, 2500.0f },
};
} // namespace

TEST (Parameters, HostSeesTheLayoutThenTheVerdictMeter)
{
    TessalineProcessor processor;
    const auto& all = processor.getParameters();
    // Eight controls and then the verdict meter, which has to be last at index 8.
    ASSERT_EQ (all.size(), 9);

    for (const auto& c : parameterCases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[c.index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), c.index);
        EXPECT_EQ (parameter->getParameterID(), juce::String (c.id));
        EXPECT_EQ (parameter->getVersionHint(), c.versionHint);
        EXPECT_EQ (parameter->getName (100), juce::String (c.name));
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.defaultText));

        // Only the verdict is a non-automatable output meter; every other parameter is a generic
        // one.
        const bool isMeter = c.index == 8;
        EXPECT_EQ (parameter->isAutomatable(), ! isMeter);
        EXPECT_EQ (parameter->getCategory(), isMeter ? juce::AudioProcessorParameter::outputMeter
                                                     : juce::AudioProcessorParameter::genericParameter);
    }

    EXPECT_EQ (processor.verdictParameter, all[8]);
    // The verdict lives outside the value tree, so it is left out of the saved state.
    EXPECT_EQ (processor.parameters.getParameter (ParamIDs::verdict), nullptr); // not in the saved state
}

TEST (Parameters, RangesMapAsTheControlsExpect)
{
    TessalineProcessor processor;
    auto* highSplit = processor.parameters.getParameter (ParamIDs::highSplit);
    // The high split's range is skewed so that the middle of 0..1 lands on its 2.5 kHz default.
    EXPECT_NEAR (highSplit->convertFrom0to1 (0.5f), 2500.0f, 0.5f);
    EXPECT_EQ (highSplit->getText (0.5f, 0), "2.5 kHz");

    // A typed text goes through our inverse and JUCE's range: 3k, 0 Hz limited to 60, 0.1 dB steps.
    EXPECT_FLOAT_EQ (highSplit->convertFrom0to1 (highSplit->getValueForText ("3k")), 3000.0f);
    // "0" is below the low split's range and is limited to its 60 Hz minimum.
    auto* lowSplit = processor.parameters.getParameter (ParamIDs::lowSplit);
    EXPECT_FLOAT_EQ (lowSplit->convertFrom0to1 (lowSplit->getValueForText ("0")), 60.0f);
    auto* output = processor.parameters.getParameter (ParamIDs::output);
    // The output moves in 0.1 dB steps, so -3.54 snaps to -3.5.
    EXPECT_NEAR (output->convertFrom0to1 (output->getValueForText ("-3.54 dB")), -3.5f, 1.0e-4f);
}

TEST (Parameters, SnapshotRoundsLimitsAndReplacesNonFiniteValuesByDefaults)
{
    for (const auto& c : snapshotCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " raw " + juce::String (c.raw));
        // A fresh processor for each case keeps the other parameters at their defaults.
        TessalineProcessor processor;
        processor.parameters.getRawParameterValue (c.id)->store (c.raw);

        const auto snapshot = processor.getParameterSnapshot();
        EXPECT_FLOAT_EQ (c.field (snapshot), c.expected);
        EXPECT_FALSE (snapshot.offline);
    }
}

TEST (Parameters, ValuesFromTheHostThatAreNotFiniteLeaveTheDefault)
{
    // Records what the processor tells its host (JUCE's plug-in client listens the same way).
    struct HostListener final : juce::AudioProcessorListener
    {
        // Records each index and normalised value that the processor reports to its listeners.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            told.push_back ({ index, value });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<std::pair<int, float>> told;
    };

    for (const auto& c : parameterCases)
    {
        if (c.index == 8)
            continue;   // the verdict meter is the plug-in's output, never the host's input

        for (const float value : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
        {
            SCOPED_TRACE (juce::String (c.id) + " set to " + juce::String (value));
            TessalineProcessor processor;
            auto* parameter = processor.getParameters()[c.index];

            // Somewhere else first, so that the default is a change.
            parameter->setValueNotifyingHost (0.75f);
            // The listener is added only after the move to 0.75, so it records only what follows.
            HostListener host;
            processor.addListener (&host);

            parameter->setValueNotifyingHost (value);

            // The non-finite value is refused: the normalised value, the text and the raw atomic
            // all show the default.
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue());
            EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.defaultText));
            EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.defaultValue);

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
            ASSERT_NE (xml, nullptr);
            EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan")) << xml->toString();
            EXPECT_FALSE (xml->toString().containsIgnoreCase ("inf")) << xml->toString();

            // The next tick tells the host the value that took the NaN's place, once.
            host.told.clear();
            // Two ticks, so a report repeated on every tick would give a count of 2 instead of 1.
            processor.timerCallback();
            processor.timerCallback();
            processor.removeListener (&host);

            const auto toldDefault = std::count_if (host.told.begin(), host.told.end(), [&] (const auto& t)
            {
                return t.first == c.index && t.second == parameter->getDefaultValue();
            });
            EXPECT_EQ (toldDefault, 1);

            // Finite values are taken again.
            parameter->setValueNotifyingHost (1.0f);
            // After a refusal, finite values are still taken.
            EXPECT_EQ (parameter->getValue(), 1.0f);
        }
    }
}

TEST (Parameters, TypedTextsGiveOnlyFiniteValues)
{
    TessalineProcessor processor;

    for (const auto& c : parameterCases)
    {
        if (c.index == 8)
            continue;   // the verdict reads grade names only

        auto* parameter = processor.getParameters()[c.index];
        SCOPED_TRACE (c.id);

        // A text that reads as NaN has no value: the default stands in, as for a NaN from the host.
        for (const auto* text : { "nan", "NaN", "-nan", "nan Hz" })
            EXPECT_EQ (parameter->getValueForText (text), parameter->getDefaultValue()) << text;

        // Infinite texts are not replaced by the default, but they must land inside 0..1.
        for (const auto* text : { "inf", "-inf", "1e999" })
        {
            const auto value = parameter->getValueForText (text);
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << text << " reads as " << value;
        }
    }
}
