/*
 * Converts between verdict severities, host lamps, the lamp's 0..1 parameter value and its text,
 * and grades single readings for the status colours. The int-to-int mappings send unrecognised
 * lamps and severities to check. Text is matched by keyword before any number is read from it.
 */
#include "processor/VerdictGrades.h"

#include "storage/XmlTextGuard.h"

namespace
{
    constexpr float safeValue = 1.0f;
    constexpr float checkValue = 0.5f;
    constexpr float notSafeValue = 0.0f;

    // Midpoints between the published values, so a host's rounding never changes the word.
    constexpr float safeFromValue = 0.75f;
    // With these midpoints, 0.7 reads as check and 0.8 as safe.
    constexpr float checkFromValue = 0.25f;
}

int lampForSeverity (int severity) noexcept
{
    if (severity == Severity::safe)
        return Lamp::safe;

    if (severity == Severity::notSafe)
        return Lamp::notSafe;

    return Lamp::check;
}

int severityForLamp (int lamp) noexcept
{
    if (lamp == Lamp::safe)
        return Severity::safe;

    if (lamp == Lamp::notSafe)
        return Severity::notSafe;

    return Severity::check;
}

float lampToValue (int lamp) noexcept
{
    if (lamp == Lamp::safe)
        return safeValue;

    if (lamp == Lamp::notSafe)
        return notSafeValue;

    return checkValue;
}

int lampFromValue (float value) noexcept
{
    if (value >= safeFromValue)
        return Lamp::safe;

    if (value >= checkFromValue)
        return Lamp::check;

    return Lamp::notSafe;
}

juce::String lampName (int lamp)
{
    if (lamp == Lamp::safe)
        return "Safe";

    if (lamp == Lamp::notSafe)
        return "Not safe";

    return "Check";
}

int lampFromText (const juce::String& text)
{
    // "not" is tested first: "Not safe" also contains "safe".
    if (text.containsIgnoreCase ("not"))
        return Lamp::notSafe;

    if (text.containsIgnoreCase ("check"))
        return Lamp::check;

    if (text.containsIgnoreCase ("safe"))
        return Lamp::safe;

    // A text with no lamp word is read as a number, so "0.9" gives safe and "0.3" gives check.
    return lampFromValue (XmlTextGuard::toFloat (text));
}

int severityForMonoDrop (float dropDb) noexcept
{
    // The comparisons are strict: exactly -2 dB grades as check and exactly -4 dB as not safe.
    if (dropDb > -2.0f)
        return Severity::safe;

    if (dropDb > -4.0f)
        return Severity::check;

    return Severity::notSafe;
}

int severityForCorrelation (float correlation, bool lowBand) noexcept
{
    // A correlation of 0.6 grades as check in the low band but safe elsewhere, and -0.1 is not
    // safe in both; NaN fails every test and grades as not safe.
    const auto safeFrom = lowBand ? 0.8f : 0.3f;
    const auto checkFrom = lowBand ? 0.5f : 0.0f;

    if (correlation >= safeFrom)
        return Severity::safe;

    if (correlation >= checkFrom)
        return Severity::check;

    return Severity::notSafe;
}
