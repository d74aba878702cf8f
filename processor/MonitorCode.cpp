/*
 * Packs a snapshot's flip, swap and listen mode into one monitor code.
 */
#include "processor/MonitorCode.h"

#include <algorithm>

MonitorCode monitorCodeOf (const ParameterSnapshot& snapshot) noexcept
{
    // Clamping keeps listen within the low three bits, e.g. 9 becomes 5.
    const int listen = std::clamp (snapshot.listen,
                                   static_cast<int> (ListenMode::stereo),
                                   static_cast<int> (ListenMode::right));
    return (snapshot.flip ? MonitorCodeBits::flipBit : 0)
         | (snapshot.swap ? MonitorCodeBits::swapBit : 0)
         | listen;
}
