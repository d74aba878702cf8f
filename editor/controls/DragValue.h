#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A small pill showing a prefix and a parameter's value text, changed by dragging it: upward
    and rightward motion turn the value up, 200 pixels cover the whole range, 1600 while Shift is
    held. A double-click sets the parameter's default. A press opens a change gesture on the
    parameter and the release closes it; the default is set as a gesture of its own.

    The parameter is not owned and must outlive the control. Message thread only.
*/
class DragValue : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    DragValue (juce::RangedAudioParameter& parameter, juce::String prefix);
    ~DragValue() override;

    /** Pixels of motion for the whole range, normally and while Shift is held. */
    static constexpr float pixelsForFullRange = 200.0f;
    static constexpr float pixelsForFullRangeFine = 1600.0f;

    /** The text drawn in the pill: the prefix and the value text. */
    juce::String getDisplayText() const;

    /** The pill's area for the current text and size, in component pixels. */
    juce::Rectangle<float> getPillBounds() const;

    /** True while the pill is drawn in its active (hover or drag) look. */
    bool isActive() const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::RangedAudioParameter& parameter;
    const juce::String prefix;

private:
    juce::ParameterAttachment attachment;
    float normalised = 0.0f;        // the value being dragged, 0..1
    juce::Point<float> lastMouse;   // position of the previous mouse event, component pixels
    bool dragging = false;          // a change gesture is open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragValue)
};
