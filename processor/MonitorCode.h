#pragma once

#include "processor/ParameterSnapshot.h"

// The monitoring path as one int: bits 0-2 the ListenMode, swapBit for swap, flipBit for flip.
using MonitorCode = int;

namespace MonitorCodeBits
{
constexpr int listenMask = 7;
constexpr int swapBit = 8;
constexpr int flipBit = 16;
} // namespace MonitorCodeBits

// The monitor code of a snapshot, its listen mode limited to 0..5. Any thread.
MonitorCode monitorCodeOf (const ParameterSnapshot& snapshot) noexcept;
