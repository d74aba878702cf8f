#pragma once

#include "processor/AnalysisFrame.h"
#include "processor/Biquad.h"
#include "processor/MonitorCode.h"
#include "processor/Nonblocking.h"
#include "processor/ParameterSnapshot.h"
#include "processor/ScopePoint.h"
#include "processor/SvfStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The audio engine of one plug-in instance. Per sample, in this order: sanitise the input, the
// Fix stage that is printed to the output (Mono bass on the side signal, Width, Output gain),
// measurement of the fixed signal, then the monitoring path (listen mode, swap, flip) with a
// 12 ms crossfade on every change. Monitoring therefore never changes what is measured.
//
// The measurement (correlation over the whole signal and in three bands, band levels, K-weighted
// channel loudness, the mono drop, peaks) is condensed sixty times a second into an AnalysisFrame
// for the message thread; the samples themselves, thinned to about 48000 per second, go to the
// editor's vectorscope. Both travel through single-producer single-consumer FIFOs over fixed
// arrays: the audio thread writes, the message thread reads, and neither ever waits.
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

    static constexpr int numBands = 3;                  // low, mid, high
    static constexpr int bandStagesPerChannel = 7;
    static constexpr double correlationSeconds = 0.3;   // time constant of the plain and band means
    static constexpr double loudnessSeconds = 0.4;      // time constant of the K-weighted means
    static constexpr double framesPerSecond = 60.0;
    static constexpr double holdOffSeconds = 0.5;       // signal needed before the lowest drop moves
    static constexpr double scopeRate = 48000.0;        // vectorscope points per second, roughly
    static constexpr int frameFifoSize = 512;           // holds 511 frames
    static constexpr int scopeFifoSize = 16384;         // holds 16383 points
    static constexpr int pendingPointsSize = 256;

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
    void process (float* left, float* right, int numSamples) TESSALINE_NONBLOCKING;

    // Read-outs of the Mono-bass filter for diagnostics and tests; same thread as process().
    bool isMonoBassFilterRunning() const noexcept        { return monoBassFilterActive; }
    float getMonoBassCutoffHz() const noexcept           { return monoBassFrequency.getCurrentValue(); }
    float getMonoBassAmount() const noexcept             { return monoBassAmount.getCurrentValue(); }

    // Copies up to maxFrames of the oldest waiting frames to dest, in order, and returns how many.
    // The consumer side of the frame FIFO: one thread only (the processor's timer on the message
    // thread).
    int readFrames (AnalysisFrame* dest, int maxFrames) noexcept;

    // Copies up to maxPoints of the newest waiting vectorscope points to dest, oldest first, and
    // returns how many; older points beyond maxPoints are dropped, so maxPoints 0 (or a null dest)
    // empties the FIFO. The consumer side of the scope FIFO: one thread only (the editor, message
    // thread).
    int readScopePoints (ScopePoint* dest, int maxPoints) noexcept;

    // Drops every waiting vectorscope point. Same thread as readScopePoints().
    void discardScopePoints() noexcept;

    // Samples per frame, vectorscope decimation and the continuous signal in samples that the
    // lowest mono drop waits for, at the prepared rate; for the tests and the editor. Same
    // thread as prepare().
    int getFramePeriod() const noexcept                  { return framePeriod; }
    int getScopeDecimation() const noexcept              { return scopeDecimation; }
    int getHoldOffSamples() const noexcept               { return holdOffSamples; }

    // The band filters' design, for diagnostics and tests: the clamped split frequencies in Hz
    // and one channel's stages (0 left, 1 right). Same thread as process().
    float getLowSplitHz() const noexcept                 { return lastLowSplitHz; }
    float getHighSplitHz() const noexcept                { return lastHighSplitHz; }
    const SvfStage& getBandStage (int channel, int stage) const noexcept
    {
        jassert (channel >= 0 && channel < 2 && stage >= 0 && stage < bandStagesPerChannel);
        return bandStages[channel][stage];
    }

private:
    void setMonoBassCutoff (float hz) noexcept;
    void analyseBlock (const float* left, const float* right, int numSamples) noexcept;
    void analyseRun (const float* left, const float* right, int numSamples) noexcept;
    void pushFrame() noexcept;
    void flushScopePoints() noexcept;
    void updateBandSplit() noexcept;
    void resetAnalysis() noexcept;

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

    // Analysis: everything up to the two atomics belongs to the audio thread (and to prepare()).
    double correlationCoefficient = 0.0;  // one-pole coefficient of the plain and band means
    double loudnessCoefficient = 0.0;     // one-pole coefficient of the K-weighted means
    double meanLR = 0.0;                  // running means of L x R, L squared, R squared
    double meanLL = 0.0;
    double meanRR = 0.0;
    double bandMeanLR[numBands] {};       // the same per band: 0 low, 1 mid, 2 high
    double bandMeanLL[numBands] {};
    double bandMeanRR[numBands] {};
    double kMeanLL = 0.0;                 // running means of the K-weighted squares and mono sum
    double kMeanRR = 0.0;
    double kMeanMono = 0.0;
    SvfStage bandStages[2][bandStagesPerChannel];  // [channel][stage], see updateBandSplit()
    float lastLowSplitHz = 150.0f;        // clamped split frequencies the stages are designed for
    float lastHighSplitHz = 2500.0f;
    Biquad kShelf[2];                     // K-weighting, left and right
    Biquad kHighPass[2];
    float runningPeakLeft = 0.0f;         // largest |sample| since the last frame
    float runningPeakRight = 0.0f;
    int framePeriod = 735;                // samples per frame
    int frameCountdown = 735;
    int signalSamples = 0;                // continuous signal counted for the lowest mono drop
    int holdOffSamples = 22050;           // signal needed before the lowest mono drop may move
    float lowestSinceReset = 0.0f;        // the audio thread's copy of lowestMonoDrop

    juce::AbstractFifo scopeFifo { scopeFifoSize };
    ScopePoint scopePoints[scopeFifoSize];
    ScopePoint pendingPoints[pendingPointsSize]; // gathered before they enter the ring
    int pendingCount = 0;
    int scopeDecimation = 1;              // one point per this many samples
    int scopeCountdown = 1;

    juce::AbstractFifo frameFifo { frameFifoSize };
    AnalysisFrame frames[frameFifoSize];

public:
    // Lowest mono drop in dB since the last reset request, 0 = none yet. Written by the audio
    // thread (and prepare()); the editor loads it.
    std::atomic<float> lowestMonoDrop { 0.0f };

    // Set to true by the editor (message thread, with an exchange) to forget the lowest mono drop;
    // the next block clears it and starts counting again.
    std::atomic<bool> resetLowestRequested { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspEngine)
};
