#pragma once

#include <juce_core/juce_core.h>

// The lamp the host and the badge see: the verdict's grade with "waiting" folded into check.
// Plain ints so that they can be stored, compared and debounced without casts.
namespace Lamp
{
    enum Value : int
    {
        safe = 0,
        check = 1,
        notSafe = 2
    };
}

// Severities, the grading scale shared by the verdict and the views' status colours.
namespace Severity
{
    enum Value : int
    {
        none = 0,
        safe = 1,
        check = 2,
        notSafe = 3
    };
}

// All of these are pure and may be called on any thread. Unknown lamp or severity values fall
// into the middle grade, so a corrupt value never shows as safe.

// Severity 1 gives Lamp::safe, 3 gives Lamp::notSafe, anything else (waiting included) Lamp::check.
int lampForSeverity (int severity) noexcept;

// Lamp::safe gives severity 1, Lamp::notSafe 3, anything else 2.
int severityForLamp (int lamp) noexcept;

// The lamp as the host's "verdict" value: safe 1.0, not safe 0.0, anything else 0.5.
float lampToValue (int lamp) noexcept;

// A "verdict" value back to a lamp: at least 0.75 safe, at least 0.25 check, else (NaN included)
// not safe.
int lampFromValue (float value) noexcept;

// "Safe", "Not safe" or "Check". Allocates.
juce::String lampName (int lamp);

// A typed lamp word or number: contains "not" (any case) -> not safe; else "check" -> check; else
// "safe" -> safe; else the number at the start of the text through lampFromValue.
int lampFromText (const juce::String& text);

// Status grade of a single mono drop reading in dB: above -2 safe, above -4 check, else not safe.
int severityForMonoDrop (float dropDb) noexcept;

// Status grade of a single correlation reading. The low band is held to a stricter standard
// (safe from 0.8, check from 0.5) than the full range and the other bands (0.3 and 0).
int severityForCorrelation (float correlation, bool lowBand) noexcept;
