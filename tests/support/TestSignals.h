#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Small, reproducible test signals shared by the unit, real-time and threaded tests.
struct StereoSignal
{
    std::vector<float> left;
    std::vector<float> right;

    int size() const { return static_cast<int> (left.size()); }
};

// Uncorrelated noise in -amplitude..amplitude on each channel, the same for the same seed.
inline StereoSignal makeNoise (int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    StereoSignal signal;
    signal.left.resize (static_cast<size_t> (numSamples));
    signal.right.resize (static_cast<size_t> (numSamples));

    for (int i = 0; i < numSamples; ++i)
    {
        signal.left[static_cast<size_t> (i)] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        signal.right[static_cast<size_t> (i)] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }

    return signal;
}

inline StereoSignal makeConstant (int numSamples, float left, float right)
{
    return { std::vector<float> (static_cast<size_t> (numSamples), left),
             std::vector<float> (static_cast<size_t> (numSamples), right) };
}
