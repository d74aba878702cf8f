/*
 * Checks TabularText against drawTabularText pixel for pixel across fonts, texts, justifications,
 * off-grid areas and display scales. It also checks that TabularText's width equals the summed
 * glyph advances.
 */
#include "editor/look/Fonts.h"
#include "editor/views/TabularText.h"
#include "editor/views/ViewHelpers.h"

#include <gtest/gtest.h>

// The views draw their changing numbers through a TabularText: it must give exactly the pixels of
// drawTabularText, wherever the number lands on the pixel grid and at any display scale.
TEST (TabularTextLayout, DrawsTheSamePixelsAsDrawTabularText)
{
    // The texts include non-ASCII characters built from their UTF-8 bytes, a space, and the empty
    // string.
    const juce::String texts[] = { "+0.25", juce::String::fromUTF8 ("\xe2\x88\x92" "12.7"),
                                   juce::String::fromUTF8 ("\xe2\x88\x92" "inf"), juce::String::fromUTF8 ("\xe2\x80\x93"),
                                   "0.00", "1 2", "" };
    const juce::Justification justifications[] = { juce::Justification::centredLeft, juce::Justification::centredRight,
                                                   juce::Justification::centred };
    // The second area starts and ends between pixels, so the drawn positions fall off the pixel
    // grid.
    const juce::Rectangle<float> areas[] = { { 0.0f, 0.0f, 120.0f, 40.0f }, { 3.3f, 1.7f, 80.25f, 23.5f } };

    for (const auto& font : { boldFont (52.0f), semiBoldFont (13.5f), boldFont (16.0f) })
    {
        // One layout per font is reused for every scale, text, justification and area, so nothing
        // it keeps between draws may change its output.
        TabularText layout (font);

        for (auto scale : { 1.0f, 2.0f, 1.5f })
        {
            for (const auto& text : texts)
            {
                for (auto justification : justifications)
                {
                    for (auto area : areas)
                    {
                        auto paint = [&] (auto&& drawText)
                        {
                            // The image grows with the scale, so the 130 x 60 logical canvas holds
                            // both areas at every scale.
                            juce::Image image (juce::Image::ARGB, (int) (130 * scale), (int) (60 * scale), true);
                            juce::Graphics g (image);
                            g.addTransform (juce::AffineTransform::scale (scale));
                            g.setColour (juce::Colours::white);
                            drawText (g);
                            // Both drawing paths must leave the Graphics set to the font they were
                            // given.
                            EXPECT_EQ (g.getCurrentFont(), font) << "leaves the font set";
                            return image;
                        };

                        const auto expected = paint ([&] (juce::Graphics& g) { drawTabularText (g, text, area, font, justification); });
                        const auto drawn = paint ([&] (juce::Graphics& g) { layout.draw (g, text, area, justification); });

                        const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
                        const juce::Image::BitmapData b (drawn, juce::Image::BitmapData::readOnly);
                        auto differing = 0;

                        // Only width x pixelStride bytes of each line are compared, leaving out
                        // any padding; differing counts rows, not pixels.
                        for (int y = 0; y < expected.getHeight(); ++y)
                            differing += std::memcmp (a.getLinePointer (y), b.getLinePointer (y),
                                                      (size_t) (expected.getWidth() * a.pixelStride)) != 0 ? 1 : 0;

                        EXPECT_EQ (differing, 0) << text << " at scale " << scale << ", flags " << justification.getFlags()
                                                 << ", font " << font.getHeight();
                    }
                }
            }
        }

        float sum = 0.0f;

        for (auto c : juce::String ("+0.25"))
            sum += glyphAdvance (font, c);

        // Exact float equality, so getWidth must add the same advances in the same order as this
        // loop.
        EXPECT_EQ (layout.getWidth ("+0.25"), sum);
    }
}
