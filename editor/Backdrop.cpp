/*
 * Paints the editor's background in layers, from back to front: a vertical gradient from the
 * theme's backgroundTop to background, three radial glows placed as fractions of the size, a noise
 * overlay whose strength and tint depend on whether the theme is dark, the optional brand block,
 * and then each card with its title strip. Every colour is read from Theme::current() at paint
 * time, so a theme switch shows only after a repaint. The constructor installs a BackdropPicture,
 * so paint draws into that cached image and is run again only where the picture has been
 * invalidated.
 */
#include "editor/Backdrop.h"

#include "editor/BackdropPicture.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Textures.h"
#include "editor/look/Theme.h"

namespace
{
    constexpr float cardCorner = 16.0f;
    // These two values shape titleStrip. A card at x 10 that is 200 wide gets a strip starting at
    // x 26, 168 wide and at most 32 high.
    constexpr int titleInset = 16;
    constexpr int titleHeight = 32;

    // Noise strength for each theme: the light theme uses a much stronger alpha than the dark one.
    constexpr float noiseAlphaDark = 0.1f;
    constexpr float noiseAlphaLight = 0.62f;
    constexpr juce::uint32 noiseColourDark = 0xffa6d3ff;
    constexpr juce::uint32 noiseColourLight = 0xffffffff;

    struct GlowSpot
    {
        // This is a pointer to a Theme member, so each spot takes its colour from whichever theme
        // is current when paint runs.
        juce::Colour Theme::* colour;
        float x, y, radius;   // fractions of the width (x, radius) and height (y)
    };

    // On an 800 x 500 backdrop, the first glow is centred at (80, 40) with radius 336. The third
    // is centred at y 525, below the bottom edge, so only the part of it above the edge shows.
    const GlowSpot glowSpots[] = {
        { &Theme::glowA, 0.10f, 0.08f, 0.42f },
        { &Theme::glowB, 0.94f, 0.35f, 0.38f },
        { &Theme::glowC, 0.50f, 1.05f, 0.50f },
    };
}

Backdrop::Backdrop()
{
    // Clicks pass straight through to the components above it.
    setInterceptsMouseClicks (false, false);

    // The gradient covers every pixel. Opaque, the cached picture is kept without alpha and is
    // copied, not blended, under every view that repaints.
    setOpaque (true);
    // From here on the component owns the picture, and paint is called into its image rather than
    // straight to the screen.
    setCachedComponentImage (new BackdropPicture (*this));
}

juce::uint8 Backdrop::glowAlphaByte (float glowAlpha) noexcept
{
    return alphaByteFor (glowAlpha);
}

juce::Rectangle<int> Backdrop::titleStrip (juce::Rectangle<int> b) noexcept
{
    // Width and height are clamped at zero, so a narrow card gives an empty strip rather than a
    // negative one. For example, bounds (10, 20, 20, 100) give (26, 20, 0, 32).
    return { b.getX() + titleInset, b.getY(),
             juce::jmax (0, b.getWidth() - 2 * titleInset),
             juce::jmin (juce::jmax (0, b.getHeight()), titleHeight) };
}

void Backdrop::drawGlow (juce::Graphics& g, juce::Colour colour, float x, float y, float r) const
{
    // A zero or negative radius draws nothing, so fillEllipse never gets a negative size.
    if (r <= 0.0f)
        return;

    const auto centre = colour.withAlpha (glowAlphaByte (Theme::current().glowAlpha));
    // The gradient is radial: it has the theme's glow alpha at the centre and fades to fully
    // transparent at distance r, so the edge of the ellipse cannot be seen.
    juce::ColourGradient gradient (centre, x, y, colour.withAlpha ((juce::uint8) 0), x + r, y, true);
    g.setGradientFill (gradient);
    g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
}

void Backdrop::paint (juce::Graphics& g)
{
    const auto& theme = Theme::current();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (theme.backgroundTop, 0.0f, 0.0f, theme.background, 0.0f, h, false));
    g.fillAll();

    for (const auto& spot : glowSpots)
        drawGlow (g, theme.*(spot.colour), spot.x * w, spot.y * h, spot.radius * w);

    if (theme.isDark)
        drawNoiseOverlay (g, { 0.0f, 0.0f, w, h }, noiseAlphaDark, juce::Colour (noiseColourDark));
    else
        drawNoiseOverlay (g, { 0.0f, 0.0f, w, h }, noiseAlphaLight, juce::Colour (noiseColourLight));

    if (showBrand)
    {
        drawLogo (g, { 20.0f, 13.0f, 36.0f, 36.0f });

        g.setColour (theme.text);
        g.setFont (makeFont (FontWeight::bold, 23.0f));
        g.drawText ("Tessaline", juce::Rectangle<int> (68, 9, 260, 26), juce::Justification::centredLeft, true);

        g.setColour (theme.textDim);
        g.setFont (makeFont (FontWeight::semiBold, 13.0f));
        g.drawText ("Larkhollow", juce::Rectangle<int> (68, 34, 260, 16), juce::Justification::centredLeft, true);
    }

    // Cards are drawn after the brand block, so a card that overlaps it covers it.
    for (const auto& card : cards)
    {
        drawCard (g, card.bounds.toFloat(), cardCorner);

        // A card without a title also skips its subtitle, even when the subtitle is set.
        if (card.title.isEmpty())
            continue;

        const auto strip = titleStrip (card.bounds);
        g.setColour (theme.text);
        g.setFont (makeFont (FontWeight::bold, 14.5f));
        g.drawText (card.title, strip, juce::Justification::centredLeft, true);

        if (card.subtitle.isNotEmpty())
        {
            g.setColour (theme.textDim);
            g.setFont (makeFont (FontWeight::medium, 12.5f));
            // The subtitle shares the title's strip and is right-aligned, while the title is
            // left-aligned.
            g.drawText (card.subtitle, strip, juce::Justification::centredRight, true);
        }
    }
}
