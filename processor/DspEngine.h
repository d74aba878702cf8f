#pragma once

#include "processor/MonitorCode.h"
#include "processor/ParameterSnapshot.h"
#include "processor/SvfStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The audio engine of one plug-in instance. Per sample, in this order: sanitise the input, the
// Fix stage that is printed to the output (Mono bass on the side signal, Width, Output gain),
// measurement of the fixed signal, then the monitoring path (listen mode, swap, flip) with a
// 12 ms crossfade on every change. Monitoring therefore never changes what is measured.
//
// Everything lives inside the object: after construction the engine allocates nothing and takes
// no lock. prepare(), reset() and setParameters() are called by the host's preparing thread while
// no block runs, or by the audio thread before a block; process() runs on the audio thread.
class DspEngine
{
public:
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr float defaultMonoBassHz = 120.0f;
    static constexpr float monoBassMinimumHz = 30.0f;  // below it Mono bass is off
    static constexpr float monoBassMaximumHz = 1000.0f;
    static constexpr double monoBassGlideSeconds = 0.05;
    static constexpr double rampSeconds = 0.03;
    static constexpr double crossfadeSeconds = 0.012;

    // Ready for 44.1 kHz until prepared. Message thread.
    DspEngine();

    // Sets the running sample rate in Hz (anything not above 1000 Hz, NaN included, falls back to
    // 44100), resizes the ramps and the crossfade, and resets the engine with the last settings.
    void prepare (double newSampleRate);

    // Ends every ramp and crossfade at the values of the last settings and clears the filters.
    void reset();

    // Takes the parameter values for the following blocks; ramps start towards them.
    void setParameters (const ParameterSnapshot& snapshot);

    // Processes one block in place. A null channel or an empty block changes nothing.
    void process (float* left, float* right, int numSamples);

    // Read-outs of the Mono-bass filter for diagnostics and tests; same thread as process().
    bool isMonoBassFilterRunning() const noexcept        { return monoBassFilterActive; }
    float getMonoBassCutoffHz() const noexcept           { return monoBassFrequency.getCurrentValue(); }
    float getMonoBassAmount() const noexcept             { return monoBassAmount.getCurrentValue(); }

private:
    void setMonoBassCutoff (float hz) noexcept;

    double sampleRate = defaultSampleRate;
    ParameterSnapshot settings;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> monoBassFrequency;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> monoBassAmount;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> width;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;
    std::array<SvfStage, 2> monoBassStages;
    bool monoBassFilterActive = false;
    float lastActiveMonoBassHz = defaultMonoBassHz; // never below monoBassMinimumHz
    int coefficientCountdown = 0;
    MonitorCode monitorCode = 0;
    MonitorCode previousMonitorCode = 0;
    float crossfade = 0.0f;                          // weight of previousMonitorCode, 1..0
    float crossfadeStep = 0.0f;

    // The analysis state follows here; the engine's two atomics shared with the editor close the
    // member list.

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspEngine)
};
