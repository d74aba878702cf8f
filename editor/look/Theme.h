#pragma once

#include <juce_graphics/juce_graphics.h>

/** The palette of one colour theme. Two constant instances exist, darkTheme and lightTheme; one
    of them is current for the whole process, so every open editor shows the same theme.

    Painters read Theme::current() at paint time, so a switch needs a repaint (and a call of
    LarkLookAndFeel::applyThemeColours for the colours JUCE's widgets keep).
*/
struct Theme
{
    bool isDark;
    juce::Colour backgroundTop;   // top of the backdrop gradient
    juce::Colour background;      // bottom of the backdrop gradient, window fill
    juce::Colour glowA, glowB, glowC;
    float glowAlpha;              // opacity of the backdrop glows at their centre, 0..1
    juce::Colour cardFill;
    juce::Colour cardEdge;
    juce::Colour shadow;          // painters that set their own opacity use only its RGB
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour line;
    juce::Colour control;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentLight;     // second accent of the brand mark only
    juce::Colour onAccent;
    juce::Colour safe;
    juce::Colour check;
    juce::Colour notSafe;

    /** The current theme; lightTheme until the first select(). Message thread only. */
    static const Theme& current() noexcept;

    /** Makes darkTheme current when dark is true, else lightTheme. Message thread only. */
    static void select (bool dark) noexcept;
};

/** The two palettes; they never change after the module is loaded. Any thread may read them. */
extern const Theme darkTheme;
extern const Theme lightTheme;
