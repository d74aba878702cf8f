/*
 * Shows a pointing-hand cursor and calls onClick on release, unless the press was dragged first.
 */
#include "update/Hotspot.h"

namespace LarkUpdate
{

Hotspot::Hotspot()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Hotspot::~Hotspot() = default;

void Hotspot::mouseUp (const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    // With no onClick set, a click does nothing.
    if (onClick)
        onClick();
}

} // namespace LarkUpdate
