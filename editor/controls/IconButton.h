#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small key with an "expand" glyph: two diagonal arrows pointing away from the centre. The key
    itself is the look-and-feel's button background; the glyph is drawn in the theme's text colour,
    moves down 1 px while pressed and fades to 40 % when the button is disabled. Message thread. */
class IconButton final : public juce::Button
{
public:
    explicit IconButton (const juce::String& buttonName) : juce::Button (buttonName) {}

    /** The glyph's four strokes around the centre (cx, cy), in pixels. Any thread. */
    static juce::Path makeExpandGlyph (float cx, float cy);

    static constexpr float strokeThickness = 1.8f;
    static constexpr float disabledAlpha = 0.4f;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
