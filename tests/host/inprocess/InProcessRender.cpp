// Renders a signal file through the plug-in's processor created in this process, with no host in
// between: the reference that the hosted bundle's output is compared with.
//
//   tessaline_inprocess_render IN.sig OUT.sig BLOCKSIZE [--offline] [id=text ...]
//
// IN has one or two channels (mono or stereo input bus); OUT is stereo. Parameters are set from
// texts through the parameters' own text-to-value functions, before the processor is prepared.

#include "host/common/SignalFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == id)
            return parameter;

    return nullptr;
}

int run (const juce::StringArray& args)
{
    if (args.size() < 3 || args[2].getIntValue() <= 0)
    {
        std::cerr << "usage: tessaline_inprocess_render IN.sig OUT.sig BLOCKSIZE [--offline] [id=text ...]\n";
        return exitUsage;
    }

    const auto input = readSignalFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));

    if (! input.has_value() || input->signal.getNumChannels() > 2)
    {
        std::cerr << "cannot read a mono or stereo signal from " << args[0] << "\n";
        return exitFailure;
    }

    const auto blockSize = args[2].getIntValue();
    const auto numInputs = input->signal.getNumChannels();
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    if (! processor->setBusesLayout (layout))
    {
        std::cerr << "the processor refuses the layout\n";
        return exitFailure;
    }

    for (int i = 3; i < args.size(); ++i)
    {
        if (args[i] == "--offline")
        {
            processor->setNonRealtime (true);
            continue;
        }

        const auto id = args[i].upToFirstOccurrenceOf ("=", false, false);
        auto* parameter = findParameter (*processor, id);

        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter: " << id << "\n";
            return exitUsage;
        }

        parameter->setValueNotifyingHost (parameter->getValueForText (args[i].fromFirstOccurrenceOf ("=", false, false)));
    }

    processor->setRateAndBufferSizeDetails (input->sampleRate, blockSize);
    processor->prepareToPlay (input->sampleRate, blockSize);

    const auto total = input->signal.getNumSamples();
    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, total - start);
        block.setSize (2, length, false, false, true);
        block.clear();

        for (int ch = 0; ch < numInputs; ++ch)
            block.copyFrom (ch, 0, input->signal, ch, start, length);

        processor->processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    processor->releaseResources();

    if (! writeSignalFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), output, input->sampleRate))
    {
        std::cerr << "cannot write " << args[1] << "\n";
        return exitFailure;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The processor runs a timer on the message thread, so JUCE's message manager must exist.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (args);
}
