#pragma once

#include "editor/look/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's look-and-feel: the current Theme on JUCE's colour ids, the embedded Inter faces
    for JUCE's widgets, raised keys for buttons and combo boxes, lit tiles for LED buttons and
    machined knobs for rotary sliders. Everything else is JUCE's fourth-generation look.

    One per editor, set on the editor itself; it is never made JUCE's default look-and-feel, so
    JUCE's alert windows stay JUCE's own. Because JUCE consults getTypefaceForFont only for the
    default look-and-feel, every text this class draws through JUCE (button, combo, popup menu,
    tooltip and label texts) is given an embedded font directly.

    All members are for the message thread.
*/
class LarkLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Takes a share of the embedded fonts and applies the current theme's colours. */
    LarkLookAndFeel();
    ~LarkLookAndFeel() override;

    /** Writes Theme::current() into the colour table. Call after every theme switch, then send
        a look-and-feel change so components re-read their colours. */
    void applyThemeColours();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The font with JUCE's default sans replaced by the embedded face of the nearest weight at
        the same height; other fonts are returned unchanged. */
    juce::Font withEmbeddedFace (const juce::Font& font) const;

private:
    std::shared_ptr<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarkLookAndFeel)
};
