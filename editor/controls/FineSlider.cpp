#include "editor/controls/FineSlider.h"

FineSlider::FineSlider() = default;
FineSlider::~FineSlider() = default;

void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    normalised = valueToProportionOfLength (getValue());
    lastMouse = e.position;
    dragArmed = false;

    // The slider has no popup menu, and juce::Slider would otherwise treat a right-button press
    // as the start of a drag and open an empty change gesture on the parameter.
    if (e.mods.isPopupMenu())
        return;

    juce::Slider::mouseDown (e);

    // juce::Slider marks thumb 0 as dragged only when it opened a drag; its Alt-click reset, a
    // disabled slider or an empty range leave it at -1.
    dragArmed = isEnabled() && getThumbBeingDragged() == 0;
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragArmed || ! isEnabled() || e.mods.isPopupMenu())
        return;

    const auto delta = (double) ((lastMouse.y - e.position.y) + (e.position.x - lastMouse.x));
    lastMouse = e.position;

    const auto divisor = e.mods.isShiftDown() ? pixelsForFullRangeFine : pixelsForFullRange;
    normalised = juce::jlimit (0.0, 1.0, normalised + delta / divisor);

    setValue (proportionOfLengthToValue (normalised), juce::sendNotificationSync);
}

void FineSlider::mouseUp (const juce::MouseEvent& e)
{
    dragArmed = false;
    juce::Slider::mouseUp (e);
}

void FineSlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();

    // The value box may have been rebuilt: let its clicks and drags through to the knob.
    for (auto* child : getChildren())
        child->setInterceptsMouseClicks (false, false);
}
