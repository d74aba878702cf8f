#pragma once

#include "processor/ParameterSnapshot.h"
#include "processor/VerdictGrades.h"

#include <juce_core/juce_core.h>

// The smoothed analysis values the verdict is decided from (see MeterState). Correlations -1..1;
// the mono drop in dB (-60..0); the band levels relative to the whole signal's level in dB;
// presence 0..1, the share of recent frames that carried signal.
struct VerdictInputs
{
    float corrFull = 0.0f;
    float corrLow = 0.0f;
    float corrMid = 0.0f;
    float monoDropDb = 0.0f;
    float lowRelativeDb = -120.0f;
    float midRelativeDb = -120.0f;
    float presence = 0.0f;
};

// What the verdict found. Plain ints: the kind is stored, compared and debounced as an int, and
// -1 stands for "nothing decided yet".
namespace VerdictKind
{
    enum Value : int
    {
        none = -1,
        waiting = 0,
        mostlyCancels = 1,
        partsCancel = 2,
        wideLowsNoMonoBass = 3,
        wideLowsRaiseMonoBass = 4,
        wideLowsAfterMonoBass = 5,
        veryWide = 6,
        midsCancel = 7,
        mono = 8,
        safe = 9
    };
}

// The plug-in's answer to "does this mix survive mono?": a kind, a severity (Severity::none only
// while waiting) and the texts shown to the user. An empty fix means no one-click fix is offered.
struct Verdict
{
    int kind = VerdictKind::none;
    int severity = Severity::none;
    juce::String title;
    juce::String message;
    juce::String advice;
    juce::String fix;
};

// Decides the undebounced verdict for one moment from the smoothed inputs and the current
// parameters. Message thread only in practice (it builds strings); pure otherwise.
Verdict makeVerdict (const VerdictInputs& inputs, const ParameterSnapshot& parameters);
