#include "processor/MeterState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // One-pole step per frame: a time constant of about 60 frames (one second).
    constexpr float smoothingPerFrame = 0.0165f;

    // The first frame with signal after this little presence snaps the smoothed values to its own,
    // so the verdict does not start from stale values.
    constexpr float snapBelowPresence = 0.05f;

    // A low band this quiet, absolutely or against the whole signal, has no meaningful correlation.
    constexpr float lowGateDb = -70.0f;
    constexpr float lowGateBelowFullDb = 40.0f;

    // After this many ticks without frames (240 ms) the signal counts as gone.
    constexpr int framelessTicksBeforeSilence = 14;

    constexpr float clipAbove = 1.0f;
    constexpr float silentPeak = 1.0e-5f;
    constexpr float meterFallDbPerFrame = 0.33f;
    constexpr float holdFallDbPerFrame = 0.5f;
    constexpr int holdFrames = 90; // 1.5 s

    void move (float& value, float target) noexcept
    {
        value += (target - value) * smoothingPerFrame;
    }

    float peakToDb (float peak) noexcept
    {
        if (! (peak > silentPeak))
            return MeterState::peakFloorDb;

        return std::max (20.0f * std::log10 (peak), MeterState::peakFloorDb);
    }

    void runPeakMeter (float peak, int frames, float& meterDb, float& holdDb, int& holdFramesLeft) noexcept
    {
        const auto peakDb = peakToDb (peak);
        meterDb = std::max (meterDb - meterFallDbPerFrame * (float) frames, peakDb);

        if (peakDb >= holdDb)
        {
            holdDb = peakDb;
            holdFramesLeft = holdFrames;
            return;
        }

        // Stops at 0: a hold that is already falling needs no further count, and an unbounded
        // count would overflow after months of silence.
        holdFramesLeft = std::max (holdFramesLeft - frames, 0);

        if (holdFramesLeft <= 0)
            holdDb = std::max (holdDb - holdFallDbPerFrame * (float) frames, meterDb);
    }
}

MeterState::MeterState()
    : frameBuffer ((size_t) frameBufferSize)
{
    std::fill (std::begin (fullHistory), std::end (fullHistory), std::numeric_limits<float>::quiet_NaN());
    std::fill (std::begin (lowHistory), std::end (lowHistory), std::numeric_limits<float>::quiet_NaN());
}

void MeterState::update (const AnalysisFrame* frames, int numFrames, const ParameterSnapshot& snapshot)
{
    if (frames == nullptr || numFrames < 0)
        numFrames = 0;

    framesThisTick = numFrames;

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto maxLeft = 0.0f;
    auto maxRight = 0.0f;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto& f = frames[i];

        const auto lowJudged = f.hasSignal && f.levelLowDb > lowGateDb && f.levelLowDb > f.levelFullDb - lowGateBelowFullDb;
        fullHistory[historyWritePos] = f.hasSignal ? f.corrFull : nan;
        lowHistory[historyWritePos] = lowJudged ? f.corrLow : nan;
        historyWritePos = (historyWritePos + 1) % historySize;

        if (f.peakLeft > clipAbove)
            clipLeft = true;

        if (f.peakRight > clipAbove)
            clipRight = true;

        if (f.hasSignal)
        {
            const auto lowRelativeDb = f.levelLowDb - f.levelFullDb;
            const auto midRelativeDb = f.levelMidDb - f.levelFullDb;

            if (smoothed.presence < snapBelowPresence)
            {
                smoothed.corrFull = f.corrFull;
                smoothed.corrLow = f.corrLow;
                smoothed.corrMid = f.corrMid;
                smoothed.monoDropDb = f.monoDropDb;
                smoothed.lowRelativeDb = lowRelativeDb;
                smoothed.midRelativeDb = midRelativeDb;
            }

            move (smoothed.corrFull, f.corrFull);
            move (smoothed.corrLow, f.corrLow);
            move (smoothed.corrMid, f.corrMid);
            move (smoothed.monoDropDb, f.monoDropDb);
            move (smoothed.lowRelativeDb, lowRelativeDb);
            move (smoothed.midRelativeDb, midRelativeDb);
        }

        move (smoothed.presence, f.hasSignal ? 1.0f : 0.0f);

        latest = f;
        maxLeft = std::max (maxLeft, f.peakLeft);
        maxRight = std::max (maxRight, f.peakRight);
    }

    if (numFrames == 0)
    {
        // Saturates: the host may stop processing for months while the timer keeps running.
        if (framelessTicks < std::numeric_limits<int>::max())
            ++framelessTicks;

        if (framelessTicks > framelessTicksBeforeSilence)
        {
            latest.hasSignal = false;
            move (smoothed.presence, 0.0f);
        }
    }
    else
    {
        framelessTicks = 0;
    }

    const auto meterFrames = std::max (numFrames, 1);
    runPeakMeter (maxLeft, meterFrames, peakMeterLeftDb, peakHoldLeftDb, peakHoldFramesLeft);
    runPeakMeter (maxRight, meterFrames, peakMeterRightDb, peakHoldRightDb, peakHoldFramesRight);

    auto proposal = makeVerdict (smoothed, snapshot);
    const auto oldKind = verdict.kind;

    // A kind waiting to be accepted leaves the shown verdict whole, texts included.
    if (kindFilter.offer (proposal.kind))
        verdict = std::move (proposal);

    lampFilter.update (lampForSeverity (verdict.severity), verdict.kind != oldKind);
}
