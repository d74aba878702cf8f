/*
 * Checks the numbers behind the editor's painted surfaces, each derived from a given area. They
 * are tileGeometry's rim, face, corners and shadow; keyGeometry's depth and pressed face;
 * knobGeometry's radii, ticks and emboss thresholds; and makeLogoMark's bounds. Tiny and
 * degenerate areas must clamp sizes at zero, and the draw functions are run over such areas in
 * both themes.
 */
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"

#include <gtest/gtest.h>

namespace
{
// Compares each edge within 1e-4, since the expected decimals are not exact in float; what names
// the rectangle in failure messages.
void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h, const char* what)
{
    EXPECT_NEAR (actual.getX(), x, 1.0e-4f) << what;
    EXPECT_NEAR (actual.getY(), y, 1.0e-4f) << what;
    EXPECT_NEAR (actual.getWidth(), w, 1.0e-4f) << what;
    EXPECT_NEAR (actual.getHeight(), h, 1.0e-4f) << what;
}
} // namespace

TEST (TileGeometry, RimFaceAndPressedFace)
{
    // The expected values fit these relations. The rim is inset half a pixel (99 x 39), and the
    // depth is a tenth of the rim height (3.9). The rim corner is the face corner plus the depth
    // (15.9). The face is the rim inset by the depth on every side (0.5 + 3.9 = 4.4, 99 - 7.8 =
    // 91.2). The shadow offset is 0.56 of the depth (2.184).
    const auto up = tileGeometry ({ 0.0f, 0.0f, 100.0f, 40.0f }, 12.0f, false);
    expectRect (up.rim, 0.5f, 0.5f, 99.0f, 39.0f, "rim");
    EXPECT_FLOAT_EQ (up.depth, 3.9f);
    EXPECT_FLOAT_EQ (up.rimCorner, 15.9f);
    expectRect (up.face, 4.4f, 4.4f, 91.2f, 31.2f, "face");
    EXPECT_FLOAT_EQ (up.faceCorner, 12.0f);
    EXPECT_NEAR (up.shadowOffset, 2.184f, 1.0e-5f);

    // Pressed: 1.2 px smaller, 0.6 px right and 1 px lower, with a 0.5 px shadow.
    const auto down = tileGeometry ({ 0.0f, 0.0f, 100.0f, 40.0f }, 12.0f, true);
    // From the upright face: 4.4 + 0.6 = 5.0, 4.4 + 1 = 5.4, 91.2 - 1.2 = 90 and 31.2 - 1.2 = 30.
    // The 0.6 shift is half the shrink, so the pressed face stays centred across.
    expectRect (down.face, 5.0f, 5.4f, 90.0f, 30.0f, "pressed face");
    EXPECT_FLOAT_EQ (down.shadowOffset, 0.5f);

    // Depth and shadow clamp at both ends; corners never exceed half the height.
    const auto tall = tileGeometry ({ 0.0f, 0.0f, 60.0f, 60.5f }, 40.0f, false);
    // A tenth of the 59.5 px rim would be 5.95, held at 4, and 0.56 x 4 = 2.24, held at 2.2. The
    // corner of 40 + 4 is cut to half the rim height, 29.75, and the face corner to half the face
    // height, (59.5 - 8) / 2 = 25.75.
    EXPECT_FLOAT_EQ (tall.depth, 4.0f);
    EXPECT_FLOAT_EQ (tall.rimCorner, 29.75f);
    EXPECT_FLOAT_EQ (tall.faceCorner, 25.75f);
    EXPECT_FLOAT_EQ (tall.shadowOffset, 2.2f);
}

TEST (TileGeometry, TinyAreasClampAtZero)
{
    // Areas of 1 px, nothing, negative width and 3 px, drawn with a negative corner, so every
    // inset would pass below zero without clamping.
    const juce::Rectangle<float> areas[] = { { 0, 0, 1, 1 }, { 0, 0, 0, 0 }, { 5, 5, -3, 2 }, { 0, 0, 3, 3 } };

    for (const auto& area : areas)
    {
        for (auto pressed : { false, true })
        {
            const auto t = tileGeometry (area, -2.0f, pressed);
            EXPECT_GE (t.rim.getWidth(), 0.0f);
            EXPECT_GE (t.face.getWidth(), 0.0f);
            EXPECT_GE (t.face.getHeight(), 0.0f);
            EXPECT_GE (t.rimCorner, 0.0f);
            EXPECT_GE (t.faceCorner, 0.0f);
        }
    }
}

TEST (TileGeometry, HotSpots)
{
    // Width 78 at height 30 gives one hot spot and 78.1 gives two, so two need a width strictly
    // above 78; even an empty area gets one.
    const struct { float w, h; int spots; } cases[] = {
        { 100.0f, 30.0f, 2 }, { 78.0f, 30.0f, 1 }, { 78.1f, 30.0f, 2 }, { 30.0f, 30.0f, 1 }, { 0.0f, 0.0f, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tileHotSpotCount (c.w, c.h), c.spots) << c.w << " x " << c.h;
}

TEST (KeyGeometry, DepthAndPressedSink)
{
    // The unpressed rows fit a depth of 0.09 of the height held within 1.5 to 3.2 (20 → 1.8, 10 →
    // 1.5, 50 → 3.2), a face height of height minus depth, and a face top at the area's top (y
    // 10). At height 1 the face height clamps at 0. Pressed, the depth falls to 0.8 and the face
    // moves down 0.48.
    const struct { float h; bool pressed; float depth, faceY, faceH; } cases[] = {
        { 20.0f, false, 1.8f, 10.0f, 18.2f },
        { 20.0f, true, 0.8f, 10.48f, 19.2f },
        { 10.0f, false, 1.5f, 10.0f, 8.5f },
        { 50.0f, false, 3.2f, 10.0f, 46.8f },
        { 1.0f, false, 1.5f, 10.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto k = keyGeometry ({ 5.0f, 10.0f, 80.0f, c.h }, c.pressed);
        EXPECT_NEAR (k.depth, c.depth, 1.0e-5f) << c.h;
        EXPECT_NEAR (k.face.getY(), c.faceY, 1.0e-5f) << c.h;
        EXPECT_NEAR (k.face.getHeight(), c.faceH, 1.0e-5f) << c.h;
        // The face always keeps the area's full 80 px width.
        EXPECT_FLOAT_EQ (k.face.getWidth(), 80.0f);
    }
}

TEST (KnobGeometry, RadiiTicksEmbossAndPointer)
{
    // From 76 x 105: the centre is the middle of the area, the track is 0.14 x 35 = 4.9,
    // pointerFrom is half of knobRadius (13.09) and pointerTo is 0.8 of it (20.944).
    const auto k = knobGeometry (0, 0, 76, 105);
    EXPECT_FLOAT_EQ (k.radius, 35.0f);
    EXPECT_FLOAT_EQ (k.track, 4.9f);
    EXPECT_NEAR (k.knobRadius, 26.18f, 1.0e-4f);
    EXPECT_FLOAT_EQ (k.centreX, 38.0f);
    EXPECT_FLOAT_EQ (k.centreY, 52.5f);
    EXPECT_EQ (k.ticks, 36);
    EXPECT_TRUE (k.embossed);
    EXPECT_NEAR (k.pointerFrom, 13.09f, 1.0e-4f);
    EXPECT_NEAR (k.pointerTo, 20.944f, 1.0e-4f);

    // Around the thresholds: K = 15.6, 16.456, 17.204.
    const struct { int width; float knobRadius; int ticks; bool embossed; float pointerFromRatio; } cases[] = {
        { 48, 15.6f, 24, false, 0.18f },
        { 50, 16.456f, 36, false, 0.18f },
        { 52, 17.204f, 36, true, 0.5f },
    };

    for (const auto& c : cases)
    {
        // Between K 15.6 and 16.456 the ticks step from 24 to 36. Between 16.456 and 17.204
        // embossing switches on, and pointerFrom moves from 0.18 to 0.5 of knobRadius.
        const auto g = knobGeometry (0, 0, c.width, c.width);
        EXPECT_NEAR (g.knobRadius, c.knobRadius, 1.0e-4f) << c.width;
        EXPECT_EQ (g.ticks, c.ticks) << c.width;
        EXPECT_EQ (g.embossed, c.embossed) << c.width;
        EXPECT_NEAR (g.pointerFrom, c.pointerFromRatio * c.knobRadius, 1.0e-4f) << c.width;
    }
}

TEST (KnobGeometry, SmallAreasKeepOnlyWhatFits)
{
    const struct { int width, height; bool track, body; } cases[] = {
        { 30, 30, true, true },   // R 12, K 6.6
        { 16, 16, true, false },  // R 5, K -0.4: arcs only
        { 8, 8, false, false },   // R 1: nothing fits
        { 0, 0, false, false },
        { -10, 40, false, false },
    };

    for (const auto& c : cases)
    {
        const auto k = knobGeometry (0, 0, c.width, c.height);
        EXPECT_EQ (k.hasTrack(), c.track) << c.width;
        EXPECT_EQ (k.hasBody(), c.body) << c.width;
        EXPECT_GE (k.knob.getWidth(), 0.0f);
    }
}

TEST (Surfaces, PaintersSurviveDegenerateAreas)
{
    const juce::Rectangle<float> areas[] = {
        { 0, 0, 0, 0 }, { 2, 2, 1, 1 }, { 2, 2, 3, 2 }, { 2, 2, -4, 6 }, { 1, 1, 30, 4 }, { 1, 1, 4, 30 },
    };
    // The theme is process-wide, so it is recorded here and restored at the end for the tests that
    // follow.
    const bool wasDark = Theme::current().isDark;

    for (auto dark : { true, false })
    {
        Theme::select (dark);
        juce::Image canvas (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (canvas);

        for (const auto& area : areas)
        {
            // The four states cover every combination of drawTile's two flags, taken from bits 0
            // and 1.
            for (auto state : { 0, 1, 2, 3 })
                drawTile (g, area, 12.0f, darkTheme.safe, (state & 1) != 0, (state & 2) != 0, 1.2f);

            drawButtonFace (g, area, 8.0f, juce::Colours::white, juce::Colours::grey, juce::Colours::black, false, 1.0f);
            drawButtonFace (g, area, 8.0f, juce::Colours::white, juce::Colours::grey, juce::Colours::black, true, 0.7f);
            drawCard (g, area, 16.0f);
            drawLogo (g, area);
        }
    }

    Theme::select (wasDark);
    // Nothing is measured; passing means the painters ran over every degenerate area in both
    // themes without failing.
    SUCCEED();
}

TEST (Surfaces, LogoMarkScalesWithItsUnit)
{
    // Unit 1 at (20, 13) spans x 26 to 50, and unit 2 at the origin spans 12 to 60. Both the
    // offset from the given point (6, 12) and the width (24, 48) scale with the unit.
    const auto small = makeLogoMark ({ 20.0f, 13.0f }, 1.0f).getBounds();
    const auto large = makeLogoMark ({ 0.0f, 0.0f }, 2.0f).getBounds();

    EXPECT_FLOAT_EQ (small.getX(), 26.0f);
    EXPECT_FLOAT_EQ (small.getRight(), 50.0f);
    EXPECT_FLOAT_EQ (large.getX(), 12.0f);
    EXPECT_FLOAT_EQ (large.getRight(), 60.0f);
}
