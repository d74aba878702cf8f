/*
 * Checks the two built-in palettes against a table of expected ARGB values, their dark flags and
 * glow strengths, and that Theme::select changes which palette Theme::current returns. Colours are
 * reached through pointers to Theme members, so one loop covers every colour of both themes. The
 * selection fixture records the process-wide choice when it is constructed and puts it back in
 * TearDown, so later tests see the theme they started with.
 */
#include "editor/look/Theme.h"

#include <gtest/gtest.h>

namespace
{
// One row per Theme colour: a member pointer applied with .* to either palette object, plus the
// ARGB each palette must hold. A colour added to Theme is only checked once a row is added here.
struct ColourField
{
    const char* name;
    juce::Colour Theme::*field;
    juce::uint32 dark;
    juce::uint32 light;
};

// The palettes exactly as designed, alpha bytes included: translucent entries are drawn with
// these opacities wherever a painter sets none of its own.
const ColourField colourFields[] = {
    { "backgroundTop", &Theme::backgroundTop, 0xff0a2240, 0xffd3e7fd },
    { "background",    &Theme::background,    0xff06121f, 0xffeaf3ff },
    { "glowA",         &Theme::glowA,         0xff1e5aa8, 0xff9ccbff },
    { "glowB",         &Theme::glowB,         0xff0e6c80, 0xff8fe3f0 },
    { "glowC",         &Theme::glowC,         0xff2a3f8f, 0xffc9d8ff },
    { "cardFill",      &Theme::cardFill,      0xb810222e, 0xccffffff },
    { "cardEdge",      &Theme::cardEdge,      0x1affffff, 0xf2ffffff },
    { "shadow",        &Theme::shadow,        0x59000000, 0x1a062b3a },
    { "text",          &Theme::text,          0xffeef5f8, 0xff0a2540 },
    { "textDim",       &Theme::textDim,       0xffb3c4cc, 0xff364d69 },
    { "line",          &Theme::line,          0x21ffffff, 0xffd3deea },
    { "control",       &Theme::control,       0xff1c3442, 0xffe5effc },
    { "outline",       &Theme::outline,       0x2effffff, 0x380a2540 },
    { "accent",        &Theme::accent,        0xff6cb6ff, 0xff0a5fb4 },
    { "accentLight",   &Theme::accentLight,   0xffa6d3ff, 0xff2f8fe8 },
    { "onAccent",      &Theme::onAccent,      0xff04121c, 0xffffffff },
    { "safe",          &Theme::safe,          0xff4bd49a, 0xff0e7a55 },
    { "check",         &Theme::check,         0xffffb54d, 0xff8f5200 },
    { "notSafe",       &Theme::notSafe,       0xffff8a80, 0xffb3261e },
};

class ThemeSelection : public ::testing::Test
{
protected:
    // Restores the selection saved at construction, since Theme::select changes state shared by
    // the whole process.
    void TearDown() override { Theme::select (wasDark); }
    // Initialised when the fixture is constructed, which is before the test body calls select, so
    // it holds the choice from before the test.
    const bool wasDark = Theme::current().isDark;
};
} // namespace

TEST (Themes, EveryColourMatchesThePalette)
{
    for (const auto& f : colourFields)
    {
        // getARGB puts alpha in the top byte, so a change of opacity alone also fails; the
        // streamed name tells which row differs.
        EXPECT_EQ ((darkTheme.*(f.field)).getARGB(), f.dark) << "dark " << f.name;
        EXPECT_EQ ((lightTheme.*(f.field)).getARGB(), f.light) << "light " << f.name;
    }
}

TEST (Themes, FlagsAndGlowStrength)
{
    EXPECT_TRUE (darkTheme.isDark);
    EXPECT_FALSE (lightTheme.isDark);
    // EXPECT_FLOAT_EQ allows a few units in the last place, so a literal written as 0.35f compares
    // equal.
    EXPECT_FLOAT_EQ (darkTheme.glowAlpha, 0.35f);
    EXPECT_FLOAT_EQ (lightTheme.glowAlpha, 0.55f);
}

TEST_F (ThemeSelection, SelectSwitchesTheProcessWideTheme)
{
    Theme::select (true);
    // Compares addresses: current must hand back the palette object itself, not an equal copy.
    EXPECT_EQ (&Theme::current(), &darkTheme);
    Theme::select (false);
    EXPECT_EQ (&Theme::current(), &lightTheme);
    // A third switch checks that returning to dark after light works too.
    Theme::select (true);
    EXPECT_TRUE (Theme::current().isDark);
}
