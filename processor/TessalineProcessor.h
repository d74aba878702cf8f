#pragma once

#include "processor/DspEngine.h"
#include "processor/MeterState.h"
#include "processor/Nonblocking.h"
#include "processor/ParameterSnapshot.h"
#include "processor/ParameterTexts.h"
#include "processor/TeardownLock.h"
#include "storage/SettingsUser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

class FiniteParameter;

// The plug-in's audio processor: declares the buses, owns the parameters and the engine, runs the
// block processing on the host's audio thread and a 16 ms tick on the message thread.
class TessalineProcessor final : public juce::AudioProcessor,
                                 public juce::Timer,
                                 public juce::TimeSliceClient
{
public:
    // Told after every tick that the meter values changed. Message thread.
    class MeterListener
    {
    public:
        virtual ~MeterListener() = default;
        virtual void meterValuesChanged() = 0;
    };

    // The process-wide thread that publishes the verdict of every prepared VST3 instance: a
    // time-slice thread named "Tessaline meter" at low priority, started when made and stopped
    // (waiting at most 2000 ms) when destroyed. Shared through a juce::SharedResourcePointer, so
    // the first holder makes it and the last one deletes it. Message thread.
    class MeterNotifier final : public juce::TimeSliceThread
    {
    public:
        MeterNotifier();
        ~MeterNotifier() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterNotifier)
    };

    static constexpr int tickIntervalMs = 16;
    static constexpr int meterSliceMs = 40;

    // Message thread (JUCE's plug-in client creates the processor there).
    TessalineProcessor();
    ~TessalineProcessor() override;

    // The layout of the eight host parameters, in host order. Any thread.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==========================================================================================
    const juce::String getName() const override;

    // Host's preparing thread while no block runs; sample rate in Hz, the block size is not used.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    // Host audio thread. The input is processed in place on channels 0 and 1; a mono input is
    // processed as two identical channels; channels from 2 up are cleared.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) TESSALINE_NONBLOCKING override;
    // Host audio thread, while the host's Bypass is on: only copies a mono input to the right.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) TESSALINE_NONBLOCKING override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // Message thread. The blob always loads back through setStateInformation.
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Message thread. A blob that is not a readable state of ours changes nothing; either way the
    // outcome goes to the calling thread's StateRestoreReport listener.
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================================
    // The 16 ms tick. Message thread.
    void timerCallback() override;

    // Called by the shared meter thread while this processor is prepared: publishes the verdict
    // and returns the milliseconds until the next call (meterSliceMs).
    int useTimeSlice() override;

    // Sets the "verdict" parameter to pendingVerdictValue when they differ by more than 0.0001,
    // so the host hears only of real changes. The meter thread, or the tick on the message thread
    // when there is no meter thread.
    void pushVerdictToHost();

    //==========================================================================================
    // The current parameter values: eight atomic loads, so any thread may call it. A value that
    // is not finite (a misbehaving host, a damaged state) reads as that parameter's default.
    ParameterSnapshot getParameterSnapshot() const noexcept;

    // Records whether the editor shows the compact badge and, on a change only, tells the host
    // that the plug-in's state changed. Message thread.
    void setBadgeMode (bool badge);

    //==========================================================================================
    // Members the editor uses on the message thread.

private:
    // Counts the instance among the users of the settings files: the last one to go writes what
    // saves could not (waiting a bounded time for other writers). Declared before the teardown
    // lock, so that this wait never holds the message thread.
    const SettingsUser settingsUser;

    // Holds the message thread still while a processor is destroyed on another thread, so that no
    // timer callback (the tick or the parameter state's own) can run into a half-destroyed object.
    // Declared before the other members so that it is released after they are gone.
    std::optional<TeardownLock> teardownLock;
    // True while the tick runs, for a teardown that could not hold the message thread.
    std::atomic<bool> tickRunning { false };

public:
    juce::AudioProcessorValueTreeState parameters;
    DspEngine engine;
    MeterState meters;                                         // message thread only
    juce::AudioParameterFloat* verdictParameter = nullptr;   // owned by the AudioProcessor base
    std::atomic<float> pendingVerdictValue { 0.5f };          // the lamp's host value to publish
    std::atomic<bool> badgeMode { false };
    MeterListener* meterListener = nullptr;                    // not owned; message thread only
    // Engaged from construction to destruction when JUCE's VST3 client made this processor.
    std::optional<juce::SharedResourcePointer<MeterNotifier>> meterNotifier;

private:
    std::atomic<float>* listenParam = nullptr;
    std::atomic<float>* swapParam = nullptr;
    std::atomic<float>* flipParam = nullptr;
    std::atomic<float>* monoBassParam = nullptr;
    std::atomic<float>* widthParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* lowSplitParam = nullptr;
    std::atomic<float>* highSplitParam = nullptr;

    // The eight layout parameters, owned by the AudioProcessor base.
    std::array<FiniteParameter*, 8> layoutParameters {};

    // Tells the host the default that replaced a value it sent that was not finite, so that the
    // host and the edit controller stop showing it. Message thread.
    void announceReplacedValues();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineProcessor)
};
