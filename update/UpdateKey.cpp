/*
 * Constructs the update button hidden and permanently toggled on, then showRelease labels and
 * reveals it, while applyThemeColours maps the current theme onto its colour IDs at construction
 * and after each look-and-feel change.
 */
#include "update/UpdateKey.h"

#include "editor/look/Theme.h"

namespace LarkUpdate
{

UpdateKey::UpdateKey()
{
    getProperties().set ("led", true);
    setToggleState (true, juce::dontSendNotification);
    setVisible (false);
    applyThemeColours();
}

void UpdateKey::showRelease (const Release& release)
{
    // For a release whose version is "1.4", the label reads "Update 1.4".
    setButtonText ("Update " + release.version);
    setTooltip ("A new version is available: click for what is new and the download");
    setVisible (true);
}

void UpdateKey::lookAndFeelChanged()
{
    juce::TextButton::lookAndFeelChanged();
    // Runs after the base handler so the theme colours are set last.
    applyThemeColours();
}

void UpdateKey::applyThemeColours()
{
    const auto& theme = Theme::current();
    setColour (juce::TextButton::buttonColourId, theme.control);
    setColour (juce::TextButton::buttonOnColourId, theme.accent);
    setColour (juce::TextButton::textColourOffId, theme.textDim);
    setColour (juce::TextButton::textColourOnId, theme.onAccent);
}

} // namespace LarkUpdate
