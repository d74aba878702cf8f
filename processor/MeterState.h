#pragma once

#include "processor/AnalysisFrame.h"
#include "processor/KindHysteresis.h"
#include "processor/LampHysteresis.h"
#include "processor/ParameterSnapshot.h"
#include "processor/Verdict.h"

#include <juce_core/juce_core.h>

#include <vector>

// The message-thread half of the analysis: drains the frames the audio thread produced since the
// previous tick, keeps the eight-second correlation histories, smooths the values the verdict is
// decided from, runs the peak meters with their holds and clip latches, and settles the debounced
// verdict and lamp.
//
// Message thread only. The processor's timer updates it every 16 ms; the editor reads the fields
// directly in its listener call on the same thread, so nothing here is locked. The editor's only
// write is clearing the clip latches.
class MeterState
{
public:
    static constexpr int historySize = 480;     // 8 s at 60 frames per second
    static constexpr int frameBufferSize = 512; // more than the frame FIFO can ever hold
    static constexpr float peakFloorDb = -100.0f;

    // Initial state: empty (NaN) histories, meters at the floor, no verdict yet. Allocates the
    // frame buffer once.
    MeterState();

    // One tick: reads up to frameBufferSize frames from the source into frameBuffer, then update().
    // The source is the engine; anything with
    //     int readFrames (AnalysisFrame* dest, int maxFrames)
    // (returning the number of frames copied) will do. Message thread.
    template <typename FrameSource>
    void pullFrames (FrameSource& source, const ParameterSnapshot& snapshot)
    {
        const auto n = source.readFrames (frameBuffer.data(), frameBufferSize);
        update (frameBuffer.data(), juce::jlimit (0, frameBufferSize, static_cast<int> (n)), snapshot);
    }

    // One tick over numFrames frames, oldest first (frames may be null when numFrames is 0).
    // Allocates nothing but the verdict's texts. Message thread.
    void update (const AnalysisFrame* frames, int numFrames, const ParameterSnapshot& snapshot);

    // Correlation histories, one entry per frame; quiet NaN marks a frame without signal (and,
    // in lowHistory, a low band too quiet to judge). Both share historyWritePos: the entry there is
    // the oldest, the one before it the newest.
    float fullHistory[historySize];
    float lowHistory[historySize];
    int historyWritePos = 0;

    int framelessTicks = 0;  // consecutive ticks without a new frame (saturates)
    int framesThisTick = 0;  // frames consumed by the latest tick

    std::vector<AnalysisFrame> frameBuffer; // scratch for pullFrames, frameBufferSize frames

    AnalysisFrame latest;    // newest frame consumed; hasSignal drops after 15 frameless ticks
    VerdictInputs smoothed;  // about one second of smoothing

    // Peak meters and their holds, dB, floor peakFloorDb.
    float peakMeterLeftDb = peakFloorDb;
    float peakMeterRightDb = peakFloorDb;
    float peakHoldLeftDb = peakFloorDb;
    float peakHoldRightDb = peakFloorDb;
    int peakHoldFramesLeft = 0;   // frames before the hold starts to fall
    int peakHoldFramesRight = 0;

    // Set here when a channel's peak exceeds full scale; only the editor clears them.
    bool clipLeft = false;
    bool clipRight = false;

    KindHysteresis kindFilter;
    LampHysteresis lampFilter; // its lamp is the one published to the host and shown by the badge
    Verdict verdict;           // the verdict shown; its kind always equals kindFilter.accepted

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterState)
};
