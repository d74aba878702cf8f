/*
 * Builds the compact badge at its 300 x 120 design size: a backdrop with one untitled card, the
 * lamp face over it, and a button back to the full window. update receives the meter state; it
 * sets the face from the debounced lamp and rewrites the tooltip only when the verdict's kind
 * changes.
 */
#include "editor/BadgeView.h"

#include "editor/OneLineVerdict.h"
#include "processor/MeterState.h"
#include "processor/VerdictGrades.h"

namespace
{
const juce::Rectangle<int> cardBounds { 10, 10, 280, 100 };
const juce::Rectangle<int> buttonBounds { 240, 40, 36, 36 };
} // namespace

BadgeView::BadgeView()
{
    // The badge has no brand block, and its only card has no title, so only the panel is drawn.
    backdrop.showBrand = false;
    backdrop.cards.push_back ({ cardBounds, {}, {} });

    addAndMakeVisible (backdrop);
    addAndMakeVisible (face);
    addAndMakeVisible (fullWindowButton);

    fullWindowButton.setTooltip ("Back to the full window");
    setTooltip ("Play some audio");

    // Stops clicks on the badge or its button from taking the keyboard focus.
    for (auto* c : { static_cast<juce::Component*> (this), static_cast<juce::Component*> (&fullWindowButton) })
    {
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
    }

    backdrop.repaint();
    repaint();
}

BadgeView::~BadgeView() = default;

void BadgeView::update (const MeterState& meters)
{
    const auto lamp = meters.lampFilter.lamp;

    // While the verdict has no severity, the lamp shows unlit with "Waiting", whatever the lamp
    // filter holds.
    if (meters.verdict.severity == Severity::none)
        face.setState (Severity::none, "Waiting");
    else
        face.setState (severityForLamp (lamp), lampName (lamp));

    // Checking the kind first avoids rebuilding the tooltip text on every tick.
    if (meters.verdict.kind != lastKind)
    {
        lastKind = meters.verdict.kind;
        setTooltip (oneLineVerdict (lastKind));
    }
}

void BadgeView::lookAndFeelChanged()
{
    backdrop.repaint();
    repaint();
}

void BadgeView::resized()
{
    backdrop.setBounds (getLocalBounds());
    // Sent to the back so that the face and the button stay on top of it.
    backdrop.toBack();
    face.setBounds (getLocalBounds());
    fullWindowButton.setBounds (buttonBounds);
}
