/*
 * Loads a VST3 bundle through JUCE's hosting, then reaches past JUCE to the plug-in's IComponent
 * and the module file inside the bundle, and builds a ControllerProbe on that component. The
 * parameter helpers map between JUCE's hosted parameters and VST3 ids. setParameterFromText
 * updates both JUCE's parameter and the probe's controller, because neither passes the change to
 * the other. render drives JUCE's instance through one whole prepare, process and release cycle.
 * The destructor releases JUCE's instance before the probe, which keeps the component alive until
 * then.
 */
#include "host/vst3host/HostedPlugin.h"

namespace
{
// The component of a hosted VST3 instance, which JUCE hands out through its extensions.
Steinberg::Vst::IComponent* findComponent (juce::AudioPluginInstance& instance)
{
    // Only a VST3 client sets the pointer; for any other kind of instance it stays null.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// The module inside a bundle: Contents/<arch>-linux/<name>.so, or Contents/<arch>-win/<name>.vst3
// on Windows.
#if JUCE_WINDOWS
constexpr const char* moduleFolderPattern = "*-win";
constexpr const char* moduleExtension = ".vst3";
#else
constexpr const char* moduleFolderPattern = "*-linux";
constexpr const char* moduleExtension = ".so";
#endif

juce::File findModuleFile (const juce::File& bundle)
{
    // Searches the direct subfolders of Contents that match the pattern, and takes the first that
    // holds a file named after the bundle, for example "Foo.so" for "Foo.vst3".
    for (const auto& folder : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, moduleFolderPattern))
    {
        const auto file = folder.getChildFile (bundle.getFileNameWithoutExtension() + moduleExtension);

        if (file.existsAsFile())
            return file;
    }

    // An empty File when no folder holds the module; load rejects it through existsAsFile.
    return {};
}
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error,
                                                  double sampleRate, int blockSize)
{
    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());
    juce::VST3PluginFormat format;

    juce::OwnedArray<juce::PluginDescription> found;
   #if JUCE_WINDOWS
    // JUCE 7.0.5's VST3 hosting on Windows loads the module file itself, not its bundle folder.
    format.findAllTypesForFile (found, findModuleFile (bundle).getFullPathName());
   #else
    format.findAllTypesForFile (found, bundle.getFullPathName());
   #endif

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // Only the bundle's first plug-in class is used, even when the bundle holds several.
    plugin->description = *found.getFirst();
    // JUCE fills error itself when it fails to create the instance.
    plugin->instance = format.createInstanceFromDescription (plugin->description, sampleRate, blockSize, error);

    if (plugin->instance == nullptr)
        return {};

    auto* component = findComponent (*plugin->instance);
    plugin->moduleFile = findModuleFile (bundle);

    if (component == nullptr || ! plugin->moduleFile.existsAsFile())
    {
        error = "cannot reach the component or the module file of " + bundle.getFullPathName();
        return {};
    }

    // create sets error itself when any of its steps fails.
    plugin->probe = ControllerProbe::create (plugin->moduleFile, *component, error);

    if (plugin->probe == nullptr)
        return {};

    return plugin;
}

// The resets are explicit so that the required order does not rest on the order in which the
// members are declared.
HostedPlugin::~HostedPlugin()
{
    instance.reset();
    probe.reset();
}

// Checks a layout with exactly one main input bus and one main output bus.
bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return instance->checkBusesLayoutSupported (layout);
}

Steinberg::Vst::ParamID HostedPlugin::getVstId (const juce::AudioProcessorParameter& parameter)
{
    // Only JUCE's hosted parameters carry the VST3 id, as a numeric string id; any other parameter
    // maps to kNoParamId.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return (Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue();

    return Steinberg::Vst::kNoParamId;
}

// A linear scan that returns the first of JUCE's parameters with the id, or null.
juce::AudioProcessorParameter* HostedPlugin::findParameter (Steinberg::Vst::ParamID id) const
{
    for (auto* parameter : instance->getParameters())
        if (getVstId (*parameter) == id)
            return parameter;

    return nullptr;
}

// Keeps the low 31 bits of the string's hash: a hash of -5 (0xFFFFFFFB) gives 0x7FFFFFFB.
Steinberg::Vst::ParamID HostedPlugin::vstIdForParameterId (const juce::String& parameterId)
{
    // JUCE's client hashes the string id and clears the top bit, which some hosts reject.
    return (Steinberg::Vst::ParamID) parameterId.hashCode() & 0x7fffffffu;
}

juce::AudioProcessorParameter* HostedPlugin::resolveParameter (const juce::String& idOrName) const
{
    // Tries the hashed string id first, then the decimal VST3 id, then the name. A name made only
    // of digits is therefore first read as an id.
    if (auto* parameter = findParameter (vstIdForParameterId (idOrName)))
        return parameter;

    if (idOrName.containsOnly ("0123456789"))
        if (auto* parameter = findParameter ((Steinberg::Vst::ParamID) idOrName.getLargeIntValue()))
            return parameter;

    // Names are compared without regard to case, and the first match wins.
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024).equalsIgnoreCase (idOrName))
            return parameter;

    return nullptr;
}

bool HostedPlugin::setParameterFromText (const juce::String& idOrName, const juce::String& text)
{
    auto* parameter = resolveParameter (idOrName);

    if (parameter == nullptr)
        return false;

    // JUCE's host passes the value on to its own controller at once (message thread) and to the
    // processor with the next block. A host tells every controller it keeps of its own edits:
    // the plug-in does not echo them to a second controller.
    const auto value = parameter->getValueForText (text);
    parameter->setValueNotifyingHost (value);
    probe->setNormalisedValue (getVstId (*parameter), value);
    return true;
}

juce::AudioBuffer<float> HostedPlugin::render (const juce::AudioBuffer<float>& input, const RenderOptions& options)
{
    // Any input that does not have exactly one channel is treated as stereo, and only its first
    // two channels are read.
    const auto numInputs = input.getNumChannels() == 1 ? 1 : 2;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // A refused layout gives an empty buffer, and the instance is never prepared.
    if (! instance->setBusesLayout (layout))
        return {};

    instance->setNonRealtime (options.offline);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> result (2, total);
    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;

    // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and then 488.
    for (int start = 0; start < total; start += options.blockSize)
    {
        const auto length = juce::jmin (options.blockSize, total - start);
        // Resizing keeps the block's allocation. Clearing leaves silence in the second input
        // channel for a mono run and in any channel the plug-in leaves untouched.
        block.setSize (2, length, false, false, true);
        block.clear();

        for (int ch = 0; ch < numInputs; ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);

        // Each block gets an empty MIDI buffer.
        midi.clear();
        instance->processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, length);
    }

    // Releases the instance and puts the realtime flag back to its default once the run is over.
    instance->releaseResources();
    instance->setNonRealtime (false);
    return result;
}
