#include "editor/views/TabularText.h"

#include "editor/views/ViewHelpers.h"

TabularText::TabularText (const juce::Font& f)
    : font (f)
{
}

const TabularText::Character& TabularText::characterFor (juce::juce_wchar code)
{
    for (const auto& c : characters)
        if (c.code == code)
            return c;

    // Laid out exactly as juce::Graphics::drawText lays out a one-character text in a box of
    // this width without ellipsis; only the final move into the box is left for draw().
    const auto advance = glyphAdvance (font, code);
    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (font, juce::String::charToString (code), 0.0f, 0.0f,
                                        advance + 2.0f * tabularBoxOverhang, false);

    // The arrangement keeps its glyph numbers to itself; they are the font's, in text order.
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions (juce::String::charToString (code), numbers, offsets);

    Character c { code, advance, arrangement.getBoundingBox (0, -1, false), (int) glyphs.size(), 0 };

    for (int i = 0; i < juce::jmin (arrangement.getNumGlyphs(), numbers.size()); ++i)
    {
        const auto& glyph = arrangement.getGlyph (i);

        if (! glyph.isWhitespace())
        {
            glyphs.push_back ({ numbers[i], glyph.getLeft(), glyph.getBaselineY() });
            ++c.numGlyphs;
        }
    }

    characters.push_back (c);
    return characters.back();
}

float TabularText::getWidth (juce::CharPointer_UTF8 text)
{
    auto total = 0.0f;

    for (auto p = text; ! p.isEmpty();)
        total += characterFor (p.getAndAdvance()).advance;

    return total;
}

void TabularText::draw (juce::Graphics& g, juce::CharPointer_UTF8 text, juce::Rectangle<float> area,
                        juce::Justification justification)
{
    auto x = tabularTextStart (area, getWidth (text), justification);
    g.setFont (font);
    auto& context = g.getInternalContext();

    for (auto p = text; ! p.isEmpty();)
    {
        const auto& c = characterFor (p.getAndAdvance());
        const juce::Rectangle<float> box (x - tabularBoxOverhang, area.getY(), c.advance + 2.0f * tabularBoxOverhang, area.getHeight());
        x += c.advance;

        if (c.numGlyphs == 0 || ! context.clipRegionIntersects (box.getSmallestIntegerContainer()))
            continue;

        // juce::GlyphArrangement::justifyGlyphs with centred justification, step by step, so
        // that every glyph lands on the same fraction of a pixel as through drawText.
        auto dx = box.getX();
        auto dy = box.getY();
        dx += (box.getWidth() - c.bounds.getWidth()) * 0.5f - c.bounds.getX();
        dy += (box.getHeight() - c.bounds.getHeight()) * 0.5f - c.bounds.getY();

        for (int i = c.firstGlyph; i < c.firstGlyph + c.numGlyphs; ++i)
        {
            const auto& glyph = glyphs[(size_t) i];
            context.drawGlyph (glyph.number, juce::AffineTransform::translation (glyph.x + dx, glyph.y + dy));
        }
    }
}
