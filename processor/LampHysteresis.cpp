/*
 * One call per timer tick; the spacing counter advances first, so ticks that return early still
 * count.
 */
#include "processor/LampHysteresis.h"

void LampHysteresis::update (int proposedLamp, bool kindChangedThisTick) noexcept
{
    if (ticksSinceChange < debounceTicks)
        ++ticksSinceChange;

    if (! initialised)
    {
        initialised = true;
        lamp = proposedLamp;
        return;
    }

    if (kindChangedThisTick)
        kindChanged = true;

    // Returning to the shown lamp drops the candidate and forgets a pending kind change.
    if (proposedLamp == lamp)
    {
        candidate = -1;
        candidateCount = 0;
        kindChanged = false;
        return;
    }

    if (proposedLamp == candidate)
    {
        ++candidateCount;
    }
    else
    {
        candidate = proposedLamp;
        candidateCount = 1;
    }

    // Within 36 ticks of the last change nothing moves; after that a kind change switches at once,
    // a grade change after 36 matching proposals.
    if (ticksSinceChange < debounceTicks || (! kindChanged && candidateCount < debounceTicks))
        return;

    lamp = proposedLamp;
    candidate = -1;
    candidateCount = 0;
    ticksSinceChange = 0;
    kindChanged = false;
}
