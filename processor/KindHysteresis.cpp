/*
 * A repeated candidate counts up; a different kind restarts the count at one.
 */
#include "processor/KindHysteresis.h"

bool KindHysteresis::offer (int proposedKind) noexcept
{
    if (proposedKind == accepted)
        return true;

    if (proposedKind == candidate)
    {
        ++candidateCount;
    }
    else
    {
        candidate = proposedKind;
        candidateCount = 1;
    }

    // While accepted is -1 the first offer wins at once; otherwise the 36th matching offer takes
    // over.
    if (accepted >= 0 && candidateCount < debounceTicks)
        return false;

    accepted = proposedKind;
    return true;
}
