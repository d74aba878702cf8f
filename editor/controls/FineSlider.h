#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary slider with incremental drag arithmetic: every drag event moves the knob by the
    mouse motion since the previous event, upward and rightward turning it up. 300 pixels cover
    the whole range, 2400 while Shift is held, so Shift can be pressed or released mid-drag and
    only the steps after it change. Clicks and drags on the value box reach the slider.

    Everything else (mouse-up, double-click, Alt-click to the default, the wheel, painting) is
    juce::Slider's. Message thread only.
*/
class FineSlider : public juce::Slider
{
public:
    FineSlider();
    ~FineSlider() override;

    /** Pixels of motion for the whole range, normally and while Shift is held. */
    static constexpr double pixelsForFullRange = 300.0;
    static constexpr double pixelsForFullRangeFine = 2400.0;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;

private:
    double normalised = 0.0;            // position along the range during a drag, 0..1
    juce::Point<float> lastMouse;       // position of the previous mouse event, slider pixels

    // Set only while juce::Slider holds a drag open (and with it the parameter's change gesture).
    // An Alt-click returns the slider to its default as a gesture of its own and opens no drag;
    // motion after it must not be applied from the value read before that reset.
    bool dragArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineSlider)
};
