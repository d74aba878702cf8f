/*
 * Paints a two-line toggle tile and binds it to a parameter. Button's own click handling flips the
 * toggle state, and the ButtonAttachment (created only when the parameter exists) carries that
 * state to and from the parameter. paintButton draws the tile, lit or unlit according to the
 * toggle state. On top it adds a hover wash and the title and caption, shifted down when pressed.
 */
#include "editor/controls/ToggleTile.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"

namespace
{
constexpr float tileCorner = 12.0f, tileStrength = 1.2f;
constexpr float hoverInset = 4.0f, hoverShrink = 6.0f, hoverCorner = 10.0f;
constexpr float hoverAlphaDark = 0.05f, hoverAlphaLight = 0.03f;
constexpr float textDrop = 1.0f, textDropPressed = 1.5f;

// The title fills the upper 58 % of the inner area and sits on its bottom; the caption hangs
// from 60 % down.
constexpr float titleShare = 0.42f;
constexpr float captionTop = 0.6f, captionShare = 0.4f;
constexpr float titleFontHeight = 16.0f, captionFontHeight = 12.0f;

const juce::Colour onTitleDark (0xff2a1800);
const juce::Colour onTitleLight (0xffffffff);
const juce::Colour offTitle (0xff1e2a36);
const juce::Colour offCaption (0xb21e2a36);
constexpr juce::uint8 onCaptionAlpha = 0xd9;
} // namespace

ToggleTile::ToggleTile (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::String title,
                        juce::String captionText)
    : juce::Button (title),
      caption (std::move (captionText))
{
    // paintButton draws getButtonText(), so the title must be set as the button text as well as
    // the name.
    setButtonText (title);
    setClickingTogglesState (true);

    // JUCE's attachment dereferences the parameter without checking it.
    if (state.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, *this);
}

ToggleTile::~ToggleTile() = default;

void ToggleTile::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& theme = Theme::current();
    const auto on = getToggleState();
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Passes the toggle state and the pressed flag on, so the tile's lit and pressed look follows
    // the button.
    drawTile (g, { 0.0f, 0.0f, w, h }, tileCorner, theme.check, on, down, tileStrength);

    // Text is laid out inside a 1 px border on every side, clamped at zero for tiny tiles.
    const auto iw = juce::jmax (0.0f, w - 2.0f);
    const auto ih = juce::jmax (0.0f, h - 2.0f);

    // The hover wash appears only on an unlit tile that is not being pressed.
    if (highlighted && ! down && ! on)
    {
        g.setColour (atOpacity (theme.text, theme.isDark ? hoverAlphaDark : hoverAlphaLight));
        g.fillPath (roundedRectanglePath ({ hoverInset, hoverInset, juce::jmax (0.0f, iw - hoverShrink),
                                            juce::jmax (0.0f, ih - hoverShrink) },
                                          hoverCorner));
    }

    // Title and caption drop 1 px at rest and 1.5 px while pressed.
    const auto dy = down ? textDropPressed : textDrop;
    // Unlit text uses fixed colours, whatever the theme; lit text picks a dark or light colour
    // from the theme.
    const auto titleColour = on ? (theme.isDark ? onTitleDark : onTitleLight) : offTitle;
    const auto captionColour = on ? titleColour.withAlpha (onCaptionAlpha) : offCaption;

    g.setColour (titleColour);
    // A font is built on every paint.
    g.setFont (makeFont (FontWeight::bold, titleFontHeight));
    // Example: h=60 gives ih=58. The title box is 33.64 px tall from dy, and the caption box
    // starts at dy+34.8 with a height of 23.2.
    g.drawText (getButtonText(), juce::Rectangle<float> (1.0f, dy, iw, juce::jmax (0.0f, ih - titleShare * ih)),
                juce::Justification::centredBottom, false);

    g.setColour (captionColour);
    g.setFont (makeFont (FontWeight::medium, captionFontHeight));
    g.drawText (caption, juce::Rectangle<float> (1.0f, dy + captionTop * ih, iw, juce::jmax (0.0f, captionShare * ih)),
                juce::Justification::centredTop, false);
}
