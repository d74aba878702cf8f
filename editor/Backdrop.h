#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** The background of an editor window: the theme's gradient, three soft glows, a fine noise,
    optionally the brand block at the top left, and a list of raised cards with optional titles.
    The views and controls sit on top of it as separate components; it takes no mouse clicks.
    Its picture is cached in an image, so owners repaint it after changing its cards or the theme.
    Message thread only.
*/
class Backdrop : public juce::Component
{
public:
    /** One raised panel, in the backdrop's coordinates (pixels). */
    struct Card
    {
        juce::Rectangle<int> bounds;
        juce::String title;     // top left; empty: neither title nor subtitle is drawn
        juce::String subtitle;  // top right; drawn only together with a title
    };

    Backdrop();
    ~Backdrop() override = default;

    /** Drawn in order, later cards over earlier ones. Set by the owner, who then repaints. */
    std::vector<Card> cards;

    /** Whether the logo and the two brand lines are drawn. Set by the owner. */
    bool showBrand = true;

    void paint (juce::Graphics& g) override;

    /** The alpha byte (0..255) of the glows for a theme's glow opacity. */
    static juce::uint8 glowAlphaByte (float glowAlpha) noexcept;

    /** The strip of a card its title and subtitle are drawn in: its top 32 pixels less 16 on
        each side, never negative. */
    static juce::Rectangle<int> titleStrip (juce::Rectangle<int> cardBounds) noexcept;

private:
    void drawGlow (juce::Graphics& g, juce::Colour colour, float x, float y, float r) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Backdrop)
};
