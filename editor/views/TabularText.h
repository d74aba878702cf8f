#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** drawTabularText for one font, keeping what it learns of each character between paints: its
    advance and how JUCE lays it out in its cell. The views draw numbers that change on almost
    every tick; this draws them with the same pixels as drawTabularText without measuring,
    laying out or looking up any character again once it has been drawn. Message thread only;
    one object per font and view.
*/
class TabularText
{
public:
    explicit TabularText (const juce::Font& font);

    const juce::Font& getFont() const noexcept { return font; }

    /** The text's width in pixels: the sum of its characters' advances (glyphAdvance). */
    float getWidth (juce::CharPointer_UTF8 text);
    float getWidth (const juce::String& text)     { return getWidth (text.toUTF8()); }

    /** Draws the text as drawTabularText (g, text, area, getFont(), justification) does, and like
        it leaves the font set on g. Area in pixels of g's coordinates. The UTF-8 form lets a view
        draw a number it wrote into a buffer, without making a string on every paint. */
    void draw (juce::Graphics& g, juce::CharPointer_UTF8 text, juce::Rectangle<float> area,
               juce::Justification justification);

    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification)
    {
        draw (g, text.toUTF8(), area, justification);
    }

private:
    struct Glyph
    {
        int number;
        float x, y;
    };

    // One character laid out in its cell as JUCE's drawText lays it out, before being moved there.
    struct Character
    {
        juce::juce_wchar code;
        float advance;
        juce::Rectangle<float> bounds;   // the glyphs' bounding box that centring uses
        int firstGlyph, numGlyphs;
    };

    const Character& characterFor (juce::juce_wchar code);

    juce::Font font;
    std::vector<Character> characters;
    std::vector<Glyph> glyphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabularText)
};
