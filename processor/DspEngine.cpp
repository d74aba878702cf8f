#include "processor/DspEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lowestUsableSampleRate = 1000.0;
constexpr float largestSaneSample = 1.0e30f;
constexpr int glideRedesignInterval = 16;  // samples between filter redesigns during a glide
constexpr float lowestOutputDb = -60.0f;
constexpr float highestOutputDb = 24.0f;
constexpr float silentOutputDb = -200.0f;  // at or below it reset() mutes
constexpr float maximumWidth = 2.0f;

struct StereoSample
{
    float left;
    float right;
};

// Anything that is not a plain finite sample (NaN, infinities, absurd magnitudes) becomes silence
// before it can poison the filters or the measurements.
inline float sanitise (float sample) noexcept
{
    return std::abs (sample) <= largestSaneSample ? sample : 0.0f;
}

inline float decibelsToGain (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}

inline StereoSample applyMonitor (MonitorCode code, float left, float right) noexcept
{
    const bool swapped = (code & MonitorCodeBits::swapBit) != 0;
    const float a = swapped ? right : left;
    float b = swapped ? left : right;

    if ((code & MonitorCodeBits::flipBit) != 0)
        b = -b;

    switch (code & MonitorCodeBits::listenMask)
    {
        case static_cast<int> (ListenMode::mono):
        case static_cast<int> (ListenMode::mid):
        {
            const float mid = (a + b) * 0.5f;
            return { mid, mid };
        }
        case static_cast<int> (ListenMode::side):
        {
            const float side = (a - b) * 0.5f;
            return { side, side };
        }
        case static_cast<int> (ListenMode::left):  return { a, a };
        case static_cast<int> (ListenMode::right): return { b, b };
        default:                                    return { a, b };
    }
}
} // namespace

DspEngine::DspEngine()
{
    monoBassFrequency.setCurrentAndTargetValue (lastActiveMonoBassHz);
    monoBassAmount.setCurrentAndTargetValue (0.0f);
    width.setCurrentAndTargetValue (1.0f);
    outputGain.setCurrentAndTargetValue (1.0f);
    prepare (defaultSampleRate);
}

void DspEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > lowestUsableSampleRate ? newSampleRate : defaultSampleRate;

    monoBassFrequency.reset (sampleRate, monoBassGlideSeconds);
    monoBassAmount.reset (sampleRate, rampSeconds);
    width.reset (sampleRate, rampSeconds);
    outputGain.reset (sampleRate, rampSeconds);

    crossfadeStep = static_cast<float> (1.0 / (crossfadeSeconds * sampleRate));

    // The analysis constants and its rate-dependent designs are set up here, before the reset.

    reset();
}

void DspEngine::reset()
{
    const bool monoBassOn = settings.monoBassHz >= monoBassMinimumHz;

    if (monoBassOn)
        lastActiveMonoBassHz = settings.monoBassHz;

    monoBassFrequency.setCurrentAndTargetValue (lastActiveMonoBassHz);
    monoBassAmount.setCurrentAndTargetValue (monoBassOn ? 1.0f : 0.0f);
    width.setCurrentAndTargetValue (std::clamp (settings.width, 0.0f, maximumWidth));
    outputGain.setCurrentAndTargetValue (settings.outputDb > silentOutputDb ? decibelsToGain (settings.outputDb)
                                                                             : 0.0f);

    for (auto& stage : monoBassStages)
        stage.clearState();

    setMonoBassCutoff (lastActiveMonoBassHz);
    monoBassFilterActive = monoBassOn;

    crossfade = 0.0f;
    monitorCode = previousMonitorCode = monitorCodeOf (settings);
}

void DspEngine::setParameters (const ParameterSnapshot& snapshot)
{
    settings = snapshot;

    float amountTarget = 0.0f;

    if (snapshot.monoBassHz >= monoBassMinimumHz)
    {
        lastActiveMonoBassHz = snapshot.monoBassHz;
        monoBassFrequency.setTargetValue (std::clamp (snapshot.monoBassHz, monoBassMinimumHz, monoBassMaximumHz));
        amountTarget = 1.0f;
    }

    monoBassAmount.setTargetValue (amountTarget);
    width.setTargetValue (std::clamp (snapshot.width, 0.0f, maximumWidth));
    outputGain.setTargetValue (decibelsToGain (std::clamp (snapshot.outputDb, lowestOutputDb, highestOutputDb)));

    // The band split of the analysis follows the new split frequencies here.
}

void DspEngine::setMonoBassCutoff (float hz) noexcept
{
    for (auto& stage : monoBassStages)
        setSvfCutoff (stage, hz, sampleRate);
}

void DspEngine::process (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const MonitorCode requested = monitorCodeOf (settings);

    if (settings.offline)
    {
        monitorCode = previousMonitorCode = requested;
        crossfade = 0.0f;
    }
    else if (requested != monitorCode && crossfade <= 0.0f)
    {
        previousMonitorCode = monitorCode;
        monitorCode = requested;
        crossfade = 1.0f;
    }

    // Decided once per block, so an idle Fix stage costs nothing per sample.
    const bool monoBassOn = monoBassAmount.isSmoothing() || monoBassAmount.getTargetValue() > 0.0f;
    const bool widthOn = width.isSmoothing() || width.getTargetValue() != 1.0f;
    const bool gainOn = outputGain.isSmoothing() || outputGain.getTargetValue() != 1.0f;

    if (! monoBassOn)
    {
        monoBassFilterActive = false;
    }
    else if (! monoBassFilterActive)
    {
        // Switching on starts the filter at its frequency with clean states while the amount
        // fades in; a glide that setParameters() just began would only sweep from a stale value.
        const float hz = lastActiveMonoBassHz;
        monoBassFrequency.setCurrentAndTargetValue (hz);

        for (auto& stage : monoBassStages)
            stage.clearState();

        setMonoBassCutoff (hz);
        monoBassFilterActive = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float l = sanitise (left[i]);
        float r = sanitise (right[i]);

        if (monoBassOn || widthOn)
        {
            float side = (l - r) * 0.5f;
            const float mid = (l + r) * 0.5f;

            if (monoBassOn)
            {
                if (monoBassFrequency.isSmoothing())
                {
                    const float hz = monoBassFrequency.getNextValue();

                    if (--coefficientCountdown <= 0)
                    {
                        setMonoBassCutoff (hz);
                        coefficientCountdown = glideRedesignInterval;
                    }
                }
                else if (coefficientCountdown > 0)
                {
                    // The glide has just ended between two redesigns: land exactly on its target.
                    setMonoBassCutoff (monoBassFrequency.getTargetValue());
                    coefficientCountdown = 0;
                }

                const double firstStage = monoBassStages[0].tick (side).highPass;
                const auto highPassed = static_cast<float> (monoBassStages[1].tick (firstStage).highPass);
                side += (highPassed - side) * monoBassAmount.getNextValue();
            }

            const float w = widthOn ? width.getNextValue() : 1.0f;
            l = mid + w * side;
            r = mid - w * side;
        }

        if (gainOn)
        {
            const float gain = outputGain.getNextValue();
            l *= gain;
            r *= gain;
        }

        // The fixed sample (l, r) is measured here, before monitoring.

        auto out = applyMonitor (monitorCode, l, r);

        if (const float fade = crossfade; fade > 0.0f)
        {
            const auto previous = applyMonitor (previousMonitorCode, l, r);
            out.left += (previous.left - out.left) * fade;
            out.right += (previous.right - out.right) * fade;

            crossfade = std::max (fade - crossfadeStep, 0.0f);

            // A change that arrived during the fade starts its own fade the moment this one ends.
            if (crossfade <= 0.0f && requested != monitorCode)
            {
                previousMonitorCode = monitorCode;
                monitorCode = requested;
                crossfade = 1.0f;
            }
        }

        left[i] = out.left;
        right[i] = out.right;
    }

    // The vectorscope points gathered during the block are handed over here.
}
