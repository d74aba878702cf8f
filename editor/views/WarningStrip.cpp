/*
 * Describes in one line what the user hears and offers a way back to plain stereo. The constructor
 * builds one sentence for every monitor code. setMonitor then only looks one up, and it does so
 * only when the code has changed. paint reads the warning flag that setMonitor sets to choose
 * between an amber outlined strip with an exclamation disc and a calm tick line. resized places
 * the back button in the right-hand space that paint keeps free of text while the warning is on.
 */
#include "editor/views/WarningStrip.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/MonitorCode.h"

namespace
{
constexpr float corner = 9.0f;
constexpr float outlineWidth = 1.2f;
constexpr float outlineOpacity = 0.7f;
constexpr float fillOpacityDark = 0.2f;
constexpr float fillOpacityLight = 0.13f;

constexpr float discX = 8.0f;
constexpr float discSize = 20.0f;
constexpr float glyphCentreX = 18.0f;
constexpr float tickStrokeWidth = 2.2f;

constexpr int textLeft = 36;
constexpr int textRightWithButton = 156;
constexpr int textRightCalm = 8;
constexpr float minimumTextScale = 0.85f;

constexpr int buttonSpace = 150;
constexpr int buttonInsetX = 4;
constexpr int buttonInsetY = 3;

const juce::Colour darkGlyph { 0xff04121c };

// The monitor code the engine compares, with the listen mode limited to its range, so that the
// sentence always describes what the engine plays.
MonitorCode codeOf (int listenMode, bool swap, bool flip) noexcept
{
    ParameterSnapshot snapshot;
    snapshot.listen = listenMode;
    snapshot.swap = swap;
    snapshot.flip = flip;
    return monitorCodeOf (snapshot);
}
} // namespace

WarningStrip::WarningStrip()
    : backButton ("Back to Stereo")
{
    // Every combination of listen, swap and flip bits stays below numCodes, so both the
    // constructor loop and setMonitor index inside the sentences array.
    static_assert ((MonitorCodeBits::listenMask | MonitorCodeBits::swapBit | MonitorCodeBits::flipBit) < numCodes);

    // Each listen mode up to ListenMode::right, with each swap and flip pair, fills its code's
    // slot. Codes no combination produces keep an empty string.
    for (int listenMode = 0; listenMode <= static_cast<int> (ListenMode::right); ++listenMode)
        for (const auto swap : { false, true })
            for (const auto flip : { false, true })
                sentences[(size_t) codeOf (listenMode, swap, flip)] = sentence (listenMode, swap, flip);

    addChildComponent (backButton);
    backButton.setTooltip ("Listen to your stereo mix again: Stereo, no swap, no flip");
    applyButtonColours();
    repaint();
}

WarningStrip::~WarningStrip() = default;

bool WarningStrip::isWarning (int listenMode, bool swap, bool flip) noexcept
{
    // Compares the whole code, swap and flip bits included, with the plain stereo value. So any
    // swap or flip raises the warning, even in Stereo mode.
    return codeOf (listenMode, swap, flip) != static_cast<int> (ListenMode::stereo);
}

juce::String WarningStrip::sentence (int listenMode, bool swap, bool flip)
{
    if (! isWarning (listenMode, swap, flip))
        return "You hear your stereo mix, exactly as it leaves Tessaline.";

    // The mode comes from the limited code rather than from listenMode, so an out-of-range value
    // is described as the mode that is actually played.
    const auto mode = static_cast<ListenMode> (codeOf (listenMode, swap, flip) & MonitorCodeBits::listenMask);
    auto result = "You are hearing " + listenModeDescription (static_cast<int> (mode));

    if (swap || flip)
    {
        juce::StringArray changes;

        if (swap)
            changes.add ("L/R swapped");

        if (flip)
            changes.add ("R flipped");

        result << ", with " << changes.joinIntoString (" and ");
    }

    if (flip)
    {
        // Flipping R turns (L + R) / 2 into (L − R) / 2 and the reverse, as applyMonitor computes,
        // so mono and mid become the Side and side becomes the Mid.
        if (mode == ListenMode::mono || mode == ListenMode::mid)
            result << ", which is the Side";
        else if (mode == ListenMode::side)
            result << ", which is the Mid";
    }
    else if (mode == ListenMode::side && ! swap)
    {
        // With swap alone the side comes out as (R − L) / 2. That is the inverted Side, so the
        // cancelling remark is kept for unswapped Side only.
        result << ", the part that cancels in mono";
    }

    return result + ". Not your mix: back to Stereo when you are done.";
}

void WarningStrip::setMonitor (int listenMode, bool swap, bool flip)
{
    const auto code = codeOf (listenMode, swap, flip);

    // lastCode starts at −1, which no code equals, so the first call always sets the text and the
    // button.
    if (code == lastCode)
        return;

    lastCode = code;
    warning = isWarning (listenMode, swap, flip);
    // The clamp only guards the index; the static_assert already keeps real codes in range.
    text = sentences[(size_t) juce::jlimit (0, numCodes - 1, code)];
    backButton.setVisible (warning);
    repaint();
}

void WarningStrip::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    const auto bounds = getLocalBounds().toFloat();
    const auto cy = bounds.getHeight() * 0.5f;

    if (warning)
    {
        g.setColour (atOpacity (theme.check, theme.isDark ? fillOpacityDark : fillOpacityLight));
        g.fillRoundedRectangle (bounds, corner);
        g.setColour (atOpacity (theme.check, outlineOpacity));
        // The half-pixel inset keeps the stroke inside the bounds. jmax stops a component narrower
        // than one pixel from getting a negative size.
        g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                  juce::jmax (bounds.getHeight() - 1.0f, 0.0f) },
                                corner, outlineWidth);
    }

    g.setColour (warning ? theme.check : theme.safe);
    g.fillEllipse (discX, cy - discSize * 0.5f, discSize, discSize);

    g.setColour (theme.isDark ? darkGlyph : juce::Colours::white);

    if (warning)
    {
        // The exclamation bar and its dot are centred at x = 18, the middle of the disc (8 + 20 /
        // 2).
        g.fillRoundedRectangle (glyphCentreX - 1.2f, cy - 5.8f, 2.4f, 8.0f, 1.2f);
        g.fillEllipse (glyphCentreX - 1.4f, cy + 3.6f, 2.8f, 2.8f);
    }
    else
    {
        juce::Path tick;
        tick.startNewSubPath (13.5f, cy + 0.2f);
        tick.lineTo (16.7f, cy + 3.4f);
        tick.lineTo (22.8f, cy - 3.4f);
        g.strokePath (tick, juce::PathStrokeType (tickStrokeWidth, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setColour (warning ? theme.text : theme.textDim);
    g.setFont (warning ? semiBoldFont (13.5f) : mediumFont (13.0f));
    // The 156-pixel margin clears the 150-pixel button area. Text that is still too long shrinks
    // to 85 % before it is cut off.
    const auto textRight = warning ? textRightWithButton : textRightCalm;
    g.drawFittedText (text, { textLeft, 0, juce::jmax (juce::jmax (getWidth() - textLeft, 0) - textRight, 0), getHeight() },
                      juce::Justification::centredLeft, 1, minimumTextScale);
}

void WarningStrip::resized()
{
    // For example, at width 400 the button sits at x 254, 142 wide, inset 3 pixels from the top
    // and bottom.
    const auto space = juce::jmin (getWidth(), buttonSpace);
    backButton.setBounds (getWidth() - space + buttonInsetX, buttonInsetY, juce::jmax (space - 2 * buttonInsetX, 0),
                          juce::jmax (getHeight() - 2 * buttonInsetY, 0));
}

void WarningStrip::lookAndFeelChanged()
{
    // The button colours are set on the button itself, so a theme change has to apply them again.
    applyButtonColours();
    repaint();
}

void WarningStrip::applyButtonColours()
{
    const auto& theme = Theme::current();
    backButton.setColour (juce::TextButton::buttonColourId, theme.control);
    backButton.setColour (juce::TextButton::textColourOffId, theme.text);
}
