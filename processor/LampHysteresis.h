#pragma once

#include "processor/VerdictGrades.h"

// Debounces the published lamp. The lamp never changes twice within debounceTicks ticks; after a
// change of the verdict's kind it follows as soon as that spacing allows; a change of grade within
// one kind needs debounceTicks consecutive proposals of the same new lamp. The first update takes
// its proposal at once. Message thread only (the processor's timer).
struct LampHysteresis
{
    static constexpr int debounceTicks = 36;

    // proposedLamp: a Lamp value; kindChangedThisTick: the accepted verdict kind changed this tick.
    void update (int proposedLamp, bool kindChangedThisTick) noexcept;

    int lamp = Lamp::check;
    int candidate = -1;              // -1: no candidate
    int candidateCount = 0;
    int ticksSinceChange = debounceTicks; // counts up to debounceTicks and stays there
    bool initialised = false;
    bool kindChanged = false;        // the kind changed since the lamp last settled
};
