#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The badge's lamp and word: a round lit tile in the grade's colour and the word beside it,
    dimmed while there is nothing to judge. It ignores the mouse, so clicks reach the badge and
    its button. Message thread. */
class BadgeFace final : public juce::Component
{
public:
    BadgeFace();
    ~BadgeFace() override;

    /** lamp: a severity (0 none, 1 safe, 2 check, 3 not safe); repaints only on a change. */
    void setState (int lamp, const juce::String& word);

    int getLamp() const noexcept                     { return lamp; }
    const juce::String& getWord() const noexcept     { return word; }

    /** The font height the word is drawn at, in pixels: the largest of 30 down to 19 at which it
        fits wordBoxWidth on one line, else 18 (and the word is cut at the box's edge). */
    static float wordHeightFor (const juce::String& text);

    /** The lamp's colour in the current theme: the grade's colour, or textDim for anything else. */
    static juce::Colour lampColour (int lamp);

    static constexpr int wordBoxWidth = 132;
    static constexpr float largestWordHeight = 30.0f;
    static constexpr float smallestMeasuredHeight = 19.0f;
    static constexpr float fallbackWordHeight = 18.0f;

    void paint (juce::Graphics& g) override;

private:
    int lamp = 0;
    juce::String word { "Waiting" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BadgeFace)
};
