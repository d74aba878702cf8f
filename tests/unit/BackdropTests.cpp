/*
 * Tests the window backdrop's geometry helpers, its click and caching setup, and how it paints.
 * Views placed over it reproduce it exactly. The brand block and card titles appear only when
 * asked for. ThemeRestorer keeps a test's theme switch from reaching later tests.
 */
#include "editor/Backdrop.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "tests/support/ImageCompare.h"

#include "tests/support/ComponentTesting.h"

#include <gtest/gtest.h>

namespace
{
// Records the theme that was current at construction and selects it again on destruction, even
// when an assertion ends the test early.
struct ThemeRestorer
{
    const bool wasDark = Theme::current().isDark;
    ~ThemeRestorer() { Theme::select (wasDark); }
};

// The strip is inset 16 on each side and is at most 32 high. A card of {16,128,1048,128} gives x
// 32, width 1048-32 = 1016, height 32. A width of 20 would give -12 and is held at 0, as is a
// height of -4.
TEST (Backdrop, TitleStripIsTheCardTopLessSideInsetsNeverNegative)
{
    const struct { juce::Rectangle<int> card, strip; } cases[] = {
        { { 16, 128, 1048, 128 }, { 32, 128, 1016, 32 } },
        { { 0, 0, 33, 40 },       { 16, 0, 1, 32 } },
        { { 0, 0, 20, 40 },       { 16, 0, 0, 32 } },
        { { 5, 7, 100, 20 },      { 21, 7, 68, 20 } },
        { { 5, 7, 100, -4 },      { 21, 7, 68, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Backdrop::titleStrip (c.card), c.strip) << c.card.toString();
}

TEST (Backdrop, GlowOpacityOfEachTheme)
{
    EXPECT_EQ (Backdrop::glowAlphaByte (darkTheme.glowAlpha), 89);
    EXPECT_EQ (Backdrop::glowAlphaByte (lightTheme.glowAlpha), 140);
    EXPECT_EQ (Backdrop::glowAlphaByte (-0.5f), 0);
    EXPECT_EQ (Backdrop::glowAlphaByte (1.5f), 255);
}

// A fresh backdrop has no cards and shows the brand. It takes no clicks for itself or its
// children, so everything over it gets the mouse. It has a cached image, so it is not repainted
// for every view above it.
TEST (Backdrop, PassesClicksThroughAndCachesItsPicture)
{
    Backdrop backdrop;
    EXPECT_TRUE (backdrop.cards.empty());
    EXPECT_TRUE (backdrop.showBrand);

    bool selfClicks = true, childClicks = true;
    backdrop.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_NE (backdrop.getCachedComponentImage(), nullptr);
}

// A view over the backdrop that paints nothing but the backdrop behind it, as the views that
// repaint at the tick rate do first.
struct OpaqueOnBackdrop final : public juce::Component
{
    // Setting up the link to the backdrop on each hierarchy change is what makes the view report
    // itself opaque once it is added, which the test below asserts.
    void parentHierarchyChanged() override { followBackdrop (*this); }

    void paint (juce::Graphics& g) override
    {
        // With no backdrop behind it, the view paints nothing at all.
        if (const auto* backdrop = backdropBehind (*this))
            paintBackdropBehind (g, *this, *backdrop);
    }
};

// The view's odd position (37, 41) puts its edges between physical pixels at scale 1.5. This
// checks that its own backdrop copy lines up with JUCE's painting there as well as at whole
// scales.
TEST (Backdrop, AViewPaintsTheSameBackdropBehindItAsJuceWouldAtEveryScaleAndClip)
{
    juce::Component window;
    window.setSize (320, 220);
    Backdrop backdrop;
    backdrop.setBounds (window.getLocalBounds());
    backdrop.cards.push_back ({ { 20, 20, 280, 180 }, "Card", "subtitle" });
    OpaqueOnBackdrop view;
    window.addAndMakeVisible (backdrop);
    window.addAndMakeVisible (view);
    view.setBounds (37, 41, 150, 120);
    ASSERT_TRUE (view.isOpaque());

    const juce::Rectangle<int> clips[] = { { 0, 0, 320, 220 }, { 60, 70, 30, 20 }, { 30, 35, 170, 10 }, { 150, 100, 100, 90 } };

    for (auto scale : { 1.0f, 2.0f, 3.0f, 1.5f })
    {
        for (auto clip : clips)
        {
            auto render = [&]
            {
                // The clip is scaled and rounded outward to whole pixels, so {60,70,30,20} at 1.5
                // becomes {90,105,45,30}.
                const auto physical = (clip.toFloat() * scale).getSmallestIntegerContainer();
                juce::Image image (juce::Image::ARGB, juce::roundToInt (320 * scale), juce::roundToInt (220 * scale), true);
                juce::Graphics g (image);
                g.reduceClipRegion (physical);
                g.addTransform (juce::AffineTransform::scale (scale));
                window.paintEntireComponent (g, false);
                return image;
            };

            // The window is rendered with the view and again without it. Both must match pixel for
            // pixel. The view is made visible again so the next case starts from the same state.
            view.setVisible (true);
            const auto withView = render();
            view.setVisible (false);
            const auto backdropAlone = render();
            view.setVisible (true);

            EXPECT_TRUE (imageCompare::samePixels (withView, backdropAlone)) << "scale " << scale << ", clip " << clip.toString();
        }
    }
}

// Each theme is checked. Turning the brand off must change the brand area but not the card area,
// and a card with empty texts must still change the card area.
TEST (Backdrop, BrandBlockOnlyWhenAskedAndCardsEitherWay)
{
    const ThemeRestorer restorer;

    for (bool dark : { true, false })
    {
        Theme::select (dark);

        Backdrop backdrop;
        backdrop.setSize (400, 200);
        const auto plain = testing_support::render (backdrop);

        backdrop.showBrand = false;
        // Each change is followed by a repaint because the backdrop caches its picture, and a
        // render without it could show the old one.
        backdrop.repaint();
        const auto withoutBrand = testing_support::render (backdrop);

        backdrop.cards.push_back ({ { 100, 100, 200, 80 }, {}, {} });
        backdrop.repaint();
        const auto withCard = testing_support::render (backdrop);

        const juce::Rectangle<int> brandArea (20, 9, 308, 41);
        const juce::Rectangle<int> cardArea (110, 110, 180, 60);

        EXPECT_FALSE (imageCompare::samePixels (plain.getClippedImage (brandArea), withoutBrand.getClippedImage (brandArea))) << dark;
        EXPECT_TRUE (imageCompare::samePixels (plain.getClippedImage (cardArea), withoutBrand.getClippedImage (cardArea))) << dark;
        EXPECT_FALSE (imageCompare::samePixels (withoutBrand.getClippedImage (cardArea), withCard.getClippedImage (cardArea))) << dark;
    }
}

// A subtitle alone draws nothing, and a title does. With both, the left half of the 32-pixel title
// row matches the title-only picture and the right half differs.
TEST (Backdrop, SubtitleWithoutTitleIsNotDrawnAndTitlesAre)
{
    Backdrop backdrop;
    backdrop.showBrand = false;
    backdrop.setSize (400, 200);

    backdrop.cards = { { { 20, 20, 360, 160 }, {}, {} } };
    backdrop.repaint();
    const auto bare = testing_support::render (backdrop);

    backdrop.cards = { { { 20, 20, 360, 160 }, {}, "Subtitle" } };
    backdrop.repaint();
    EXPECT_TRUE (imageCompare::samePixels (bare, testing_support::render (backdrop)));

    backdrop.cards = { { { 20, 20, 360, 160 }, "Title", {} } };
    backdrop.repaint();
    const auto titled = testing_support::render (backdrop);
    EXPECT_FALSE (imageCompare::samePixels (bare, titled));

    backdrop.cards = { { { 20, 20, 360, 160 }, "Title", "Subtitle" } };
    backdrop.repaint();
    const auto both = testing_support::render (backdrop);
    const juce::Rectangle<int> leftHalf (20, 20, 180, 32), rightHalf (200, 20, 180, 32);
    EXPECT_TRUE (imageCompare::samePixels (titled.getClippedImage (leftHalf), both.getClippedImage (leftHalf)));
    EXPECT_FALSE (imageCompare::samePixels (titled.getClippedImage (rightHalf), both.getClippedImage (rightHalf)));
}
} // namespace
