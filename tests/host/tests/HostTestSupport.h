#pragma once

#include "host/vst3host/HostedPlugin.h"
#include "host/vst3host/RawProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Helpers shared by the host tests; message thread.

/** The plug-in bundle this build made. */
juce::File getBundle();

/** Loads a fresh instance of the bundle; fails the current test when it cannot. */
std::unique_ptr<HostedPlugin> loadBundle();

constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

/** The processing the host tests ask for: testSampleRate, blocks of up to testBlockSize, stereo
    in, in real time. */
RawProcessor::Setup testSetup();

/** Starts the processor with the setup; a failure carries the component's error, for
    ASSERT_TRUE (startProcessing (processor)). */
::testing::AssertionResult startProcessing (RawProcessor& processor, const RawProcessor::Setup& setup = testSetup());

/** The VST3 id of the Bypass parameter JUCE's client adds; nothing when the controller has none. */
std::optional<Steinberg::Vst::ParamID> findBypassParameter (const ControllerProbe& controller);

/** Sets each parameter (VST3 id, normalised value) on the component through one processed block of
    silence, as host automation does, so that the next save holds them; a failure carries the
    component's error. */
::testing::AssertionResult applyParameterValues (ControllerProbe& controller,
                                                 const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& values);

/** A deterministic 1.2 s test signal at 48 kHz with one or two channels: a low tone, a mid tone,
    a little seeded noise, and channels that differ in phase and balance. */
juce::AudioBuffer<float> makeTestSignal (int numChannels);

/** The signal processed by the plug-in's processor in a separate process, with no host in
    between; parameters are "id=text" pairs. Empty when the helper failed. */
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                          bool offline = false);

/** Renders through JUCE's VST3 hosting of the bundle with the given "id=text" parameters. */
juce::AudioBuffer<float> renderHosted (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                       bool offline = false);

/** Renders through the component's own VST3 processing interface. */
juce::AudioBuffer<float> renderRaw (const juce::AudioBuffer<float>& input, const juce::StringArray& parameters,
                                    bool offline = false);

/** Largest absolute sample difference; infinity when the shapes differ. */
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

struct ToolResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs the tessaline-host tool with arguments and collects its standard output and error. */
ToolResult runTool (const juce::StringArray& arguments);

/** A settings file of the maker's in the user's application-data folder: under Wine inside the
    prefix, shared by every test program of the run; on Linux in this program's private XDG
    configuration folder. */
juce::File makerSettingsFile (const juce::String& fileName);

/** A folder for one test's files, removed with the object. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File folder;
};

