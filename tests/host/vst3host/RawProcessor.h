#pragma once

#include "host/vst3host/ControllerProbe.h"
#include "host/vst3host/ParameterChangeList.h"

#include <functional>

/** Drives a hosted component through its own IAudioProcessor, the way a plain VST3 host does:
    bus arrangement, bus activation, processing set-up, activation, then process calls that carry
    parameter changes in and out. Every output parameter change is passed on to the probe's
    controller, so the controller shows what the plug-in published.

    Use it only while JUCE's plug-in instance is not prepared: both would drive one component.
    All calls on the message thread (which then also acts as the host's audio thread).
*/
class RawProcessor
{
public:
    struct Setup
    {
        double sampleRate = 48000.0;
        int maxBlockSize = 512;
        bool offline = false;
        int numInputChannels = 2;   // 1 or 2; the output is always stereo
        // The largest block announced in setupProcessing; 0 announces maxBlockSize. A smaller
        // value plays a host that breaks the VST3 rules by sending more than it announced.
        int announcedBlockSize = 0;
    };

    explicit RawProcessor (ControllerProbe& probe);

    /** Stops processing if it is still running. */
    ~RawProcessor();

    /** Arranges and activates the buses and starts processing. False, with error set, when the
        component refuses a step. */
    bool start (const Setup& setup, juce::String& error);

    /** Activates the component and starts processing again after stop, with the set-up of the last
        start and without a new setupProcessing. False, with error set, when the component refuses. */
    bool resume (juce::String& error);

    /** Changes every block's ProcessData just before it is sent, as a host that breaks the VST3
        rules would; an empty function sends blocks as they are. */
    void setBlockAdjuster (std::function<void (Steinberg::Vst::ProcessData&)> adjuster);

    /** The component's processing interface, for calls a test makes itself. */
    Steinberg::Vst::IAudioProcessor& getAudioProcessor() const noexcept   { return *processor; }

    /** Queues a change for the start of the next block, and tells the controller, as a host's
        automation does. */
    void setParameter (Steinberg::Vst::ParamID id, double normalised);

    /** Processes one block in place; buffer holds numInputChannels inputs and receives two
        outputs (it needs at least two channels and at most maxBlockSize samples). */
    bool processBlock (juce::AudioBuffer<float>& buffer);

    /** Runs a whole signal through in blocks of maxBlockSize; returns the stereo output. */
    juce::AudioBuffer<float> processAll (const juce::AudioBuffer<float>& input);

    /** Stops processing and deactivates the component. */
    void stop();

private:
    ControllerProbe& probe;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Setup current;
    bool running = false;
    ParameterChangeList inputChanges, outputChanges;
    juce::AudioBuffer<float> outputBuffer;
    std::function<void (Steinberg::Vst::ProcessData&)> blockAdjuster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RawProcessor)
};
