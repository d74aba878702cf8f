#pragma once

#include "editor/controls/FineSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A titled rotary control bound to one host parameter: the title above a FineSlider whose
    read-only value box shows the parameter's value text. Drags on the title or the margins turn
    the knob as drags on its face do; a double-click or an Alt-click returns it to the default.

    A drag is one change gesture of the parameter, begun on mouse-down and ended on mouse-up; the
    default is set as a gesture of its own. Message thread only.
*/
class Knob : public juce::Component
{
public:
    /** Binds the knob to the parameter paramId of state. When no such parameter exists the knob
        still shows and turns but changes nothing outside itself. */
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& title);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void resized() override;

    FineSlider slider;          // the owner sets its tooltip
    const juce::String paramId;
    juce::Label label;

    /** Empty when paramId names no parameter. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void applyThemeColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
