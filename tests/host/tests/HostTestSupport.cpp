/*
 * Shared helpers for the host tests, with three ways to process audio and a way to compare their
 * results. renderInProcess runs a separate helper process, renderHosted goes through a loaded
 * HostedPlugin, and renderRaw drives a RawProcessor with its own set-up. Each render loads its own
 * instance of the bundle and returns an empty buffer after recording a failure. Tests then compare
 * results sample by sample with maxAbsDifference. Both child-process helpers share runChild, which
 * bounds each run with a timeout.
 */
#include "HostTestSupport.h"

#include "host/common/SignalFile.h"
#include "host/vst3host/RawProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Two minutes for one child process to finish after its output is read; past that it is killed.
constexpr int childTimeoutMs = 120000;

// Collects the child's standard output and error, then its exit code. It returns nothing when the
// child cannot start or outlives the timeout, and in both cases exitCode is left as the caller set
// it.
std::optional<juce::String> runChild (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess child;

    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    // The output is read before waiting, so the pipe is drained while the child runs.
    auto output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (childTimeoutMs))
    {
        child.kill();
        return {};
    }

    exitCode = (int) child.getExitCode();
    return output;
}
} // namespace

juce::File getBundle()
{
    return juce::File (TESSALINE_TEST_BUNDLE);
}

std::unique_ptr<HostedPlugin> loadBundle()
{
    juce::String error;
    auto plugin = HostedPlugin::load (getBundle(), error, testSampleRate, testBlockSize);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::AudioBuffer<float> makeTestSignal (int numChannels)
{
    // 57600 / 512 = 112.5, so a 512-sample host sends 112 full blocks and a last one of 256.
    constexpr int length = 57600; // 1.2 s: 112.5 blocks, so the last block is a short one
    constexpr double lowHz = 70.0, midHz = 880.0, highHz = 6000.0;
    constexpr int noiseSeed = 1234;

    juce::AudioBuffer<float> signal (numChannels, length);
    juce::Random random (noiseSeed);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    // The noise value is drawn once per sample and added to both channels alike. The same seed
    // gives the same signal on every call.
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / testSampleRate;
        const auto noise = 0.02 * (random.nextDouble() * 2.0 - 1.0);
        const auto left = 0.35 * std::sin (twoPi * lowHz * t) + 0.2 * std::sin (twoPi * midHz * t)
                          + 0.05 * std::sin (twoPi * highHz * t) + noise;
        // The high tone enters the right channel inverted, so the two channels also differ in the
        // sign of that component.
        const auto right = 0.3 * std::sin (twoPi * lowHz * t + 1.1) + 0.25 * std::sin (twoPi * midHz * t + 2.4)
                           - 0.05 * std::sin (twoPi * highHz * t) + noise;

        signal.setSample (0, i, (float) left);

        // For a mono signal only channel 0 is written.
        if (numChannels > 1)
            signal.setSample (1, i, (float) right);
    }

    return signal;
}

juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                          bool offline)
{
    // Both signal files live in a scratch folder that is deleted when this function returns.
    ScratchFolder scratch;
    const auto in = scratch.folder.getChildFile ("in.sig");
    const auto out = scratch.folder.getChildFile ("out.sig");

    if (! writeSignalFile (in, input, testSampleRate))
        return {};

    // The helper's arguments are, in order: input file, output file, block size, an optional
    // --offline flag, then each "id=text" pair unchanged.
    juce::StringArray command { TESSALINE_INPROCESS_RENDER, in.getFullPathName(), out.getFullPathName(),
                                juce::String (testBlockSize) };

    if (offline)
        command.add ("--offline");

    command.addArray (parameters);

    // This stays -1 in the failure message when runChild returned nothing.
    int exitCode = -1;
    const auto output = runChild (command, exitCode);

    if (! output.has_value() || exitCode != 0)
    {
        ADD_FAILURE() << "in-process renderer failed (" << exitCode << "): " << output.value_or ("not started");
        return {};
    }

    auto result = readSignalFile (out);
    return result.has_value() ? result->signal : juce::AudioBuffer<float>();
}

juce::AudioBuffer<float> renderHosted (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                       bool offline)
{
    auto plugin = loadBundle();

    if (plugin == nullptr)
        return {};

    // Each entry is split at its first '='. For example, "listen=Left" becomes id "listen" and
    // text "Left". An entry with no '=' is taken whole as the id, with empty text.
    for (const auto& assignment : parameters)
        EXPECT_TRUE (plugin->setParameterFromText (assignment.upToFirstOccurrenceOf ("=", false, false),
                                                   assignment.fromFirstOccurrenceOf ("=", false, false)))
            << assignment;

    // These values match renderInProcess, whose helper is given testBlockSize, so the renders can
    // be compared sample for sample.
    HostedPlugin::RenderOptions options;
    options.sampleRate = testSampleRate;
    options.blockSize = testBlockSize;
    options.offline = offline;
    return plugin->render (input, options);
}

RawProcessor::Setup testSetup()
{
    RawProcessor::Setup setup;
    setup.sampleRate = testSampleRate;
    setup.maxBlockSize = testBlockSize;
    return setup;
}

::testing::AssertionResult startProcessing (RawProcessor& processor, const RawProcessor::Setup& setup)
{
    juce::String error;

    if (processor.start (setup, error))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << error;
}

std::optional<Steinberg::Vst::ParamID> findBypassParameter (const ControllerProbe& controller)
{
    // Stops at the first parameter that reports itself as bypass.
    for (int i = 0; i < controller.getNumParameters(); ++i)
        if (const auto parameter = controller.getParameter (i); parameter.has_value() && parameter->isBypass())
            return parameter->id;

    return {};
}

::testing::AssertionResult applyParameterValues (ControllerProbe& controller,
                                                 const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& values)
{
    // The values are queued on the processor before it starts, so they reach the component with
    // the first processed block.
    RawProcessor processor (controller);

    for (const auto& [id, value] : values)
        processor.setParameter (id, value);

    if (const auto started = startProcessing (processor); ! started)
        return started;

    // One block of stereo silence is enough to carry the queued changes; its output is discarded.
    juce::AudioBuffer<float> silence (2, testBlockSize);
    silence.clear();
    const auto processed = processor.processBlock (silence);
    processor.stop();
    return processed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the block was refused";
}

juce::AudioBuffer<float> renderRaw (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                    bool offline)
{
    auto plugin = loadBundle();

    if (plugin == nullptr)
        return {};

    auto& controller = plugin->getController();
    RawProcessor processor (controller);

    for (const auto& assignment : parameters)
    {
        const auto id = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        // The text is turned into a normalised value by the controller. When it cannot be, the
        // failure is recorded and 0.0 is sent in its place, so the render still runs.
        const auto value = controller.getValueForText (vstId, assignment.fromFirstOccurrenceOf ("=", false, false));
        EXPECT_TRUE (value.has_value()) << assignment;
        processor.setParameter (vstId, value.value_or (0.0));
    }

    auto setup = testSetup();
    setup.offline = offline;
    // The set-up takes its channel count from the input, so a mono signal is sent as one input
    // channel.
    setup.numInputChannels = input.getNumChannels();

    if (const auto started = startProcessing (processor, setup); ! started)
    {
        ADD_FAILURE() << started.message();
        return {};
    }

    auto output = processor.processAll (input);
    processor.stop();
    return output;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Infinity makes any tolerance or equality check fail when the shapes differ. Two empty
    // buffers compare as 0.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return largest;
}

ToolResult runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { TESSALINE_HOST_TOOL };
    command.addArray (arguments);

    ToolResult result;
    // If the tool cannot start or times out, the output is empty and the exit code stays -1.
    result.output = runChild (command, result.exitCode).value_or ("");
    return result;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tessaline-host-scratch", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Removes the folder with everything the test left in it.
    folder.deleteRecursively();
}

juce::File makerSettingsFile (const juce::String& fileName)
{
   #if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    // Off Windows, the base is whatever XDG_CONFIG_HOME names in this process's environment.
    const juce::File base (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
   #endif
    return base.getChildFile ("Larkhollow").getChildFile (fileName);
}
