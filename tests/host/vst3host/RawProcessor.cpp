/*
 * Drives the component's IAudioProcessor directly. start arranges one input bus and one stereo
 * output bus, activates both, announces the processing set-up, then calls resume to switch on
 * activation and processing. processBlock wraps the caller's buffer and a separate output buffer
 * in ProcessData, sends the changes queued by setParameter, and passes the last value of each
 * output change on to the probe's controller. processAll feeds a whole signal through processBlock
 * in slices, and stop undoes resume; the running flag keeps either one from repeating its calls.
 */
#include "host/vst3host/RawProcessor.h"

using namespace Steinberg;

RawProcessor::RawProcessor (ControllerProbe& p)
    : probe (p),
      processor (FUnknownPtr<Vst::IAudioProcessor> (&p.getComponent()))
{
}

RawProcessor::~RawProcessor()
{
    stop();
}

bool RawProcessor::start (const Setup& setup, juce::String& error)
{
    // Stopping first lets start be called again on a running component, since bus and set-up
    // changes go to an inactive one.
    stop();

    if (processor == nullptr)
    {
        error = "the component offers no IAudioProcessor";
        return false;
    }

    current = setup;
    auto& component = probe.getComponent();

    // Any count other than 1 asks for stereo; the output bus is stereo whatever the input.
    Vst::SpeakerArrangement inputArrangement = setup.numInputChannels == 1 ? Vst::SpeakerArr::kMono
                                                                           : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement outputArrangement = Vst::SpeakerArr::kStereo;

    if (processor->setBusArrangements (&inputArrangement, 1, &outputArrangement, 1) != kResultTrue)
    {
        error = "the component refuses the bus arrangement";
        return false;
    }

    // Buses start inactive; a component processes silence on buses nobody activated.
    if (component.activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultOk
        || component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultOk)
    {
        error = "the component refuses to activate its buses";
        return false;
    }

    Vst::ProcessSetup processSetup {};
    processSetup.processMode = setup.offline ? Vst::kOffline : Vst::kRealtime;
    processSetup.symbolicSampleSize = Vst::kSample32;
    // For example, maxBlockSize 512 with announcedBlockSize 256 announces 256, while processBlock
    // still accepts blocks of up to 512.
    processSetup.maxSamplesPerBlock = setup.announcedBlockSize > 0 ? setup.announcedBlockSize : setup.maxBlockSize;
    processSetup.sampleRate = setup.sampleRate;

    if (processor->setupProcessing (processSetup) != kResultOk)
    {
        error = "setupProcessing failed";
        return false;
    }

    // Sized once for the largest block, so processBlock does not allocate; the plug-in writes
    // here, apart from its input.
    outputBuffer.setSize (2, setup.maxBlockSize);
    return resume (error);
}

bool RawProcessor::resume (juce::String& error)
{
    // Already running: nothing to do, so a repeated resume does not activate twice.
    if (running)
        return true;

    if (probe.getComponent().setActive (true) != kResultOk)
    {
        error = "setActive failed";
        return false;
    }

    processor->setProcessing (true);
    running = true;
    return true;
}

void RawProcessor::setBlockAdjuster (std::function<void (Vst::ProcessData&)> adjuster)
{
    blockAdjuster = std::move (adjuster);
}

void RawProcessor::setParameter (Vst::ParamID id, double normalised)
{
    // Offset 0 places the change at the first sample of the next processBlock, which clears the
    // queue after process.
    inputChanges.addChange (id, 0, normalised);
    probe.setNormalisedValue (id, normalised);
}

bool RawProcessor::processBlock (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // Refuses the block without calling process before a successful start, for fewer than two
    // channels, or for more samples than maxBlockSize.
    if (! running || buffer.getNumChannels() < 2 || numSamples > current.maxBlockSize)
        return false;

    // Separate input and output buffers, as most hosts give them.
    outputBuffer.clear();

    Vst::AudioBusBuffers input {}, output {};
    // With numInputChannels 1, only the buffer's first channel reaches the plug-in.
    input.numChannels = current.numInputChannels;
    input.channelBuffers32 = const_cast<float**> (buffer.getArrayOfWritePointers());
    output.numChannels = 2;
    output.channelBuffers32 = const_cast<float**> (outputBuffer.getArrayOfWritePointers());

    Vst::ProcessData data {};
    data.processMode = current.offline ? Vst::kOffline : Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;

    // Runs after every field is filled, so it can alter any of them, numSamples included, before
    // process sees the data.
    if (blockAdjuster)
        blockAdjuster (data);

    // Output changes are emptied just before process, so they hold only this call's changes; input
    // changes are emptied after it, so a queued change goes out in one block only.
    outputChanges.clear();
    const auto result = processor->process (data);
    inputChanges.clear();

    // Only the last point of each queue reaches the controller: points 0.2 then 0.7 for one id set
    // 0.7.
    outputChanges.forEachLastValue ([this] (Vst::ParamID id, double value)
    {
        probe.setNormalisedValue (id, value);
    });

    // Both output channels overwrite the buffer's first two channels, whatever process returned.
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, outputBuffer, ch, 0, numSamples);

    return result == kResultOk;
}

juce::AudioBuffer<float> RawProcessor::processAll (const juce::AudioBuffer<float>& input)
{
    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> result (2, total);
    juce::AudioBuffer<float> block (2, current.maxBlockSize);

    for (int start = 0; start < total; start += current.maxBlockSize)
    {
        const auto length = juce::jmin (current.maxBlockSize, total - start);
        // The last, shorter slice reuses the same memory; total 1000 with maxBlockSize 512 gives
        // slices of 512 and 488.
        block.setSize (2, length, false, false, true);
        block.clear();

        // Copies only as many channels as both the input and the set-up have; a mono input with
        // numInputChannels 2 leaves the second channel silent.
        for (int ch = 0; ch < juce::jmin (input.getNumChannels(), current.numInputChannels); ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);

        processBlock (block);

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, length);
    }

    return result;
}

void RawProcessor::stop()
{
    // Does nothing unless resume succeeded, so the destructor can call it at any time.
    if (! running)
        return;

    // Processing stops before deactivation, the reverse of resume's order.
    processor->setProcessing (false);
    probe.getComponent().setActive (false);
    running = false;
}
