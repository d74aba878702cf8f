#include "HostTestSupport.h"
#include "host/vst3host/RawProcessor.h"
#include "host/vst3host/ScriptedStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// A host that breaks the VST3 rules in ways the plug-in cannot process: each such call is refused
// with kInvalidArgument before anything is touched, or read as the rules mean it, and the plug-in
// goes on to process exactly as for a host that keeps the rules. Memory faults show under the
// sanitizer build.

namespace
{
using namespace Steinberg;

// The host announces blocks of 512 and sends 8192 samples at a time: the module splits them.
constexpr int sentBlockSize = 8192;
constexpr int announcedBlockSize = 512;

// Fills the host's output buffers before a refused call: they must come back as they were.
constexpr float untouchedSample = 7.0f;

constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<double>::infinity();

using Misuse = std::function<void (RawProcessor&)>;

// The test signal through a raw host that starts, stops, does the misuse, resumes without a new
// set-up and then processes everything; empty when a step failed.
juce::AudioBuffer<float> renderAfter (const Misuse& misuse)
{
    auto plugin = loadBundle();

    if (plugin == nullptr)
        return {};

    RawProcessor processor (plugin->getController());
    auto setup = testSetup();
    setup.maxBlockSize = sentBlockSize;
    setup.announcedBlockSize = announcedBlockSize;

    if (const auto started = startProcessing (processor, setup); ! started)
    {
        ADD_FAILURE() << started.message();
        return {};
    }

    processor.stop();
    misuse (processor);

    if (juce::String error; ! processor.resume (error))
    {
        ADD_FAILURE() << error;
        return {};
    }

    auto output = processor.processAll (makeTestSignal (2));
    processor.stop();
    return output;
}

const juce::AudioBuffer<float>& wellBehavedRender()
{
    static const auto output = renderAfter ([] (RawProcessor&) {});
    return output;
}

Vst::ProcessSetup goodSetup()
{
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = announcedBlockSize;
    setup.sampleRate = testSampleRate;
    return setup;
}
} // namespace

TEST (HostMisuse, SetupsThatCannotBeProcessedAreRefusedAndChangeNothing)
{
    ASSERT_GT (wellBehavedRender().getNumSamples(), 0);

    const struct
    {
        const char* name;
        std::function<void (Vst::ProcessSetup&)> spoil;
        tresult expected;
    } cases[] = {
        { "no samples per block", [] (auto& s) { s.maxSamplesPerBlock = 0; }, kInvalidArgument },
        { "negative samples per block", [] (auto& s) { s.maxSamplesPerBlock = -1; }, kInvalidArgument },
        { "sample rate zero", [] (auto& s) { s.sampleRate = 0.0; }, kInvalidArgument },
        { "negative sample rate", [] (auto& s) { s.sampleRate = -testSampleRate; }, kInvalidArgument },
        { "sample rate NaN", [] (auto& s) { s.sampleRate = notANumber; }, kInvalidArgument },
        { "infinite sample rate", [] (auto& s) { s.sampleRate = infinity; }, kInvalidArgument },
        // JUCE's client refuses a sample size it does not know itself, with kResultFalse.
        { "unknown sample size", [] (auto& s) { s.symbolicSampleSize = 7; }, kResultFalse },
        // Buffers for this many samples cannot be had; blocks this large could not be sent either.
        // Taken, with room made for blocks of a size that can be.
        { "more samples per block than memory holds", [] (auto& s) { s.maxSamplesPerBlock = std::numeric_limits<int32>::max(); },
          kResultOk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto output = renderAfter ([&c] (RawProcessor& processor)
        {
            auto setup = goodSetup();
            c.spoil (setup);
            EXPECT_EQ (processor.getAudioProcessor().setupProcessing (setup), c.expected);
        });

        EXPECT_EQ (maxAbsDifference (output, wellBehavedRender()), 0.0f);
    }
}

TEST (HostMisuse, BlocksThatCannotBeProcessedAreRefusedUntouched)
{
    ASSERT_GT (wellBehavedRender().getNumSamples(), 0);

    const struct
    {
        const char* name;
        std::function<void (Vst::ProcessData&)> spoil;
    } cases[] = {
        { "negative sample count", [] (auto& d) { d.numSamples = -5; } },
        { "negative input bus count", [] (auto& d) { d.numInputs = -1; } },
        { "negative output bus count", [] (auto& d) { d.numOutputs = -1; } },
        { "input buses counted but missing", [] (auto& d) { d.inputs = nullptr; } },
        { "output buses counted but missing", [] (auto& d) { d.outputs = nullptr; } },
        { "negative input channel count", [] (auto& d) { d.inputs[0].numChannels = -2; } },
        { "negative output channel count", [] (auto& d) { d.outputs[0].numChannels = -1; } },
    };

    // Every refused block also carries a parameter change, which must not be applied.
    const auto outputId = HostedPlugin::vstIdForParameterId ("output");
    constexpr double loudOutput = 0.9;

    const auto output = renderAfter ([&] (RawProcessor& processor)
    {
        juce::String error;
        ASSERT_TRUE (processor.resume (error)) << error;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);

            juce::AudioBuffer<float> input (2, sentBlockSize), hostOutput (2, sentBlockSize);
            input.clear();
            juce::FloatVectorOperations::fill (hostOutput.getWritePointer (0), untouchedSample, sentBlockSize);
            juce::FloatVectorOperations::fill (hostOutput.getWritePointer (1), untouchedSample, sentBlockSize);

            Vst::AudioBusBuffers inputBus {}, outputBus {};
            inputBus.numChannels = 2;
            inputBus.channelBuffers32 = const_cast<float**> (input.getArrayOfWritePointers());
            outputBus.numChannels = 2;
            outputBus.channelBuffers32 = const_cast<float**> (hostOutput.getArrayOfWritePointers());

            ParameterChangeList changes;
            changes.addChange (outputId, 0, loudOutput);

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = sentBlockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            data.inputParameterChanges = &changes;
            c.spoil (data);

            EXPECT_EQ (processor.getAudioProcessor().process (data), kInvalidArgument);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (hostOutput.getReadPointer (ch), sentBlockSize),
                           juce::Range<float> (untouchedSample, untouchedSample));
        }

        processor.stop();
    });

    EXPECT_EQ (maxAbsDifference (output, wellBehavedRender()), 0.0f);
}

TEST (HostMisuse, BlocksLabelledWithAnotherSampleSizeAreReadAtTheAnnouncedOne)
{
    // JUCE's client reads every block at the sample size of the set-up, whatever the block says;
    // the split of an oversized block must step through the host's buffers the same way.
    ASSERT_GT (wellBehavedRender().getNumSamples(), 0);

    const auto output = renderAfter ([] (RawProcessor& processor)
    {
        processor.setBlockAdjuster ([] (Vst::ProcessData& data) { data.symbolicSampleSize = Vst::kSample64; });
    });

    EXPECT_EQ (maxAbsDifference (output, wellBehavedRender()), 0.0f);
}

TEST (HostMisuse, StateStreamsThatMisreportTheirCountsCannotMisleadTheReader)
{
    // A saved state away from every default, JUCE's bypass included (JUCE keeps that one in a
    // section of its own at the end, found only when the state's length is read right).
    auto source = loadBundle();
    ASSERT_NE (source, nullptr);
    auto& sourceController = source->getController();
    const auto bypass = findBypassParameter (sourceController);
    ASSERT_TRUE (bypass.has_value());
    std::vector<std::pair<Vst::ParamID, double>> changes { { *bypass, 1.0 } };

    for (const auto* id : { "listen", "width", "output", "highSplit" })
        changes.emplace_back (HostedPlugin::vstIdForParameterId (id), 0.8);

    ASSERT_TRUE (applyParameterValues (sourceController, changes));

    const auto saved = sourceController.saveComponentState();
    ASSERT_TRUE (saved.has_value());

    // A read that claims more bytes than it was asked for, or a negative count, tells nothing of
    // what arrived: the state is refused whole, whether or not the stream tells its size.
    const struct
    {
        const char* name;
        bool offersSize;
        ScriptedStream::Count count;
    } cases[] = {
        { "sized stream, overstated counts", true, ScriptedStream::Count::overstated },
        { "unsized stream, overstated counts", false, ScriptedStream::Count::overstated },
        { "sized stream, negative counts", true, ScriptedStream::Count::negative },
        { "unsized stream, negative counts", false, ScriptedStream::Count::negative },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = loadBundle();
        ASSERT_NE (target, nullptr);
        auto& controller = target->getController();
        const auto fresh = controller.saveComponentState();
        ASSERT_TRUE (fresh.has_value());

        ScriptedStream::Behaviour behaviour;
        behaviour.offersSize = c.offersSize;
        behaviour.count = c.count;

        const auto componentStream = owned (new ScriptedStream (*saved, behaviour));
        EXPECT_EQ (controller.getComponent().setState (componentStream), kResultFalse);

        // JUCE's controller takes its values from the component, not from this stream.
        const auto controllerStream = owned (new ScriptedStream (*saved, behaviour));
        controller.getEditController().setComponentState (controllerStream);

        EXPECT_EQ (controller.saveComponentState(), *fresh);

        for (int i = 0; i < controller.getNumParameters(); ++i)
        {
            const auto value = controller.getNormalisedValue (controller.getParameter (i)->id);
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << value;
        }
    }
}
