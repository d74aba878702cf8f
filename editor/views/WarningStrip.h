#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** One sentence on what the user is hearing: a calm line with a tick while the plain stereo mix
    is monitored, an amber warning with a "Back to Stereo" button while another listen mode, the
    swap or the flip is on.

    setMonitor compares the monitor code with the last one and rebuilds and repaints only on a
    change, so the editor can feed it on every tick. The button's action is the editor's. Message
    thread only, except the static helpers, which are pure and may be called on any thread.
*/
class WarningStrip : public juce::Component
{
public:
    WarningStrip();
    ~WarningStrip() override;

    /** Returns monitoring to Stereo, no swap, no flip; visible exactly while the warning is on.
        The editor sets its onClick. */
    juce::TextButton backButton;

    /** The monitoring settings: listen mode (ListenMode as int, 0..5), swap and flip. */
    void setMonitor (int listenMode, bool swap, bool flip);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    //==============================================================================
    /** Whether the settings make anything but the plain stereo mix audible. */
    static bool isWarning (int listenMode, bool swap, bool flip) noexcept;

    /** The sentence for the settings. */
    static juce::String sentence (int listenMode, bool swap, bool flip);

    /** Whether the warning is on. */
    bool isWarningShown() const noexcept { return warning; }

    /** The sentence shown (empty before the first setMonitor). */
    const juce::String& getText() const noexcept { return text; }

private:
    bool warning = false;
    int lastCode = -1;
    juce::String text;

    // Every sentence, by monitor code, made once so that a change of monitoring allocates nothing.
    static constexpr int numCodes = 32;
    std::array<juce::String, numCodes> sentences;

    void applyButtonColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningStrip)
};
