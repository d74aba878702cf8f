#pragma once

// Debounces the verdict kind: the first kind offered is taken at once; after that a new kind must
// be offered debounceTicks times, with no third kind offered in between, before it replaces the
// accepted one. Offers of the accepted kind in between neither count nor restart the count.
// Message thread only (the processor's timer).
struct KindHysteresis
{
    static constexpr int debounceTicks = 36;

    // Returns true when proposedKind is (now) the accepted kind.
    bool offer (int proposedKind) noexcept;

    int accepted = -1;      // -1: nothing accepted yet
    int candidate = -1;     // -1: no candidate
    int candidateCount = 0;
};
