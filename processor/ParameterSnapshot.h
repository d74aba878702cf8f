#pragma once

// The listen modes, in the order of the "listen" parameter's choices.
enum class ListenMode : int
{
    stereo = 0,
    mono = 1,
    mid = 2,
    side = 3,
    left = 4,
    right = 5
};

// The parameter values of one moment, read from the parameters' atomics. Plain data: any thread
// may hold a copy. Frequencies in Hz, width as a factor (1 = 100 %), output in dB.
struct ParameterSnapshot
{
    int listen = static_cast<int> (ListenMode::stereo); // 0..5
    bool swap = false;
    bool flip = false;
    float monoBassHz = 0.0f;   // below 30 means off
    float width = 1.0f;        // 0..2
    float outputDb = 0.0f;
    float lowSplitHz = 150.0f;
    float highSplitHz = 2500.0f;
    bool offline = false;      // set only by the block operation while the host renders offline
};
