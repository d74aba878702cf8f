/*
 * Runs the command-line host tool as a child process against the built bundle and checks its exit
 * codes and output. The tests cover the "info" listing, "render" of a WAV file with a parameter
 * given as text, and refusal of bad input. Each render test writes its files into its own scratch
 * folder.
 */
#include "HostTestSupport.h"
#include "host/vst3host/WavFiles.h"

#include <gtest/gtest.h>

// Checks the tool's info output as text: every expected phrase must appear somewhere in it.
TEST (HostTool, InfoPrintsIdentityLayoutsAndTheTenParameters)
{
    const auto result = runTool ({ "info", getBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto* expected : { "Name: Tessaline", "Vendor: Larkhollow", "Version: 1.0.1", "Fx", "Analyzer",
                                  "stereo -> stereo: accepted", "mono -> stereo: accepted", "stereo -> mono: refused",
                                  "Parameters: 10" })
        EXPECT_TRUE (result.output.contains (expected)) << expected << "\n" << result.output;

    const auto lines = juce::StringArray::fromLines (result.output);
    const char* names[] = { "Listen", "Swap L/R", "Flip Right Polarity", "Mono Bass", "Width", "Output",
                            "Low Band Split", "High Band Split", "Mono", "Bypass" };

    // Parameter i must have a line starting with two spaces, its index and two more spaces, and
    // that line must hold its name in double quotes. The order of the names array is therefore the
    // expected parameter order.
    for (int i = 0; i < (int) std::size (names); ++i)
    {
        const auto prefix = "  " + juce::String (i) + "  ";
        const auto line = std::find_if (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.startsWith (prefix); });
        ASSERT_NE (line, lines.end()) << "no line for parameter " << i << "\n" << result.output;
        EXPECT_TRUE (line->contains ("\"" + juce::String (names[i]) + "\"")) << *line;
    }
}

// Renders a stereo WAV through the tool with Listen set by its display text and a block size of
// 256. That size differs from the test default of 512.
TEST (HostTool, RenderAppliesParametersGivenAsText)
{
    ScratchFolder scratch;
    const auto in = scratch.folder.getChildFile ("in.wav");
    const auto out = scratch.folder.getChildFile ("out.wav");
    const auto input = makeTestSignal (2);
    ASSERT_TRUE (writeWavFile (in, input, testSampleRate));

    // The arguments are: command, bundle, input, output, then "id=text" pairs and options.
    const auto result = runTool ({ "render", getBundle().getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                                   "listen=Left", "--block", "256" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto output = readWavFile (out);
    ASSERT_TRUE (output.has_value());
    ASSERT_EQ (output->signal.getNumChannels(), 2);
    ASSERT_EQ (output->signal.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (output->sampleRate, testSampleRate);

    // With the Fix stage at its neutral defaults, listening to Left sends the left input to both sides.
    juce::AudioBuffer<float> leftTwice (2, input.getNumSamples());
    leftTwice.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    leftTwice.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    // The tolerance of 1.0e-5 allows for the 32-bit round trip through the WAV files.
    EXPECT_LE (maxAbsDifference (output->signal, leftTwice), 1.0e-5f);
}

// Exit code 2 is expected for misused commands (an unknown parameter, a missing bundle argument,
// an unknown command). Exit code 1 is expected when a named file does not exist.
TEST (HostTool, RejectsUnknownParametersAndBadArguments)
{
    ScratchFolder scratch;
    const auto in = scratch.folder.getChildFile ("in.wav");
    ASSERT_TRUE (writeWavFile (in, makeTestSignal (1), testSampleRate));
    const auto bundle = getBundle().getFullPathName();

    const struct
    {
        juce::StringArray arguments;
        int exitCode;
    } cases[] = {
        { { "render", bundle, in.getFullPathName(), scratch.folder.getChildFile ("out.wav").getFullPathName(), "loudness=3" }, 2 },
        { { "info" }, 2 },
        { { "frobnicate", bundle }, 2 },
        { { "info", scratch.folder.getChildFile ("missing.vst3").getFullPathName() }, 1 },
        { { "render", bundle, scratch.folder.getChildFile ("missing.wav").getFullPathName(),
            scratch.folder.getChildFile ("out.wav").getFullPathName() }, 1 },
    };

    // Each failure prints the argument list, so the failing case can be found.
    for (const auto& c : cases)
        EXPECT_EQ (runTool (c.arguments).exitCode, c.exitCode) << c.arguments.joinIntoString (" ");
}
