#pragma once

#include <juce_core/juce_core.h>

// U+2212 MINUS SIGN: the sign of negative numbers and of negative labels composed by the views.
// Built when the module loads and never changed afterwards, so any thread may read it.
extern const juce::String minusSign;

// U+2013 EN DASH: shown in place of a number when there is nothing to show. Same lifetime as
// minusSign.
extern const juce::String noValueDash;

// |value| written with the given number of decimals (0 decimals: up to six significant digits, so
// 0.5 stays "0.5"), led by "+" when positive and minusSign when negative. A value that rounds to
// zero at that precision carries no sign ("0.00", never "-0.00"). Any thread; allocates.
juce::String formatSigned (float value, int decimals);
