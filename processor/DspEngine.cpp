#include "processor/DspEngine.h"

#include "processor/AnalysisMath.h"
#include "processor/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double lowestUsableSampleRate = 1000.0;
constexpr double highestUsableSampleRate = 1.0e7;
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
    // NaN, infinities and rates no device has fall back like a rate that is too low: the frame
    // and hold-off counts below must fit an int.
    sampleRate = newSampleRate > lowestUsableSampleRate && newSampleRate <= highestUsableSampleRate
                     ? newSampleRate
                     : defaultSampleRate;

    monoBassFrequency.reset (sampleRate, monoBassGlideSeconds);
    monoBassAmount.reset (sampleRate, rampSeconds);
    width.reset (sampleRate, rampSeconds);
    outputGain.reset (sampleRate, rampSeconds);

    crossfadeStep = static_cast<float> (1.0 / (crossfadeSeconds * sampleRate));

    correlationCoefficient = onePoleCoefficient (correlationSeconds, sampleRate);
    loudnessCoefficient = onePoleCoefficient (loudnessSeconds, sampleRate);

    framePeriod = std::max (1, static_cast<int> (roundHalfToEven (sampleRate / framesPerSecond)));
    holdOffSamples = static_cast<int> (roundHalfToEven (holdOffSeconds * sampleRate));
    scopeDecimation = std::max (1, static_cast<int> (roundHalfToEven (sampleRate / scopeRate)));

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

void DspEngine::process (float* left, float* right, int numSamples) TESSALINE_NONBLOCKING
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // A plain load first keeps the read-modify-write off the common path.
    if (resetLowestRequested.load (std::memory_order_relaxed) && resetLowestRequested.exchange (false))
    {
        lowestSinceReset = 0.0f;
        lowestMonoDrop.store (0.0f);
        signalSamples = -static_cast<int> (roundHalfToEven (sampleRate));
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

    // Three passes over the block, each sample in the fixed order: Fix writes the fixed signal in
    // place, the analysis reads it, monitoring turns it into what the user hears. The analysis
    // and the monitoring never feed back into each other, so the split changes no result; it lets
    // each pass keep its own state in registers.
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

        left[i] = l;
        right[i] = r;
    }

    analyseBlock (left, right, numSamples);

    // Plain stereo without a fade leaves the fixed signal as it is.
    if (monitorCode != 0 || crossfade > 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i];
            const float r = right[i];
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
    }

    flushScopePoints();
}

//==============================================================================================
void DspEngine::analyseBlock (const float* left, const float* right, int numSamples) noexcept
{
    // Runs end where a frame is due, so the running values a frame reads are always current.
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, frameCountdown);
        analyseRun (left + done, right + done, run);
        done += run;

        if ((frameCountdown -= run) <= 0)
        {
            frameCountdown = framePeriod;
            pushFrame();
        }
    }
}

namespace
{
// One band stage for both channels at once (lane 0 left, lane 1 right); the arithmetic is the
// stage's own tick, lane by lane.
struct StagePair
{
    StagePair (const SvfStage& l, const SvfStage& r) noexcept
        : a1 (DoublePair::of (l.a1, r.a1)), a2 (DoublePair::of (l.a2, r.a2)), a3 (DoublePair::of (l.a3, r.a3)),
          ic1eq (DoublePair::of (l.ic1eq, r.ic1eq)), ic2eq (DoublePair::of (l.ic2eq, r.ic2eq))
    {
    }

    void storeStates (SvfStage& l, SvfStage& r) const noexcept
    {
        l.ic1eq = ic1eq.first();
        r.ic1eq = ic1eq.second();
        l.ic2eq = ic2eq.first();
        r.ic2eq = ic2eq.second();
    }

    struct Outputs
    {
        DoublePair lowPass;
        DoublePair highPass;
    };

    Outputs tick (DoublePair input) noexcept
    {
        const auto two = DoublePair::both (2.0);
        const auto damping = DoublePair::both (SvfStage::damping);
        const auto diff = input - ic2eq;
        const auto band = a1 * ic1eq + a2 * diff;
        const auto low = ic2eq + a2 * ic1eq + a3 * diff;
        ic1eq = two * band - ic1eq;
        ic2eq = two * low - ic2eq;
        return { low, input - damping * band - low };
    }

    DoublePair a1, a2, a3, ic1eq, ic2eq;
};

// One K-weighting section for both channels; the arithmetic is Biquad::tick, lane by lane.
struct BiquadPair
{
    BiquadPair (const Biquad& l, const Biquad& r) noexcept
        : b0 (DoublePair::of (l.b0, r.b0)), b1 (DoublePair::of (l.b1, r.b1)), b2 (DoublePair::of (l.b2, r.b2)),
          a1 (DoublePair::of (l.a1, r.a1)), a2 (DoublePair::of (l.a2, r.a2)),
          s1 (DoublePair::of (l.s1, r.s1)), s2 (DoublePair::of (l.s2, r.s2))
    {
    }

    void storeStates (Biquad& l, Biquad& r) const noexcept
    {
        l.s1 = s1.first();
        r.s1 = s1.second();
        l.s2 = s2.first();
        r.s2 = s2.second();
    }

    DoublePair tick (DoublePair x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    DoublePair b0, b1, b2, a1, a2, s1, s2;
};

// One-pole running mean: mean += (value - mean) x coefficient.
inline void follow (DoublePair& mean, DoublePair value, DoublePair coefficient) noexcept
{
    mean = mean + (value - mean) * coefficient;
}
} // namespace

void DspEngine::analyseRun (const float* left, const float* right, int n) noexcept
{
    // The running means and filter states live in locals for the run and go back at its end.
    // Pairs hold {left, right} of a filter, or two means that are updated alike.
    const auto c = DoublePair::both (correlationCoefficient);
    const auto q = DoublePair::both (loudnessCoefficient);
    auto meanSquares = DoublePair::of (meanLL, meanRR);
    auto meanProductsFullLow = DoublePair::of (meanLR, bandMeanLR[0]);
    auto meanProductsMidHigh = DoublePair::of (bandMeanLR[1], bandMeanLR[2]);
    DoublePair bandSquares[numBands] = { DoublePair::of (bandMeanLL[0], bandMeanRR[0]),
                                         DoublePair::of (bandMeanLL[1], bandMeanRR[1]),
                                         DoublePair::of (bandMeanLL[2], bandMeanRR[2]) };
    auto kSquares = DoublePair::of (kMeanLL, kMeanRR);
    double kMono = kMeanMono;
    const double qScalar = loudnessCoefficient;

    StagePair st[bandStagesPerChannel] = {
        { bandStages[0][0], bandStages[1][0] }, { bandStages[0][1], bandStages[1][1] },
        { bandStages[0][2], bandStages[1][2] }, { bandStages[0][3], bandStages[1][3] },
        { bandStages[0][4], bandStages[1][4] }, { bandStages[0][5], bandStages[1][5] },
        { bandStages[0][6], bandStages[1][6] },
    };
    BiquadPair shelf { kShelf[0], kShelf[1] };
    BiquadPair highPass { kHighPass[0], kHighPass[1] };

    for (int i = 0; i < n; ++i)
    {
        const auto x = DoublePair::of (limitForAnalysis (left[i], meanSquares.first()),
                                       limitForAnalysis (right[i], meanSquares.second()));

        follow (meanSquares, x * x, c);

        // Linkwitz-Riley bands: low = LP(LP(x)) at the low split; mid = LP(LP(HP(HP(x)))) with
        // the high-pass at the low split and the low-pass at the high split; high = HP(HP(x)) at
        // the high split.
        const auto split = st[0].tick (x);
        const auto low = st[1].tick (split.lowPass).lowPass;
        const auto lowCut = st[2].tick (split.highPass).highPass;
        const auto mid = st[4].tick (st[3].tick (lowCut).lowPass).lowPass;
        const auto high = st[6].tick (st[5].tick (x).highPass).highPass;

        // {L x R, lowL x lowR} and {midL x midR, highL x highR}.
        follow (meanProductsFullLow, DoublePair::firsts (x, low) * DoublePair::seconds (x, low), c);
        follow (meanProductsMidHigh, DoublePair::firsts (mid, high) * DoublePair::seconds (mid, high), c);
        follow (bandSquares[0], low * low, c);
        follow (bandSquares[1], mid * mid, c);
        follow (bandSquares[2], high * high, c);

        const auto k = highPass.tick (shelf.tick (x));
        follow (kSquares, k * k, q);
        const double mono = (k.first() + k.second()) * 0.5;
        kMono += (mono * mono - kMono) * qScalar;
    }

    meanLL = meanSquares.first();
    meanRR = meanSquares.second();
    meanLR = meanProductsFullLow.first();
    bandMeanLR[0] = meanProductsFullLow.second();
    bandMeanLR[1] = meanProductsMidHigh.first();
    bandMeanLR[2] = meanProductsMidHigh.second();

    for (int band = 0; band < numBands; ++band)
    {
        bandMeanLL[band] = bandSquares[band].first();
        bandMeanRR[band] = bandSquares[band].second();
    }

    kMeanLL = kSquares.first();
    kMeanRR = kSquares.second();
    kMeanMono = kMono;

    for (int stage = 0; stage < bandStagesPerChannel; ++stage)
        st[stage].storeStates (bandStages[0][stage], bandStages[1][stage]);

    shelf.storeStates (kShelf[0], kShelf[1]);
    highPass.storeStates (kHighPass[0], kHighPass[1]);

    // Peaks: the largest magnitude does not depend on the order the samples are looked at.
    float peakLeft = runningPeakLeft;
    float peakRight = runningPeakRight;

    for (int i = 0; i < n; ++i)
    {
        peakLeft = std::max (std::abs (left[i]), peakLeft);
        peakRight = std::max (std::abs (right[i]), peakRight);
    }

    runningPeakLeft = peakLeft;
    runningPeakRight = peakRight;

    // Vectorscope: one point every scopeDecimation samples, counted across runs and blocks.
    int next = scopeCountdown - 1;

    for (; next < n; next += scopeDecimation)
    {
        pendingPoints[pendingCount++] = { left[next], right[next] };

        if (pendingCount >= pendingPointsSize)
            flushScopePoints();
    }

    scopeCountdown = next - n + 1;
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
