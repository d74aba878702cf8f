/*
 * Tests the shared holder of the embedded Inter typefaces, one per weight. A holder from
 * EmbeddedFonts::get() is shared while it is held, and the font helpers draw their typefaces from
 * it. It is released with its last user and rebuilt on the next get(). loadTypeface is checked on
 * bytes that are not a font, and makeFontOn on a missing typeface, which falls back to the default
 * sans font with the nearest bold setting.
 */
#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"

#include "TessalineFontData.h"

#include <gtest/gtest.h>

TEST (EmbeddedFonts, EachWeightLoadsItsOwnInterFace)
{
    const auto fonts = EmbeddedFonts::get();
    // Each style string is the style name the loaded typeface reports for that weight.
    const struct { FontWeight weight; const char* style; } cases[] = {
        { FontWeight::medium, "Medium" },
        { FontWeight::semiBold, "Semi Bold" },
        { FontWeight::bold, "Bold" },
    };

    for (const auto& c : cases)
    {
        const auto face = fonts->typeface (c.weight);
        ASSERT_NE (face, nullptr) << c.style;
        EXPECT_EQ (face->getName(), "Inter") << c.style;
        EXPECT_EQ (face->getStyle(), c.style);
    }
}

TEST (EmbeddedFonts, FontsOfOneWeightShareOneTypefaceWhileHeld)
{
    const auto held = EmbeddedFonts::get();

    EXPECT_EQ (EmbeddedFonts::get(), held);
    // Different heights of one weight give the same typeface pointer; only the height differs
    // between such fonts.
    EXPECT_EQ (makeFont (FontWeight::bold, 12.0f).getTypefacePtr(), boldFont (20.0f).getTypefacePtr());
    EXPECT_EQ (mediumFont (9.0f).getTypefacePtr(), held->typeface (FontWeight::medium));
    EXPECT_NE (mediumFont (12.0f).getTypefacePtr(), semiBoldFont (12.0f).getTypefacePtr());
    EXPECT_FLOAT_EQ (semiBoldFont (13.5f).getHeight(), 13.5f);
}

TEST (EmbeddedFonts, ReleasedWithTheLastUserAndRecreatedOnNextUse)
{
    std::weak_ptr<EmbeddedFonts> first;

    {
        // The weak pointer below still lives after the temporary from get() is dropped, so
        // something in this block holds the holder.
        LarkLookAndFeel lookAndFeel;
        first = EmbeddedFonts::get();
        EXPECT_FALSE (first.expired());

        // A font keeps its typeface alive, not the holder of all three.
        const auto font = boldFont (14.0f);
        EXPECT_FALSE (first.expired());
    }

    // Leaving the block destroys the look and feel and the font, so nothing holds the holder any
    // more.
    EXPECT_TRUE (first.expired());

    const auto again = EmbeddedFonts::get();
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again->typeface (FontWeight::bold), nullptr);
}

TEST (EmbeddedFonts, BytesThatAreNotAFontGiveNoTypeface)
{
    const char notAFont[] = "this is certainly not a font file";
    const char truncatedHeader[] = { 'O', 'T', 'T', 'O' };
    const char fakeOpenTypeHeader[] = { 'O', 'T', 'T', 'O', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

    // A real font's table directory over zeroed tables: the directory is intact, the font is not.
    juce::MemoryBlock damaged (TessalineFontData::InterMedium_otf, (size_t) TessalineFontData::InterMedium_otfSize);
    const auto* bytes = static_cast<const juce::uint8*> (damaged.getData());
    // An OpenType header is 12 bytes, followed by 16 bytes per table, with the table count stored
    // big-endian in bytes 4 and 5; for example, 10 tables end the directory at 12 + 160 = 172.
    const auto directoryEnd = 12 + 16 * (((size_t) bytes[4] << 8) | bytes[5]);
    damaged.fillWith (0);
    damaged.copyFrom (TessalineFontData::InterMedium_otf, 0, directoryEnd);

    EXPECT_EQ (EmbeddedFonts::loadTypeface (nullptr, 0), nullptr);
    EXPECT_EQ (EmbeddedFonts::loadTypeface (notAFont, sizeof (notAFont)), nullptr);
    EXPECT_EQ (EmbeddedFonts::loadTypeface (truncatedHeader, sizeof (truncatedHeader)), nullptr);
    EXPECT_EQ (EmbeddedFonts::loadTypeface (fakeOpenTypeHeader, sizeof (fakeOpenTypeHeader)), nullptr);
    EXPECT_EQ (EmbeddedFonts::loadTypeface (damaged.getData(), damaged.getSize()), nullptr);
    // A real font loads, so the rejections above come from the bytes themselves.
    EXPECT_NE (EmbeddedFonts::loadTypeface (TessalineFontData::InterBold_otf, (size_t) TessalineFontData::InterBold_otfSize), nullptr);
}

TEST (EmbeddedFonts, MissingTypefaceFallsBackToDefaultSansOfNearestWeight)
{
    const struct { FontWeight weight; bool bold; } cases[] = {
        { FontWeight::medium, false },
        { FontWeight::semiBold, true },
        { FontWeight::bold, true },
    };

    for (const auto& c : cases)
    {
        // A null typeface forces the fallback; semi-bold counts as bold, medium does not.
        const auto font = makeFontOn (nullptr, c.weight, 14.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.isBold(), c.bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);

        // The fallback must be drawable.
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        juce::Graphics g (image);
        g.setFont (font);
        g.drawText ("Mono", 0, 0, 60, 20, juce::Justification::centred);
    }
}
