#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The current verdict across the full window: a lit lamp tile in the verdict's status colour
    carrying its title in capitals, the message and the advice beside it, and a button that
    applies the suggested fix while the verdict offers one.

    setVerdict compares what it is given with what is shown and repaints only on a difference, so
    the editor can feed it on every tick. The fix button's action is the editor's. Message thread
    only, like the static helpers (they measure text with the shared fonts); geometry in pixels.
*/
class VerdictBar : public juce::Component
{
public:
    VerdictBar();
    ~VerdictBar() override;

    /** Applies the verdict's fix; its text is the fix text. Visible exactly while the verdict
        offers a fix. The editor sets its onClick. */
    juce::TextButton fixButton;

    /** The verdict's own severity (0 none, 1 safe, 2 check, 3 not safe) and its texts; an empty
        fix hides the fix button. Does nothing when all of it is already shown. */
    void setVerdict (int severity, const juce::String& title, const juce::String& message,
                     const juce::String& advice, const juce::String& fix);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    //==============================================================================
    /** The lamp's width for a title: its upper-cased text's width in the lamp font plus padding,
        at least 84 px. */
    static float lampWidth (const juce::String& title);

    /** Where the parts of the bar go, in pixels of a bar width x height. */
    struct Layout
    {
        juce::Rectangle<float> lamp;     // the tile's face (the tile itself reaches 3 px further)
        juce::Rectangle<float> message;
        juce::Rectangle<float> advice;
    };

    static Layout layout (float width, float height, float lampWidth, bool fixShown) noexcept;

    /** The colour of the lamp's text: dark ink on the lit tile in the dark theme (a brown one on
        check's amber), white in the light theme. */
    static juce::Colour lampTextColour (int severity, bool darkTheme) noexcept;

private:
    int severity = 0;
    juce::String title;
    juce::String message;
    juce::String advice;

    void applyButtonColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerdictBar)
};
