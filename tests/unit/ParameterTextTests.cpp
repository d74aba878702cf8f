/*
 * Checks the parameters' text conversions against one table. Each row pairs a parameter's to-text
 * and from-text functions with a value, a text and a direction. The single test walks every row.
 * It formats the value and compares the result with the text, or parses the text and compares the
 * result with the value, or does both. The rows cover rounding ties, words in any case, stray
 * spaces, unit suffixes and typed numbers too large for a float.
 */
#include "processor/ParameterTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using ToText = juce::String (*) (float);
using FromText = float (*) (const juce::String&);

// Picks which of the two checks a row runs. A "both" row also asserts that the formatted text
// parses back to the same value.
enum class Direction
{
    toText,   // value -> text only
    fromText, // typed text -> value only
    both      // value -> text and that text back to the value
};

// One table row. The function pointers come from ParameterTexts.h, so each row names its
// conversion functions directly.
struct TextCase
{
    // Appears only in the failure trace. The conversion functions never receive it.
    const char* parameter;
    ToText toText;
    FromText fromText;
    Direction direction;
    // For fromText rows, this is the expected parse result. That includes infinity and the largest
    // float for the overflow rows.
    float value;
    // For toText rows, this must match the formatted output exactly, including the space before
    // the unit.
    const char* text;
};

// lowSplit and highSplit share the frequency functions, so their rows test one formatter on both
// sides of 1 kHz. For example, 150.5 becomes "150 Hz" and 151.5 becomes "152 Hz", because ties
// round to even. 12345 becomes "12.3 kHz". fromText rows may hold texts that toText never writes,
// such as "0.2k" or "3K".
const TextCase textCases[] = {
    // Mono bass: "Off" below 30 Hz, typed "off" in any case is 0.
    { "monoBass", monoBassToText, monoBassFromText, Direction::toText, 29.0f, "Off" },
    { "monoBass", monoBassToText, monoBassFromText, Direction::toText, 0.0f, "Off" },
    { "monoBass", monoBassToText, monoBassFromText, Direction::both, 30.0f, "30 Hz" },
    { "monoBass", monoBassToText, monoBassFromText, Direction::both, 120.0f, "120 Hz" },
    { "monoBass", monoBassToText, monoBassFromText, Direction::fromText, 0.0f, "OFF" },
    { "monoBass", monoBassToText, monoBassFromText, Direction::fromText, 0.0f, "oFf" },

    // Frequencies: whole Hz below 1 kHz (ties to even), kHz without trailing zeros above.
    { "lowSplit", frequencyToText, frequencyFromText, Direction::both, 150.0f, "150 Hz" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::toText, 150.5f, "150 Hz" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::toText, 151.5f, "152 Hz" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::toText, 999.7f, "1000 Hz" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::fromText, 200.0f, "0.2k" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::fromText, 150.0f, "  150" },
    { "lowSplit", frequencyToText, frequencyFromText, Direction::fromText, 0.0f, "low" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::both, 1000.0f, "1 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::both, 2500.0f, "2.5 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::both, 1250.0f, "1.25 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::both, 8000.0f, "8 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::toText, 10000.0f, "10 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::toText, 12345.0f, "12.3 kHz" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::fromText, 3000.0f, "3k" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::fromText, 3000.0f, "3K" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::fromText, 2500.0f, "2500 Hz" },

    // Width in whole percent.
    { "width", widthToText, widthFromText, Direction::both, 1.0f, "100 %" },
    { "width", widthToText, widthFromText, Direction::both, 0.0f, "0 %" },
    { "width", widthToText, widthFromText, Direction::both, 2.0f, "200 %" },
    { "width", widthToText, widthFromText, Direction::both, 0.5f, "50 %" },
    { "width", widthToText, widthFromText, Direction::fromText, 0.5f, "50" },
    { "width", widthToText, widthFromText, Direction::fromText, 1.5f, "150 %" },

    // Output: one decimal, halves away from zero, "+" only above zero, never "-0.0".
    { "output", outputToText, outputFromText, Direction::both, 0.0f, "0.0 dB" },
    { "output", outputToText, outputFromText, Direction::both, 0.1f, "+0.1 dB" },
    { "output", outputToText, outputFromText, Direction::both, -0.1f, "-0.1 dB" },
    { "output", outputToText, outputFromText, Direction::both, 3.5f, "+3.5 dB" },
    { "output", outputToText, outputFromText, Direction::both, -24.0f, "-24.0 dB" },
    { "output", outputToText, outputFromText, Direction::both, 12.0f, "+12.0 dB" },
    { "output", outputToText, outputFromText, Direction::toText, 0.05f, "+0.1 dB" },
    { "output", outputToText, outputFromText, Direction::toText, -0.05f, "-0.1 dB" },
    { "output", outputToText, outputFromText, Direction::toText, -0.04f, "0.0 dB" },
    { "output", outputToText, outputFromText, Direction::toText, -0.001f, "0.0 dB" },
    { "output", outputToText, outputFromText, Direction::fromText, -3.5f, "-3.5 dB" },
    { "output", outputToText, outputFromText, Direction::fromText, 3.5f, "+3.5" },

    // The verdict meter: three grades; typed words win over numbers, "not" before "safe".
    { "verdict", verdictToText, verdictFromText, Direction::toText, 0.5f, "Check" },
    { "verdict", verdictToText, verdictFromText, Direction::toText, 0.74f, "Check" },
    { "verdict", verdictToText, verdictFromText, Direction::toText, 0.25f, "Check" },
    { "verdict", verdictToText, verdictFromText, Direction::toText, 0.75f, "Safe" },
    { "verdict", verdictToText, verdictFromText, Direction::toText, 0.24f, "Not safe" },
    { "verdict", verdictToText, verdictFromText, Direction::both, 1.0f, "Safe" },
    { "verdict", verdictToText, verdictFromText, Direction::both, 0.0f, "Not safe" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 0.0f, "NOT SAFE" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 0.5f, "CHECK" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 1.0f, "safe" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 1.0f, "0.8" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 0.5f, "0.3" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 0.0f, "0.1" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 0.0f, "?" },

    // Typed numbers that would overflow JUCE's conversion, or a float.
    { "output", outputToText, outputFromText, Direction::fromText, std::numeric_limits<float>::infinity(), "1e9999999999 dB" },
    { "output", outputToText, outputFromText, Direction::fromText, -std::numeric_limits<float>::max(), "-1e300" },
    { "width", widthToText, widthFromText, Direction::fromText, 0.0f, "1e-9999999999 %" },
    { "highSplit", frequencyToText, frequencyFromText, Direction::fromText, std::numeric_limits<float>::max(), "99999999999999999999999999999999999999999 Hz" },
    { "verdict", verdictToText, verdictFromText, Direction::fromText, 1.0f, "1e9999999999" },
};
} // namespace

// The rows run in table order within one test, so the first broken row does not stop the later
// ones.
TEST (ParameterTexts, ValuesAndTypedTextsMapBothWays)
{
    for (const auto& c : textCases)
    {
        // Labels every failure in this iteration with the row's parameter, value and text. Without
        // it, all failures would point at the same two expectations.
        SCOPED_TRACE (juce::String (c.parameter) + " " + juce::String (c.value) + " \"" + c.text + "\"");

        // Skipped for fromText rows only, since texts such as "OFF" or "  150" are not what toText
        // writes.
        if (c.direction != Direction::fromText)
        {
            EXPECT_EQ (c.toText (c.value), juce::String (c.text));
        }

        // Skipped for toText rows only. These are lossy, as when 999.7 formats as "1000 Hz" or
        // 0.74 as "Check", so their text does not parse back to the value.
        if (c.direction != Direction::toText)
        {
            // EXPECT_FLOAT_EQ allows four units in the last place. Infinity still equals only
            // infinity, so an overflowing text must parse to exactly infinity or the largest float
            // as listed.
            EXPECT_FLOAT_EQ (c.fromText (c.text), c.value);
        }
    }
}
