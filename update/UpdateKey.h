#pragma once

#include "update/Release.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LarkUpdate
{

/*  The lit "Update 1.x" button of the full window: hidden until a newer release is announced.
    It stays toggled on, so the look-and-feel draws it in the theme's accent colours, and takes
    the current theme's colours again on every look-and-feel change. Message thread only.
*/
class UpdateKey : public juce::TextButton
{
public:
    UpdateKey();

    /** Shows the button for an announced release. The owner lays itself out again. */
    void showRelease (const Release& release);

    void lookAndFeelChanged() override;

private:
    void applyThemeColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateKey)
};

} // namespace LarkUpdate
