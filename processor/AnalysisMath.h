#pragma once

#include "processor/Biquad.h"

#include <algorithm>
#include <cmath>

// Small pure helpers of the analysis. Any thread.

// Correlation of two signals from their running means of L x R, L squared and R squared, -1..1;
// 0 when both are too quiet to judge (their powers add up to less than 2e-9).
float correlationOf (double meanLR, double meanLL, double meanRR) noexcept;

// A power (mean square, linear) in dB, never below floorDb; floorDb for anything not above 1e-12.
float powerToDecibels (double power, float floorDb) noexcept;

// The nearest integer to value, a tie going to the even neighbour (122.5 gives 122, 123.5 gives
// 124). Unlike std::nearbyint it does not depend on the rounding mode of the floating-point
// environment, which a host may change. Values beyond the range of long give what std::lround
// gives them.
long roundHalfToEven (double value) noexcept;

// Coefficient of a one-pole smoother with the given time constant in seconds at a sample rate in
// Hz: each sample moves the mean by this share of the distance to the new value.
double onePoleCoefficient (double seconds, double sampleRate) noexcept;

// Designs the two sections of the K-weighting (a high-frequency shelf of about +4 dB, then a
// high-pass near 38 Hz) for a sample rate in Hz, by the bilinear transform of the published
// analogue prototypes. At 48 kHz this yields the published coefficient table. The states are
// left alone.
void computeKWeighting (double sampleRate, Biquad& shelf, Biquad& highPass) noexcept;

// A sample as the running means and band filters take it (channel's running mean square given,
// linear). A single absurd sample (a fault upstream: no real mix reaches +40 dBFS) would fill the
// means with so much power that they need up to a minute to forget it. So each sample counts at
// most 40 dB above its channel's running RMS, never above +40 dBFS, and always up to -20 dBFS.
// Real music stays far inside these bounds; only the first few samples of an attack straight out
// of silence are held back, for well under a millisecond.
inline double limitForAnalysis (float sample, double meanSquare) noexcept
{
    constexpr double aboveRmsSquared = 1.0e4;     // (+40 dB)^2
    constexpr double loudestSquared = 1.0e4;      // (+40 dBFS)^2
    constexpr double alwaysTakenSquared = 1.0e-2; // (-20 dBFS)^2

    const double x = sample;
    const double limitSquared = std::min (loudestSquared, std::max (alwaysTakenSquared, aboveRmsSquared * meanSquare));

    return x * x <= limitSquared ? x : std::copysign (std::sqrt (limitSquared), x);
}
