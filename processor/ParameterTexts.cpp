/*
 * Converts the plug-in's float parameter values to display texts and back, and installs a pair of
 * these converters in JUCE parameter attributes. Frequencies read in Hz below 1 kHz and in kHz
 * above it, without trailing zeros; width reads as a rounded percentage, output as signed dB with
 * one decimal, and the verdict as a lamp name. Parsing relies on XmlTextGuard::toFloat plus
 * keyword checks for "k" and "off".
 */
#include "processor/ParameterTexts.h"

#include "processor/VerdictGrades.h"
#include "storage/XmlTextGuard.h"

#include <cmath>

namespace ParamIDs
{
const juce::String listen { "listen" };
const juce::String swap { "swap" };
const juce::String flip { "flip" };
const juce::String monoBass { "monoBass" };
const juce::String width { "width" };
const juce::String output { "output" };
const juce::String lowSplit { "lowSplit" };
const juce::String highSplit { "highSplit" };
const juce::String verdict { "verdict" };
} // namespace ParamIDs

namespace
{
constexpr float kiloHertz = 1000.0f;
constexpr float tenKiloHertz = 10000.0f;
constexpr float monoBassOffBelowHz = 30.0f;
constexpr float percent = 100.0f;
constexpr float showPlusAbove = 0.04f;

// Strips trailing zeros, then a bare decimal point, e.g. "2.50" gives "2.5" and "3.00" gives "3".
juce::String withoutTrailingZeros (juce::String text)
{
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);

    return text;
}
} // namespace

juce::String frequencyToText (float hz)
{
    if (hz < kiloHertz)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float khz = hz / kiloHertz;
    // Two decimals below 10 kHz and one above: 1250 Hz reads "1.25 kHz", 12000 Hz reads "12 kHz".
    const int decimals = hz < tenKiloHertz ? 2 : 1;
    return withoutTrailingZeros (juce::String (static_cast<double> (khz), decimals)) + " kHz";
}

float frequencyFromText (const juce::String& text)
{
    const float number = XmlTextGuard::toFloat (text);
    // Any k in the text, as in "2.5 kHz", scales the number by 1000 to Hz.
    return text.containsIgnoreCase ("k") ? number * kiloHertz : number;
}

juce::String monoBassToText (float hz)
{
    if (hz < monoBassOffBelowHz)
        return "Off";

    return frequencyToText (hz);
}

float monoBassFromText (const juce::String& text)
{
    // Off maps to 0, which is below the 30 Hz threshold that shows as Off.
    if (text.containsIgnoreCase ("off"))
        return 0.0f;

    return frequencyFromText (text);
}

juce::String widthToText (float factor)
{
    return juce::String (juce::roundToInt (factor * percent)) + " %";
}

float widthFromText (const juce::String& text)
{
    // A typed percentage becomes a factor: "150" gives 1.5.
    return XmlTextGuard::toFloat (text) / percent;
}

juce::String outputToText (float db)
{
    // Halves round away from zero here (std::round), unlike the other texts. A value that rounds
    // to zero from below would be a negative zero and read "-0.0 dB"; it is written as 0.
    float rounded = std::round (db * 10.0f) / 10.0f;

    if (std::abs (rounded) < showPlusAbove)
        rounded = 0.0f;
    // Only positive values get a plus: 1.25 rounds to 1.3 and reads "+1.3 dB".
    const juce::String sign = rounded > showPlusAbove ? "+" : "";
    return sign + juce::String (static_cast<double> (rounded), 1) + " dB";
}

float outputFromText (const juce::String& text)
{
    return XmlTextGuard::toFloat (text);
}

juce::String verdictToText (float value)
{
    // The value is mapped to a lamp first, so the text always names a lamp.
    return lampName (lampFromValue (value));
}

float verdictFromText (const juce::String& text)
{
    return lampToValue (lampFromText (text));
}

juce::AudioParameterFloatAttributes makeFloatAttributes (std::function<juce::String (float)> toText,
                                                         std::function<float (const juce::String&)> fromText)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([toText = std::move (toText)] (float value, int) { return toText (value); })
        .withValueFromStringFunction (std::move (fromText));
}
