/*
 * Lays out a titled rotary knob: the title label sits above a FineSlider, and both are centred
 * vertically in the component. The constructor configures the slider and binds it to the parameter
 * through a SliderAttachment, but only when the parameter exists. Theme colours are applied at
 * construction and again on every look-and-feel change. Mouse events on the knob's own area are
 * passed on to the slider in the slider's coordinates.
 */
#include "editor/controls/Knob.h"

#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"

namespace
{
constexpr int textBoxWidth = 80, textBoxHeight = 18;
constexpr float titleFontHeight = 13.0f;
// The dial sweeps from 1.25π to 2.75π, which is 1.5π (270°). The true passed with these angles
// stops the knob at both ends instead of wrapping around.
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.25f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.75f;

// The title's row, and how much taller than wide the slider (rotary area plus value box) may be.
constexpr int titleHeight = 17;
constexpr int sliderOverhang = 20;

constexpr juce::uint8 textHighlightAlpha = 0x4c;
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& title)
    : paramId (id)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);
    slider.setTextBoxIsEditable (false);
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
    addAndMakeVisible (slider);

    label.setText (title, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeFont (FontWeight::semiBold, titleFontHeight));
    // Clicks pass through the title to Knob, and Knob's mouse handlers forward them to the slider.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // JUCE's attachment dereferences the parameter without checking it.
    if (auto* parameter = state.getParameter (paramId))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
        // The default is stored normalised, so it is converted to the slider's range. This lets a
        // double-click return the knob to that value.
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    applyThemeColours();
}

Knob::~Knob() = default;

// Reads Theme::current() on every call, so a theme switch shows up on the next look-and-feel
// change.
void Knob::applyThemeColours()
{
    const auto& theme = Theme::current();
    slider.setColour (juce::Slider::rotarySliderFillColourId, theme.accent);
    slider.setColour (juce::Slider::textBoxTextColourId, theme.text);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxHighlightColourId, theme.accent.withAlpha (textHighlightAlpha));
    label.setColour (juce::Label::textColourId, theme.textDim);
}

void Knob::lookAndFeelChanged()
{
    applyThemeColours();
}

void Knob::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The slider may be up to 20 px taller than the knob is wide; the rest of the height is
    // centred. Example: w=80, h=120 gives size=min(100,103)=100, block=117 and top=1. The label
    // spans y=1 to 18 and the slider spans y=18 to 118. When h is below 17, size goes negative,
    // block equals h and the slider gets zero height.
    const auto size = juce::jmin (w + sliderOverhang, h - titleHeight);
    const auto block = size + titleHeight;
    const auto top = (h - block) / 2;
    const auto labelHeight = juce::jmin (block, titleHeight);

    label.setBounds (0, top, w, labelHeight);
    slider.setBounds (0, top + labelHeight, w, block - labelHeight);
}

// Presses outside the slider (on the title, which lets clicks through, or the margins) work the
// slider as presses on its face do.
void Knob::mouseDown (const juce::MouseEvent& e)        { slider.mouseDown (e.getEventRelativeTo (&slider)); }
void Knob::mouseDrag (const juce::MouseEvent& e)        { slider.mouseDrag (e.getEventRelativeTo (&slider)); }
void Knob::mouseUp (const juce::MouseEvent& e)          { slider.mouseUp (e.getEventRelativeTo (&slider)); }
void Knob::mouseDoubleClick (const juce::MouseEvent& e) { slider.mouseDoubleClick (e.getEventRelativeTo (&slider)); }
