#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A row of six segments, one per listen mode, bound to the "listen" parameter; the selected
    mode is drawn as a lit tile. A click on a segment sets the parameter as one complete change
    gesture (nothing is sent when it already has that value); the selection follows the parameter
    only, never the click directly.

    The parameter is not owned and must outlive the control. Message thread only.
*/
class ListenSelector : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    static constexpr int numSegments = 6;

    explicit ListenSelector (juce::RangedAudioParameter& parameter);
    ~ListenSelector() override;

    /** The area of segment index (0..5) in component pixels: six columns filling the area inset
        by 4 on every side, their widths differing by at most one pixel. */
    juce::Rectangle<int> segmentBounds (int index) const;

    /** The segment whose column (from the top edge to the bottom edge) holds p, or -1; the 4 px
        strips at the left and right ends belong to none. */
    int segmentAt (juce::Point<int> p) const;

    /** The mode drawn as selected (0..5) and the hovered segment (-1 for none). */
    int getSelected() const noexcept { return selected; }
    int getHovered() const noexcept { return hovered; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Font labelFont, captionFont;   // hold their typefaces for the control's life
    juce::ParameterAttachment attachment;
    int selected = 0;
    int hovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenSelector)
};
