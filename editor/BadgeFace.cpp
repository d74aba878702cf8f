/*
 * Draws the compact badge's face: a round tile in the colour of the current severity, with the
 * word beside it sized to fit a fixed box. setState stores the pair and repaints only when either
 * value changes. paint reads its colours from Theme::current() each time, so a theme change needs
 * a repaint.
 */
#include "editor/BadgeFace.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "processor/VerdictGrades.h"

namespace
{
// Places at the badge's design size (300 x 120), in pixels.
const juce::Rectangle<float> lampArea { 26.0f, 30.0f, 56.0f, 56.0f };
constexpr float lampCorner = 28.0f;   // half the lamp: a round tile
constexpr float lampStrength = 1.0f;
// The word box starts to the right of the lamp, and its width is the one wordHeightFor measures
// against.
const juce::Rectangle<int> wordArea { 98, 30, BadgeFace::wordBoxWidth, 56 };
} // namespace

BadgeFace::BadgeFace()
{
    setInterceptsMouseClicks (false, false);
}

BadgeFace::~BadgeFace() = default;

void BadgeFace::setState (int newLamp, const juce::String& newWord)
{
    // Returning early matters because the badge's update calls this on every tick.
    if (newLamp == lamp && newWord == word)
        return;

    lamp = newLamp;
    word = newWord;
    repaint();
}

float BadgeFace::wordHeightFor (const juce::String& text)
{
    // Steps down one whole pixel at a time, so it makes at most 12 measurements per paint; the
    // first height that fits is returned.
    for (auto height = largestWordHeight; height >= smallestMeasuredHeight; height -= 1.0f)
        if (textWidth (makeFont (FontWeight::bold, height), text) <= (float) wordBoxWidth)
            return height;

    return fallbackWordHeight;
}

juce::Colour BadgeFace::lampColour (int lampValue)
{
    const auto& theme = Theme::current();

    switch (lampValue)
    {
        case Severity::safe:    return theme.safe;
        case Severity::check:   return theme.check;
        case Severity::notSafe: return theme.notSafe;
        // Severity::none and any unknown value fall back to the dim text colour.
        default:                return theme.textDim;
    }
}

void BadgeFace::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    // lit is passed to drawTile and also chooses text or textDim for the word.
    const auto lit = lamp != Severity::none;

    drawTile (g, lampArea, lampCorner, lampColour (lamp), lit, false, lampStrength);

    g.setColour (lit ? theme.text : theme.textDim);
    g.setFont (makeFont (FontWeight::bold, wordHeightFor (word)));
    // The final false means no ellipsis, so a word too wide even at 18 px is cut off at the edge
    // of the box.
    g.drawText (word, wordArea, juce::Justification::centredLeft, false);
}
