/*
 * Checks that KeyText writes numbers exactly as formatSigned and juce::String (value, decimals)
 * write them, and that whole keys compare and cut off as expected. The first test runs fixed edge
 * values, then 20000 seeded random ones, through appendSigned and appendFixed at one and two
 * decimals. The second test chains appends, compares keys and fills a key past its capacity.
 */
#include "editor/views/KeyText.h"
#include "processor/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A view repaints when its key changes, so a key must write a number exactly as the view shows it.
TEST (KeyText, NumbersReadAsTheViewsWriteThem)
{
    // Signed zeros, values on either side of a half unit at one or two decimals (0.005, -0.05,
    // 0.0499999) and both infinities are where rounding and sign handling can differ from the
    // reference formatters.
    const float values[] = { 0.0f, -0.0f, 0.5f, -0.5f, 0.004f, -0.004f, 0.005f, -0.005f, 0.125f, -0.125f, 0.35f,
                             -0.049f, -0.05f, 1.0f, -1.0f, 12.34f, -99.95f, -100.0f, 0.0499999f, 123456.7f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto value : values)
    {
        for (const int decimals : { 1, 2 })
        {
            // Nine digits show the exact float, so a failure near a rounding boundary names the
            // value that caused it.
            SCOPED_TRACE (juce::String (value, 9) + " at " + juce::String (decimals) + " decimals");
            EXPECT_EQ (KeyText().appendSigned (value, decimals).toString(), formatSigned (value, decimals));
            EXPECT_EQ (KeyText().appendFixed (value, decimals).toString(), juce::String (value, decimals));
        }
    }

    // Values like the meters': a spread of magnitudes, many near a rounding boundary.
    juce::Random random (11);

    for (int i = 0; i < 20000; ++i)
    {
        // A value in [-1, 1) scaled by a power of ten from 10^-2 to 10^3; for example nextFloat
        // 0.75 and nextInt 4 give 0.5 * 100 = 50.
        const auto value = (random.nextFloat() * 2.0f - 1.0f) * std::pow (10.0f, (float) (random.nextInt (6) - 2));
        const auto decimals = 1 + (i % 2);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ (KeyText().appendSigned (value, decimals).toString(), formatSigned (value, decimals)) << value;
        ASSERT_EQ (KeyText().appendFixed (value, decimals).toString(), juce::String (value, decimals)) << value;
    }
}

TEST (KeyText, ComparesWholeKeysAndCutsTheTooLongShort)
{
    KeyText a, b;
    a.appendFlag (true).append ("|").appendSigned (-0.25f, 2);
    b.appendFlag (true).append ("|").appendSigned (-0.25f, 2);
    EXPECT_TRUE (a == b);

    b.appendFlag (false);
    EXPECT_TRUE (a != b) << "a longer key differs";
    // The two doubles differ only in low bits, which one or two decimals would hide, so
    // appendExact must keep them apart.
    EXPECT_TRUE (KeyText().appendExact (0.1) != KeyText().appendExact (0.1 + 1e-15)) << "exact values keep every bit";

    a.clear();
    EXPECT_EQ (a.toString(), "");

    // capacity appends of two characters ask for twice the capacity, and the key keeps only the
    // first capacity characters.
    for (int i = 0; i < KeyText::capacity; ++i)
        a.append ("12");

    EXPECT_EQ (a.toString().length(), KeyText::capacity);
}
