/*
 * Renders the same test signal through each entry of hostPaths and compares the output with a
 * reference. The reference is either the in-process render or, on Windows, Linux renders read from
 * files, and each comparison uses the maximum absolute difference between samples. Each test loops
 * over every path, so a path added to the table joins every comparison. Beyond equality with the
 * engine, the tests check four things: mono input against the same signal duplicated, renders with
 * the third argument set against the fixed mix, that monitoring parameters survive such a render,
 * and output that does not depend on the block size the host announces.
 */
#include "HostTestSupport.h"
#include "host/common/SignalFile.h"
#include "host/vst3host/RawProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The bundle runs the same compiled engine as the in-process reference; anything above float
// noise is a fault in the path between host and processor.
constexpr float samePathTolerance = 1.0e-6f;

// Averages the per-channel RMS levels rather than taking one RMS over all samples. For example,
// channels at 0.2 and 0.0 give 0.1. The jmax keeps a buffer with no channels at 0 instead of
// dividing by zero.
float rms (const juce::AudioBuffer<float>& buffer)
{
    float sum = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sum += buffer.getRMSLevel (ch, 0, buffer.getNumSamples());

    return sum / (float) juce::jmax (1, buffer.getNumChannels());
}

using Renderer = juce::AudioBuffer<float> (*) (const juce::AudioBuffer<float>&, const juce::StringArray&, bool);

// Each entry pairs a label, streamed into failure messages, with a render function of the Renderer
// signature.
const struct
{
    const char* name;
    Renderer render;
} hostPaths[] = {
    { "JUCE's VST3 host", renderHosted },
    { "raw VST3 processing", renderRaw },
};
} // namespace

TEST (AudioPath, BundleOutputEqualsTheInProcessEngine)
{
    const struct
    {
        const char* name;
        int numChannels;
        juce::StringArray parameters;
    } cases[] = {
        { "defaults", 2, {} },
        { "fix stage", 2, { "monoBass=120", "width=150", "output=-3.5" } },
        { "monitoring", 2, { "listen=Side", "swap=on", "flip=on", "width=60" } },
        { "mid with no width", 2, { "listen=Mid", "width=0", "highSplit=4k" } },
        { "mono input", 1, { "monoBass=80", "output=+2" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = makeTestSignal (c.numChannels);
        const auto reference = renderInProcess (input, c.parameters);
        ASSERT_EQ (reference.getNumChannels(), 2);
        // A silent reference would let any silent path pass, so the signal must carry real level.
        ASSERT_GT (rms (reference), 0.01f);

        for (const auto& path : hostPaths)
            EXPECT_LE (maxAbsDifference (path.render (input, c.parameters, false), reference), samePathTolerance) << path.name;
    }
}

TEST (AudioPath, MonoInputSoundsLikeTwoEqualChannels)
{
    const auto mono = makeTestSignal (1);
    // Each channel is a full copy of the mono signal, so a path must give the same output for one
    // channel as for two equal ones.
    juce::AudioBuffer<float> doubled (2, mono.getNumSamples());
    doubled.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    doubled.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    const juce::StringArray parameters { "width=150", "output=-1" };

    for (const auto& path : hostPaths)
        EXPECT_LE (maxAbsDifference (path.render (mono, parameters, false), path.render (doubled, parameters, false)),
                   samePathTolerance) << path.name;
}

TEST (AudioPath, OfflineRenderIsTheFixedStereoMixWhateverIsMonitored)
{
    const auto input = makeTestSignal (2);
    const juce::StringArray fix { "monoBass=120", "width=150" };
    juce::StringArray monitoring (fix);
    monitoring.addArray (juce::StringArray { "listen=Side", "swap=on", "flip=on" });

    for (const auto& path : hostPaths)
    {
        SCOPED_TRACE (path.name);
        // The fixed mix is rendered with only the fix parameters, so it stands as the target for
        // both monitored renders below.
        const auto fixedStereo = path.render (input, fix, false);
        ASSERT_GT (rms (fixedStereo), 0.01f);

        // Monitoring must change a real-time render, or the offline comparison proves nothing.
        EXPECT_GT (maxAbsDifference (path.render (input, monitoring, false), fixedStereo), 0.01f);
        // The monitored render, with the third argument true, must match the unmonitored real-time
        // mix within float noise.
        EXPECT_LE (maxAbsDifference (path.render (input, monitoring, true), fixedStereo), samePathTolerance);
    }
}

TEST (AudioPath, OfflineRenderKeepsTheMonitoringParameters)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    for (const auto* assignment : { "listen=Side", "swap=on", "flip=on" })
        ASSERT_TRUE (plugin->setParameterFromText (juce::String (assignment).upToFirstOccurrenceOf ("=", false, false),
                                                   juce::String (assignment).fromFirstOccurrenceOf ("=", false, false)));

    HostedPlugin::RenderOptions options;
    options.offline = true;
    plugin->render (makeTestSignal (2), options);

    auto& controller = plugin->getController();

    // The assignments above use "on", but the expected text is "On": both read-backs go through
    // each parameter's own value-to-text form.
    for (const auto& [id, text] : { std::pair { "listen", "Side" }, { "swap", "On" }, { "flip", "On" } })
    {
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        EXPECT_EQ (plugin->resolveParameter (id)->getCurrentValueAsText(), text) << id;
        EXPECT_EQ (controller.getText (vstId, controller.getNormalisedValue (vstId)), text) << id;
    }
}

TEST (AudioPath, BlocksLargerThanTheHostAnnouncedAreProcessedWhole)
{
    // The host announces 64 samples and then sends 1000 at a time: JUCE's client alone would copy
    // them into buffers made for 64. The output must be what a well-behaved host gets.
    constexpr int sentBlockSize = 1000;
    const auto input = makeTestSignal (2);

    // Loads a fresh bundle on each call, so no state carries from one announced size to the next.
    // The lambda returns an empty buffer when loading or starting fails.
    const auto render = [&] (int announced)
    {
        auto plugin = loadBundle();
        juce::AudioBuffer<float> output;

        if (plugin == nullptr)
            return output;

        RawProcessor processor (plugin->getController());
        RawProcessor::Setup setup;
        setup.sampleRate = testSampleRate;
        setup.maxBlockSize = sentBlockSize;
        setup.announcedBlockSize = announced;
        juce::String error;

        if (! processor.start (setup, error))
        {
            ADD_FAILURE() << error;
            return output;
        }

        output = processor.processAll (input);
        processor.stop();
        return output;
    };

    // The reference announces the same size it sends, as a well-behaved host does.
    const auto reference = render (sentBlockSize);
    ASSERT_GT (rms (reference), 0.01f);

    // The exact 0.0f check is deliberate: only the announced size differs between renders, so not
    // even float noise is allowed.
    for (const int announced : { 64, 999, 1 })
        EXPECT_EQ (maxAbsDifference (render (announced), reference), 0.0f) << "announced " << announced;
}

#if JUCE_WINDOWS
// The Windows bundle against the Linux build of the in-process engine: scripts/test-windows.sh
// renders reference files with it and names their folder in TESSALINE_LINUX_REFERENCE. The folder
// holds the input "input.sig" (48 kHz), a "cases.txt" with one case a line (its name, then its
// "id=text" parameters) and each case's Linux output "NAME.sig", rendered in blocks of 512.
TEST (AudioPath, WindowsBundleOutputEqualsTheLinuxEngine)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("TESSALINE_LINUX_REFERENCE", {});

    // Without the folder named in the variable the test is skipped, not failed.
    if (folderName.isEmpty())
        GTEST_SKIP() << "no Linux reference renders given";

    const juce::File folder (folderName);
    const auto input = readSignalFile (folder.getChildFile ("input.sig"));
    ASSERT_TRUE (input.has_value()) << folder.getFullPathName();
    // The exact comparison of doubles requires the reference to have been written at
    // testSampleRate itself.
    ASSERT_EQ (input->sampleRate, testSampleRate);

    juce::StringArray cases;
    cases.addLines (folder.getChildFile ("cases.txt").loadFileAsString());
    cases.removeEmptyStrings();
    ASSERT_FALSE (cases.isEmpty());

    for (const auto& line : cases)
    {
        // Splits on single spaces, so case names and parameter texts cannot contain spaces. Word 0
        // is the case name, and the rest go to the renderer as id=text assignments.
        auto words = juce::StringArray::fromTokens (line, " ", {});
        const auto name = words[0];
        words.remove (0);
        SCOPED_TRACE (name.toStdString());

        const auto reference = readSignalFile (folder.getChildFile (name + ".sig"));
        ASSERT_TRUE (reference.has_value());
        ASSERT_GT (rms (reference->signal), 0.01f);

        for (const auto& path : hostPaths)
            EXPECT_LE (maxAbsDifference (path.render (input->signal, words, false), reference->signal), samePathTolerance)
                << path.name;
    }
}
#endif
