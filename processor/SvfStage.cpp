/*
 * Computes the stage's trapezoidal coefficients from a clamped cutoff, prewarped through tan.
 */
#include "processor/SvfStage.h"

#include <juce_core/juce_core.h>

#include <cmath>

double setSvfCutoff (SvfStage& stage, double hz, double sampleRate) noexcept
{
    constexpr double lowestHz = 1.0; // also taken for a NaN
    constexpr double highestFractionOfRate = 0.49;

    // The negated comparison sends NaN to 1 Hz; at 48000 Hz, a 30000 Hz request becomes 23520 Hz.
    const double f = ! (hz >= lowestHz) ? lowestHz : std::min (hz, highestFractionOfRate * sampleRate);
    const double g = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
    stage.a1 = 1.0 / (1.0 + g * (g + SvfStage::damping));
    stage.a2 = g * stage.a1;
    stage.a3 = g * stage.a2;
    return g;
}
