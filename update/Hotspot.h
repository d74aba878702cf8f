#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace LarkUpdate
{

/*  An invisible clickable area over the full window's title and brand block, with a pointing-hand
    cursor and a tooltip. A click calls onClick; a press that was dragged before its release does
    not. Message thread only.
*/
class Hotspot : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    Hotspot();
    ~Hotspot() override;

    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Hotspot)
};

} // namespace LarkUpdate
