// The audio thread produces frames and vectorscope points while the message thread drains them.
// The signal numbers every sample, so a torn or reordered frame or point shows in its values.

#include "processor/DspEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 4.0;
constexpr int blockSize = 256;
constexpr float step = 1.0e-6f;

// Sample i of the left channel is (i + 1) x step, the right channel its negative: rising all the
// way, distinct at float precision, and every frame's peak is its last sample.
float numberedSample (int index)
{
    return static_cast<float> (index + 1) * step;
}
} // namespace

TEST (AnalysisHandOver, FramesAndPointsArriveWholeAndInOrder)
{
    DspEngine engine;
    engine.prepare (sampleRate);

    const int length = static_cast<int> (seconds * sampleRate);
    const int framePeriod = engine.getFramePeriod();
    ASSERT_LT (length / framePeriod, DspEngine::frameFifoSize - 1) << "no frame may be dropped";

    // One block more than the audio thread plays: the message thread plays it at the end.
    const int total = length + blockSize;
    std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
    for (int i = 0; i < total; ++i)
    {
        left[static_cast<size_t> (i)] = numberedSample (i);
        right[static_cast<size_t> (i)] = -numberedSample (i);
    }

    std::atomic<bool> audioDone { false };

    std::thread audioThread ([&] {
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            engine.process (left.data() + start, right.data() + start, n);
        }

        audioDone = true;
    });

    // Message thread: drain until the audio thread is done and nothing waits any more.
    std::vector<AnalysisFrame> frameBuffer (DspEngine::frameFifoSize);
    std::vector<ScopePoint> pointBuffer (8192);
    int framesSeen = 0;
    int pointsSeen = 0;
    float lastPoint = 0.0f;
    int round = 0;

    for (bool finished = false; ! finished; ++round)
    {
        finished = audioDone.load();

        const int numFrames = engine.readFrames (frameBuffer.data(), DspEngine::frameFifoSize);

        for (int k = 0; k < numFrames; ++k, ++framesSeen)
        {
            const auto& f = frameBuffer[static_cast<size_t> (k)];
            const float expectedPeak = numberedSample ((framesSeen + 1) * framePeriod - 1);
            ASSERT_EQ (f.peakLeft, expectedPeak) << "frame " << framesSeen;
            ASSERT_EQ (f.peakRight, expectedPeak) << "frame " << framesSeen;
            ASSERT_TRUE (f.hasSignal || framesSeen < 5) << "frame " << framesSeen;
            ASSERT_EQ (f.corrFull, f.hasSignal ? -1.0f : 0.0f) << "frame " << framesSeen;
        }

        // Points may be dropped when the reader falls behind, but never torn or reordered.
        const int numPoints = engine.readScopePoints (pointBuffer.data(), static_cast<int> (pointBuffer.size()));

        for (int p = 0; p < numPoints; ++p, ++pointsSeen)
        {
            const auto& point = pointBuffer[static_cast<size_t> (p)];
            ASSERT_EQ (point.right, -point.left) << "point " << pointsSeen;
            ASSERT_GT (point.left, lastPoint) << "point " << pointsSeen;

            const int index = static_cast<int> (std::lround (point.left / step)) - 1;
            ASSERT_EQ (point.left, numberedSample (index)) << "point " << pointsSeen;
            lastPoint = point.left;
        }

        // The editor's Reset and the lowest drop's read-out also cross the threads.
        if (round % 7 == 0)
            engine.resetLowestRequested.exchange (true);

        const float lowest = engine.lowestMonoDrop.load();
        ASSERT_TRUE (lowest == 0.0f || lowest == -60.0f) << lowest;

        if (! finished)
            std::this_thread::yield();
    }

    audioThread.join();

    EXPECT_EQ (framesSeen, length / framePeriod);
    EXPECT_GT (pointsSeen, 0);

    // While the reader falls behind, the newest points may be the ones dropped, so the audio
    // thread's last point need not have arrived. Once the reader has caught up, a block's points
    // all arrive, its last one included.
    ASSERT_EQ (engine.readScopePoints (pointBuffer.data(), static_cast<int> (pointBuffer.size())), 0);
    engine.process (left.data() + length, right.data() + length, blockSize);

    ASSERT_EQ (engine.getScopeDecimation(), 1) << "every sample is a point at 48 kHz";
    const int numPoints = engine.readScopePoints (pointBuffer.data(), static_cast<int> (pointBuffer.size()));
    ASSERT_EQ (numPoints, blockSize);
    EXPECT_GT (pointBuffer.front().left, lastPoint);
    EXPECT_EQ (pointBuffer[static_cast<size_t> (numPoints - 1)].left, numberedSample (total - 1));
}
