/*
 * Shows one verdict as a lit lamp tile with the capitalised title, a message and advice beside it,
 * and a fix button on the right. setVerdict stores the severity and texts and repaints only when
 * something differs, so it can be called every tick. No geometry is stored: each paint recomputes
 * the layout from the current size, the title's lamp width and the fix button's visibility.
 * resized only places the fix button, and its bounds are set whether or not it shows, so
 * setVerdict just toggles visibility. Button colours come from the theme at construction and again
 * on every look-and-feel change.
 */
#include "editor/views/VerdictBar.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "editor/views/ViewHelpers.h"
#include "processor/VerdictGrades.h"

namespace
{
constexpr float sideMargin = 12.0f;
constexpr float lampHeight = 30.0f;
constexpr float lampPadding = 26.0f;
constexpr float lampMinimumWidth = 84.0f;
constexpr float lampTileGrowth = 3.0f;
constexpr float lampTileCorner = 16.0f;
constexpr float lampTileStrength = 0.9f;
constexpr float lampTextLift = 2.0f;
constexpr float columnGap = 14.0f;
// Space taken from the text columns while the fix button shows. With the side margin, the
// message's right edge ends at width - 204, while the button starts at width - 180, leaving a 24
// px gap.
constexpr float fixSpace = 192.0f;
constexpr float messageTop = 4.0f;
constexpr float messageBottom = 0.52f;      // proportions of the bar's height
constexpr float adviceTop = 0.54f;
constexpr float adviceBottomInset = 4.0f;

constexpr int fixWidth = 190;
constexpr int fixInsetX = 10;
constexpr int fixInsetY = 9;

const juce::Colour darkLampInk { 0xff04121c };
const juce::Colour darkLampInkOnCheck { 0xff2a1800 };

juce::Font lampFont() { return boldFont (13.5f); }
} // namespace

VerdictBar::VerdictBar()
{
    addChildComponent (fixButton);
    fixButton.setTooltip ("Apply the suggested fix (you can change it in Fix)");
    // Toggled on only so that the look-and-feel paints it in its accent "on" colours.
    fixButton.setToggleState (true, juce::dontSendNotification);
    // Set here as well, so the button has the theme colours before the first look-and-feel change.
    applyButtonColours();
    repaint();
}

VerdictBar::~VerdictBar() = default;

float VerdictBar::lampWidth (const juce::String& lampTitle)
{
    // A text width of 40 gives 66, raised to the 84 minimum; a width of 70 gives 96.
    return juce::jmax (textWidth (lampFont(), lampTitle.toUpperCase()) + lampPadding, lampMinimumWidth);
}

VerdictBar::Layout VerdictBar::layout (float w, float h, float lamp, bool fixShown) noexcept
{
    // Clamped so a bar narrower than both margins gives zero space rather than negative widths.
    const auto available = juce::jmax (w - 2.0f * sideMargin, 0.0f);
    // The lamp column shrinks below the lamp when space runs out, but the lamp keeps its full
    // width.
    const auto lampColumn = juce::jmin (available, lamp);

    Layout parts;
    // Centres the lamp in its column: w = 100, lamp 84 gives a 76 px column and x = 12 + (76 - 84)
    // * 0.5 = 8, so the overflow hangs out equally on both sides. With h = 60 the tile sits at y =
    // 15.
    parts.lamp = { sideMargin + (lampColumn - lamp) * 0.5f, (h - lampHeight) * 0.5f, lamp, lampHeight };

    const auto remaining = available - lampColumn;
    // When the lamp fills the whole space, the gap and the text columns drop to zero width instead
    // of going negative.
    const auto gap = juce::jmin (remaining, columnGap);
    const auto columnX = sideMargin + lampColumn + gap;
    // For example, w = 600 and lamp 84: available 576, remaining 492, gap 14, columnX 110,
    // columnWidth 478 (286 with the fix shown).
    auto columnWidth = remaining - gap;

    if (fixShown)
        columnWidth -= juce::jmin (columnWidth, fixSpace);

    // With h = 60, the message runs from y 4 to 31.2 and the advice from 32.4 with height 23.6.
    // The jmax keeps both heights non-negative on very short bars.
    parts.message = { columnX, messageTop, columnWidth, juce::jmax (messageBottom * h - messageTop, 0.0f) };
    parts.advice = { columnX, adviceTop * h, columnWidth, juce::jmax ((1.0f - adviceTop) * h - adviceBottomInset, 0.0f) };
    return parts;
}

juce::Colour VerdictBar::lampTextColour (int verdictSeverity, bool darkTheme) noexcept
{
    if (! darkTheme)
        return juce::Colours::white;

    // In the dark theme, every severity other than check, none included, gets the dark ink.
    return verdictSeverity == Severity::check ? darkLampInkOnCheck : darkLampInk;
}

void VerdictBar::setVerdict (int newSeverity, const juce::String& newTitle, const juce::String& newMessage,
                             const juce::String& newAdvice, const juce::String& fix)
{
    const auto showFix = fix.isNotEmpty();

    // The button's text and visibility act as the stored fix, so a repeat call with the same fix
    // is also a no-op.
    if (newSeverity == severity && newTitle == title && newMessage == message && newAdvice == advice
        && fix == fixButton.getButtonText() && fixButton.isVisible() == showFix)
        return;

    severity = newSeverity;
    title = newTitle;
    message = newMessage;
    advice = newAdvice;
    // The text is set even when the fix is empty, so a later empty fix compares equal and returns
    // early.
    fixButton.setButtonText (fix);
    fixButton.setVisible (showFix);
    repaint();
}

void VerdictBar::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    const auto lampText = title.toUpperCase();
    const auto parts = layout ((float) getWidth(), (float) getHeight(), lampWidth (title), fixButton.isVisible());

    // The tile reaches lampTileGrowth past the lamp face. It uses the theme palette, so severity 0
    // lights it in textDim.
    drawTile (g, parts.lamp.expanded (lampTileGrowth), lampTileCorner, statusColour (severity, false),
              true, false, lampTileStrength);

    g.setColour (lampTextColour (severity, theme.isDark));
    g.setFont (lampFont());
    // No ellipsis, since lampWidth measured the same capitals in the same font. Trimming 2 px from
    // the bottom moves the text's centre up 1 px.
    g.drawText (lampText, parts.lamp.withTrimmedBottom (lampTextLift), juce::Justification::centred, false);

    g.setColour (theme.text);
    g.setFont (boldFont (17.0f));
    // Bottom-aligned so the message sits just above the advice, which is top-aligned just below
    // it.
    g.drawText (message, parts.message, juce::Justification::bottomLeft, true);

    g.setColour (theme.textDim);
    g.setFont (mediumFont (13.5f));
    g.drawText (advice, parts.advice, juce::Justification::topLeft, true);
}

void VerdictBar::resized()
{
    // The button takes the rightmost 190 px, or the whole bar if narrower. At 600 x 60 it lands at
    // (420, 9) with size 170 x 42.
    const auto space = juce::jmin (getWidth(), fixWidth);
    fixButton.setBounds (getWidth() - space + fixInsetX, fixInsetY, juce::jmax (space - 2 * fixInsetX, 0),
                         juce::jmax (getHeight() - 2 * fixInsetY, 0));
}

void VerdictBar::lookAndFeelChanged()
{
    // The theme may have changed with the look-and-feel, so the accent colours are set again.
    applyButtonColours();
    repaint();
}

void VerdictBar::applyButtonColours()
{
    const auto& theme = Theme::current();
    fixButton.setColour (juce::TextButton::buttonOnColourId, theme.accent);
    fixButton.setColour (juce::TextButton::textColourOnId, theme.onAccent);
}
