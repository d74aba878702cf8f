#include "processor/DspEngine.h"

#include "processor/AnalysisMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double lowestUsableSampleRate = 1000.0;
constexpr float largestSaneSample = 1.0e30f;
constexpr int glideRedesignInterval = 16;  // samples between filter redesigns during a glide
constexpr float lowestOutputDb = -60.0f;
constexpr float highestOutputDb = 24.0f;
constexpr float silentOutputDb = -200.0f;  // at or below it reset() mutes
constexpr float maximumWidth = 2.0f;

constexpr float lowestLowSplitHz = 20.0f;
constexpr float highestLowSplitHz = 1000.0f;
constexpr float smallestSplitRatio = 1.5f;  // the high split stays at least this far above the low
constexpr float highestHighSplitHz = 16000.0f;
constexpr double signalPower = 1.0e-7;       // mean channel power that counts as signal (-70 dB)
constexpr double audibleKPower = 1.0e-9;     // K-weighted power below which the mono drop reads 0
constexpr double holdOffKPower = 1.0e-5;     // K-weighted power that counts towards the hold-off
constexpr double smallestMonoPower = 1.0e-30;
constexpr float quietestMonoDropDb = -60.0f;
constexpr int holdOffLimitFactor = 4;        // the signal counter saturates at 4 x the hold-off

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

    correlationCoefficient = onePoleCoefficient (correlationSeconds, sampleRate);
    loudnessCoefficient = onePoleCoefficient (loudnessSeconds, sampleRate);

    framePeriod = std::max (1, static_cast<int> (std::lround (sampleRate / framesPerSecond)));
    holdOffSamples = static_cast<int> (std::lround (holdOffSeconds * sampleRate));
    scopeDecimation = std::max (1, static_cast<int> (std::nearbyint (sampleRate / scopeRate))); // ties to even

    for (int channel = 0; channel < 2; ++channel)
        computeKWeighting (sampleRate, kShelf[channel], kHighPass[channel]);

    // Forces the next band-split update to design the stages for the new rate.
    lastLowSplitHz = 0.0f;
    lastHighSplitHz = 0.0f;

    resetAnalysis();
}

void DspEngine::resetAnalysis() noexcept
{
    reset();

    meanLR = meanLL = meanRR = 0.0;

    for (int band = 0; band < numBands; ++band)
        bandMeanLR[band] = bandMeanLL[band] = bandMeanRR[band] = 0.0;

    kMeanLL = kMeanRR = kMeanMono = 0.0;

    for (auto& channelStages : bandStages)
        for (auto& stage : channelStages)
            stage.clearState();

    for (int channel = 0; channel < 2; ++channel)
    {
        kShelf[channel].clearState();
        kHighPass[channel].clearState();
    }

    updateBandSplit();

    frameCountdown = framePeriod;
    runningPeakLeft = runningPeakRight = 0.0f;
    signalSamples = 0;
    lowestSinceReset = 0.0f;
    lowestMonoDrop.store (0.0f);
    scopeCountdown = scopeDecimation;
    pendingCount = 0;
}

void DspEngine::updateBandSplit() noexcept
{
    // Written so that a NaN lands on the lower limit.
    const float requestedLow = settings.lowSplitHz;
    const float low = ! (requestedLow >= lowestLowSplitHz) ? lowestLowSplitHz
                                                          : std::min (requestedLow, highestLowSplitHz);

    const float requestedHigh = settings.highSplitHz;
    const float high = ! (requestedHigh >= smallestSplitRatio * low) ? smallestSplitRatio * low
                                                                      : std::min (requestedHigh, highestHighSplitHz);

    if (low == lastLowSplitHz && high == lastHighSplitHz)
        return;

    lastLowSplitHz = low;
    lastHighSplitHz = high;

    // Stages 0 to 2 split at the low frequency, 3 to 6 at the high one; the states stay, so the
    // bands move without a click or a reset.
    constexpr int firstHighStage = 3;

    for (auto& channelStages : bandStages)
        for (int stage = 0; stage < bandStagesPerChannel; ++stage)
            setSvfCutoff (channelStages[stage], stage < firstHighStage ? low : high, sampleRate);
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

    updateBandSplit();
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

    // A plain load first keeps the read-modify-write off the common path.
    if (resetLowestRequested.load (std::memory_order_relaxed) && resetLowestRequested.exchange (false))
    {
        lowestSinceReset = 0.0f;
        lowestMonoDrop.store (0.0f);
        signalSamples = -static_cast<int> (std::lround (sampleRate));
    }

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

        analyseSample (l, r);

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

    flushScopePoints();
}

//==============================================================================================
void DspEngine::analyseSample (float left, float right) noexcept
{
    const double l = left;
    const double r = right;
    const double c = correlationCoefficient;
    const double q = loudnessCoefficient;

    meanLR += (l * r - meanLR) * c;
    meanLL += (l * l - meanLL) * c;
    meanRR += (r * r - meanRR) * c;

    // Linkwitz-Riley bands: low = LP(LP(x)) at the low split; mid = LP(LP(HP(HP(x)))) with the
    // high-pass at the low split and the low-pass at the high split; high = HP(HP(x)) at the high
    // split.
    double bandLeft[numBands], bandRight[numBands];
    const double input[2] = { l, r };
    double* const bands[2] = { bandLeft, bandRight };

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* st = bandStages[channel];
        const double x = input[channel];
        const auto split = st[0].tick (x);
        bands[channel][0] = st[1].tick (split.lowPass).lowPass;
        const double lowCut = st[2].tick (split.highPass).highPass;
        bands[channel][1] = st[4].tick (st[3].tick (lowCut).lowPass).lowPass;
        bands[channel][2] = st[6].tick (st[5].tick (x).highPass).highPass;
    }

    for (int band = 0; band < numBands; ++band)
    {
        const double bl = bandLeft[band];
        const double br = bandRight[band];
        bandMeanLR[band] += (bl * br - bandMeanLR[band]) * c;
        bandMeanLL[band] += (bl * bl - bandMeanLL[band]) * c;
        bandMeanRR[band] += (br * br - bandMeanRR[band]) * c;
    }

    const double kl = kHighPass[0].tick (kShelf[0].tick (l));
    const double kr = kHighPass[1].tick (kShelf[1].tick (r));
    const double mono = (kl + kr) * 0.5;
    kMeanLL += (kl * kl - kMeanLL) * q;
    kMeanRR += (kr * kr - kMeanRR) * q;
    kMeanMono += (mono * mono - kMeanMono) * q;

    runningPeakLeft = std::max (std::abs (left), runningPeakLeft);
    runningPeakRight = std::max (std::abs (right), runningPeakRight);

    if (--scopeCountdown <= 0)
    {
        scopeCountdown = scopeDecimation;
        pendingPoints[pendingCount++] = { left, right };

        if (pendingCount >= pendingPointsSize)
            flushScopePoints();
    }

    if (--frameCountdown <= 0)
    {
        frameCountdown = framePeriod;
        pushFrame();
    }
}

void DspEngine::pushFrame() noexcept
{
    AnalysisFrame f;

    const double power = (meanLL + meanRR) * 0.5;
    f.hasSignal = power > signalPower;
    f.levelFullDb = powerToDecibels (power, AnalysisFrame::floorDb);
    f.corrFull = f.hasSignal ? correlationOf (meanLR, meanLL, meanRR) : 0.0f;

    f.corrLow = correlationOf (bandMeanLR[0], bandMeanLL[0], bandMeanRR[0]);
    f.corrMid = correlationOf (bandMeanLR[1], bandMeanLL[1], bandMeanRR[1]);
    f.corrHigh = correlationOf (bandMeanLR[2], bandMeanLL[2], bandMeanRR[2]);
    f.levelLowDb = powerToDecibels ((bandMeanLL[0] + bandMeanRR[0]) * 0.5, AnalysisFrame::floorDb);
    f.levelMidDb = powerToDecibels ((bandMeanLL[1] + bandMeanRR[1]) * 0.5, AnalysisFrame::floorDb);
    f.levelHighDb = powerToDecibels ((bandMeanLL[2] + bandMeanRR[2]) * 0.5, AnalysisFrame::floorDb);

    f.loudnessLeftDb = powerToDecibels (kMeanLL, AnalysisFrame::floorDb);
    f.loudnessRightDb = powerToDecibels (kMeanRR, AnalysisFrame::floorDb);

    const double kPower = (kMeanLL + kMeanRR) * 0.5;
    f.monoDropDb = kPower > audibleKPower
                       ? std::clamp (static_cast<float> (10.0 * std::log10 (std::max (kMeanMono, smallestMonoPower) / kPower)),
                                     quietestMonoDropDb, 0.0f)
                       : 0.0f;

    f.peakLeft = runningPeakLeft;
    f.peakRight = runningPeakRight;
    runningPeakLeft = runningPeakRight = 0.0f;

    // The lowest drop only moves after the hold-off of continuous signal, so the attack of a
    // sound or the first moments after a reset cannot set it.
    if (kPower > holdOffKPower)
    {
        signalSamples = std::min (signalSamples + framePeriod, holdOffLimitFactor * holdOffSamples);

        if (signalSamples >= holdOffSamples && f.monoDropDb < lowestSinceReset)
        {
            lowestSinceReset = f.monoDropDb;
            lowestMonoDrop.store (lowestSinceReset);
        }
    }
    else
    {
        signalSamples = 0;
    }

    int start1, size1, start2, size2;
    frameFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 > 0)
    {
        frames[start1] = f;
        frameFifo.finishedWrite (1);
    }
}

void DspEngine::flushScopePoints() noexcept
{
    if (pendingCount <= 0)
        return;

    int start1, size1, start2, size2;
    scopeFifo.prepareToWrite (pendingCount, start1, size1, start2, size2);

    if (size1 > 0)
        std::memcpy (scopePoints + start1, pendingPoints, static_cast<size_t> (size1) * sizeof (ScopePoint));

    if (size2 > 0)
        std::memcpy (scopePoints + start2, pendingPoints + size1, static_cast<size_t> (size2) * sizeof (ScopePoint));

    // Points that did not fit are dropped: the audio thread never waits for the editor.
    scopeFifo.finishedWrite (size1 + size2);
    pendingCount = 0;
}

//==============================================================================================
int DspEngine::readFrames (AnalysisFrame* dest, int maxFrames) noexcept
{
    if (dest == nullptr || maxFrames <= 0)
        return 0;

    int start1, size1, start2, size2;
    frameFifo.prepareToRead (maxFrames, start1, size1, start2, size2);

    std::copy (frames + start1, frames + start1 + size1, dest);
    std::copy (frames + start2, frames + start2 + size2, dest + size1);

    frameFifo.finishedRead (size1 + size2);
    return size1 + size2;
}

int DspEngine::readScopePoints (ScopePoint* dest, int maxPoints) noexcept
{
    const int wanted = dest != nullptr ? std::max (0, maxPoints) : 0;
    const int waiting = scopeFifo.getNumReady();

    // The oldest points beyond what the caller takes are lost; only the read index moves, which
    // belongs to this side.
    if (wanted < waiting)
        scopeFifo.finishedRead (waiting - wanted);

    if (wanted == 0)
        return 0;

    int start1, size1, start2, size2;
    scopeFifo.prepareToRead (wanted, start1, size1, start2, size2);

    std::copy (scopePoints + start1, scopePoints + start1 + size1, dest);
    std::copy (scopePoints + start2, scopePoints + start2 + size2, dest + size1);

    scopeFifo.finishedRead (size1 + size2);
    return size1 + size2;
}

void DspEngine::discardScopePoints() noexcept
{
    scopeFifo.finishedRead (scopeFifo.getNumReady());
}
