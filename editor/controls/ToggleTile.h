#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An on/off switch drawn as a tile with a title and a caption, lit while on. A click toggles it
    and sets the parameter to 1 or 0 as one complete change gesture; a change of the parameter
    from elsewhere sets the switch (on from 0.5 up). Message thread only.
*/
class ToggleTile : public juce::Button
{
public:
    /** Binds the tile to the parameter paramId of state; when no such parameter exists the tile
        still toggles and paints but changes nothing outside itself. */
    ToggleTile (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::String title,
                juce::String caption);
    ~ToggleTile() override;

    const juce::String caption;

    /** Empty when paramId names no parameter. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleTile)
};
