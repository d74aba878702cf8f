#pragma once

#include "editor/Backdrop.h"
#include "editor/BadgeFace.h"
#include "editor/controls/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MeterState;

/** The compact badge: one card with the lamp the host sees and its word, a button back to the
    full window, and the verdict in one line as the tooltip. Laid out at its design size; the
    editor scales it. Message thread. */
class BadgeView final : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    static constexpr int designWidth = 300;
    static constexpr int designHeight = 120;

    BadgeView();
    ~BadgeView() override;

    /** Shows the published (debounced) lamp, or "Waiting" while the verdict waits for signal,
        and sets the tooltip when the verdict's kind changed. Called on every tick while the badge
        is shown. */
    void update (const MeterState& meters);

    void lookAndFeelChanged() override;
    void resized() override;

    IconButton fullWindowButton { "Full window" };   // the editor sets its onClick
    Backdrop backdrop;
    BadgeFace face;

private:
    juce::TooltipWindow tooltipWindow { this };
    int lastKind = -2;   // the kind whose one-liner the tooltip shows; -2 before the first update

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BadgeView)
};
