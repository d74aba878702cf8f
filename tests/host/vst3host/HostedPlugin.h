#pragma once

#include "host/vst3host/ControllerProbe.h"

#include <memory>

/** One instance of a VST3 plug-in bundle, loaded through JUCE's VST3 hosting, together with a
    ControllerProbe on the same component for what JUCE's host does not pass on.

    Create, use and destroy it on the message thread.
*/
class HostedPlugin
{
public:
    struct RenderOptions
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        bool offline = false;       // the host renders offline (non-realtime)
    };

    /** Loads the bundle's first plug-in class. Returns null and sets error on failure. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error,
                                               double sampleRate = 48000.0, int blockSize = 512);

    /** Releases JUCE's instance before the probe, which must outlive it (see ControllerProbe). */
    ~HostedPlugin();

    const juce::PluginDescription& getDescription() const noexcept   { return description; }
    juce::AudioPluginInstance& getInstance() noexcept                { return *instance; }
    ControllerProbe& getController() noexcept                        { return *probe; }

    /** True when the plug-in accepts this main input and output layout. */
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** The parameter JUCE's host made for a VST3 parameter id, or null. */
    juce::AudioProcessorParameter* findParameter (Steinberg::Vst::ParamID id) const;

    /** The VST3 parameter id of one of JUCE's host parameters. */
    static Steinberg::Vst::ParamID getVstId (const juce::AudioProcessorParameter&);

    /** Resolves a parameter by the plug-in's string id (JUCE's VST3 client derives the VST3 id
        from it), by its decimal VST3 id or by its name. */
    juce::AudioProcessorParameter* resolveParameter (const juce::String& idOrName) const;

    /** Sets a parameter from a text as the plug-in reads typed text ("Side", "120", "150 %").
        False when the parameter is unknown. */
    bool setParameterFromText (const juce::String& idOrName, const juce::String& text);

    /** Runs a signal through JUCE's hosted instance in blocks: stereo input, or mono when the
        input has one channel. Prepares and releases the instance around the run. Returns the
        stereo output, or an empty buffer when the layout is refused. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const RenderOptions& options);

    /** The VST3 id that JUCE's VST3 client gives a parameter with this string id. */
    static Steinberg::Vst::ParamID vstIdForParameterId (const juce::String& parameterId);

private:
    HostedPlugin() = default;

    juce::PluginDescription description;
    juce::File moduleFile;
    std::unique_ptr<ControllerProbe> probe;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPlugin)
};
