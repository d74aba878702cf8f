#include "editor/controls/IconButton.h"

#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"

namespace
{
// Arrow geometry in pixels from the centre: each shaft runs from shaftInner to shaftOuter along
// the diagonal; each head is an open corner at the shaft's tip reaching back to headStart.
constexpr float shaftInner = 1.5f;
constexpr float shaftOuter = 6.5f;
constexpr float headStart = 2.3f;
constexpr float pressedShift = 0.5f;
} // namespace

juce::Path IconButton::makeExpandGlyph (float cx, float cy)
{
    juce::Path path;

    for (const auto s : { 1.0f, -1.0f })
    {
        path.startNewSubPath (cx + shaftInner * s, cy - shaftInner * s);
        path.lineTo (cx + shaftOuter * s, cy - shaftOuter * s);

        path.startNewSubPath (cx + headStart * s, cy - shaftOuter * s);
        path.lineTo (cx + shaftOuter * s, cy - shaftOuter * s);
        path.lineTo (cx + shaftOuter * s, cy - headStart * s);
    }

    return path;
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f + (shouldDrawButtonAsDown ? pressedShift : -pressedShift);

    auto colour = Theme::current().text;

    if (! isEnabled())
        colour = withAlphaTimes (colour, disabledAlpha);

    g.setColour (colour);
    g.strokePath (makeExpandGlyph (cx, cy),
                  juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
