#include "processor/AnalysisMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double quietPowerSum = 2.0e-9;
constexpr double smallestProduct = 1.0e-30;
constexpr double smallestPower = 1.0e-12;

// The analogue prototypes of the K-weighting, as tan arguments (pi x corner frequency) in Hz.
constexpr double shelfAngleTimesRate = 5284.078578647628;   // pi x 1681.974450955533 Hz
constexpr double shelfGainExponent = 0.19999219269866736;   // Vh = 10^this, about +4 dB
constexpr double shelfBandExponent = 0.4996667741545416;    // Vb = Vh^this
constexpr double shelfQ = 0.7071752369554196;
constexpr double highPassAngleTimesRate = 119.8061151453059; // pi x 38.13547087602444 Hz
constexpr double highPassQ = 0.5003270373238773;

// At rates below about 3.4 kHz the shelf's corner lies above the Nyquist frequency and its
// bilinear design turns unstable; the corner is held just below Nyquist there, as the band
// filters are.
constexpr double largestAngle = 0.49 * juce::MathConstants<double>::pi;
} // namespace

float correlationOf (double meanLR, double meanLL, double meanRR) noexcept
{
    if (meanLL + meanRR < quietPowerSum)
        return 0.0f;

    const double correlation = meanLR / std::sqrt (std::max (meanLL * meanRR, smallestProduct));
    return static_cast<float> (std::clamp (correlation, -1.0, 1.0));
}

long roundHalfToEven (double value) noexcept
{
    // std::round takes ties away from zero whatever the rounding mode; a tie whose away-rounded
    // value is odd steps back towards zero to its even neighbour. Values of 2^52 and beyond are
    // whole numbers already and never tie.
    const double away = std::round (value);

    if (std::abs (value - std::trunc (value)) == 0.5 && std::fmod (away, 2.0) != 0.0)
        return std::lround (away - std::copysign (1.0, value));

    return std::lround (away);
}

float powerToDecibels (double power, float floorDb) noexcept
{
    if (! (power > smallestPower))
        return floorDb;

    return std::max (static_cast<float> (10.0 * std::log10 (power)), floorDb);
}

double onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

void computeKWeighting (double sampleRate, Biquad& shelf, Biquad& highPass) noexcept
{
    {
        const double k = std::tan (std::min (shelfAngleTimesRate / sampleRate, largestAngle));
        const double vh = std::pow (10.0, shelfGainExponent);
        const double vb = std::pow (vh, shelfBandExponent);
        const double a0 = 1.0 + k / shelfQ + k * k;
        shelf.b0 = (vh + vb * k / shelfQ + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / shelfQ + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }

    {
        const double k = std::tan (highPassAngleTimesRate / sampleRate);
        const double a0 = 1.0 + k / highPassQ + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / highPassQ + k * k) / a0;
    }
}
