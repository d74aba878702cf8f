/*
 * Formats numbers for display with a typographic minus sign, and leaves unsigned any value whose
 * rounded text reads as zero.
 */
#include "processor/ValueText.h"

#include <cmath>

const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
const juce::String noValueDash (juce::CharPointer_UTF8 ("\xe2\x80\x93"));

juce::String formatSigned (float value, int decimals)
{
    const auto magnitude = juce::String (std::abs (value), juce::jmax (0, decimals));

    // The rounded text is tested rather than the value, so -0.004 at 2 decimals gives "0.00" with
    // no sign.
    if (magnitude.getDoubleValue() == 0.0)
        return magnitude;

    return (value > 0.0f ? juce::String ("+") : minusSign) + magnitude;
}
