#include "editor/look/Fonts.h"

juce::Font makeFontOn (const juce::Typeface::Ptr& typeface, FontWeight weight, float height)
{
    // The typeface is set once and never restyled: a style change on a font made from a
    // typeface makes JUCE drop the typeface.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    const auto style = weight == FontWeight::medium ? juce::Font::plain : juce::Font::bold;
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, style);
}

juce::Font makeFont (FontWeight weight, float height)
{
    // The font keeps its typeface alive through the typeface's own reference count, so the
    // shared instance is only needed for the length of this call.
    const auto fonts = EmbeddedFonts::get();
    return makeFontOn (fonts->typeface (weight), weight, height);
}

juce::Font mediumFont (float height)   { return makeFont (FontWeight::medium, height); }
juce::Font semiBoldFont (float height) { return makeFont (FontWeight::semiBold, height); }
juce::Font boldFont (float height)     { return makeFont (FontWeight::bold, height); }
