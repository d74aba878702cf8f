/*
 * Tests the editor's procedural textures and drawing helpers. They cover the seeded random
 * generator and hash, the mapping from display scale to size buckets and texture sizes, and
 * caching keyed by bucket and theme. They also pin sampled pixels of the grain, brushed, noise and
 * knob-face generators and check that a fast vein generator equals a plain reference. The rest
 * covers how tiling aligns to its grid, what graphics state each draw helper leaves behind,
 * opacity clamping, and which buttons count as LEDs. The ThemeRestorer fixture puts back the theme
 * that was active before each test that switches it.
 */
#include "editor/look/Surfaces.h"
#include "editor/look/TextureRandom.h"
#include "editor/look/Textures.h"
#include "editor/look/Theme.h"
#include "support/ReferenceTextures.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

// Expected values in this file were worked out with an independent script of the generators
// (double precision), not taken from this code; pixel checks allow one step of alpha rounding.

namespace
{
// wasDark is captured when the fixture is built, before the test body runs, and TearDown selects
// it again so a theme switch cannot leak into later tests.
class ThemeRestorer : public ::testing::Test
{
protected:
    void TearDown() override { Theme::select (wasDark); }
    const bool wasDark = Theme::current().isDark;
};

} // namespace

TEST (TextureRandom, SequencesForTheTextureSeeds)
{
    // Each seed is checked on its first four floats; EXPECT_FLOAT_EQ allows a few units in the
    // last place, not the one-step alpha tolerance of the pixel checks.
    const struct { std::uint64_t seed; float first[4]; } cases[] = {
        { 39447, { 0.53371489f, 0.487099588f, 0.0238310453f, 0.398694634f } },
        { 27421, { 0.456409752f, 0.868547857f, 0.964740694f, 0.362129182f } },
        { 22291, { 0.996857524f, 0.00382392667f, 0.727493584f, 0.977331161f } },
        { 11165, { 0.000175594585f, 0.256276429f, 0.0784465671f, 0.955642581f } },
    };

    for (const auto& c : cases)
    {
        TextureRandom random (c.seed);

        for (auto expected : c.first)
            EXPECT_FLOAT_EQ (random.nextFloat(), expected) << "seed " << c.seed;
    }
}

TEST (TextureRandom, IntegersAndSparkleBytes)
{
    TextureRandom ints (27421);
    // One generator serves both loops, so the nextInt (6) results also depend on the three draws
    // before them; every result lies in 0..n-1.
    for (auto expected : { 1, 2, 2 })
        EXPECT_EQ (ints.nextInt (3), expected);
    for (auto expected : { 2, 1, 5 })
        EXPECT_EQ (ints.nextInt (6), expected);

    // The grain's sparkles continue its generator after the 65,536 field draws.
    TextureRandom bytes (39447);
    for (int i = 0; i < 65536; ++i)
        bytes.nextFloat();
    // Bytes are checked as integers 0..255.
    for (auto expected : { 43, 19, 177, 235, 216, 154 })
        EXPECT_EQ (bytes.nextByte(), expected);
}

TEST (TextureRandom, FloatNeverReachesOne)
{
    // This seed steps to a state whose top 32 bits are all ones; as a float that rounds to 2^32.
    TextureRandom top (6120242490025ull);
    // 0.99999988f is the largest float below 1, so the result is pulled below 1 rather than
    // rounding up to it.
    EXPECT_EQ (top.nextFloat(), 0.99999988f);

    TextureRandom topInt (6120242490025ull);
    // From the same extreme state, nextInt (7) yields 6, the top of its range, never 7.
    EXPECT_EQ (topInt.nextInt (7), 6);
}

TEST (Textures, HashToUnit)
{
    // Zero maps to exactly 0, and the largest 32-bit input still gives a value inside the unit
    // range.
    const struct { juce::uint32 n; float expected; } cases[] = {
        { 0, 0.0f }, { 1, 0.461432815f }, { 2, 0.804226756f }, { 3, 0.219241634f },
        { 17, 0.709926009f }, { 100, 0.390234232f }, { 0xffffffffu, 0.476096749f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (hashToUnit (c.n), c.expected) << c.n;
}

TEST (Textures, ScaleBuckets)
{
    // Scales up to 1.05 (and below 1) give bucket 1, 1.25 to 2 give 2, 2.5 to 3 give 3, and 4 or
    // more clamp to 4.
    const struct { float scale; int bucket; } cases[] = {
        { 0.5f, 1 }, { 1.0f, 1 }, { 1.05f, 1 }, { 1.25f, 2 }, { 2.0f, 2 },
        { 2.5f, 3 }, { 3.0f, 3 }, { 4.0f, 4 }, { 6.0f, 4 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (scaleBucketFor (c.scale), c.bucket) << c.scale;

        // The same through a real context: component scaling reaches the physical scale.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        // The scale goes onto the context's transform, and scaleBucket must read it back from
        // there.
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (scaleBucket (g), c.bucket) << c.scale;
    }
}

TEST (Textures, SizesPerBucket)
{
    // Grain textures are square and noise textures likewise, so one side is listed for each;
    // brushed textures are four times wider than tall.
    const struct { int bucket, grain, brushedW, brushedH, noise; } cases[] = {
        { 1, 256, 160, 40, 512 },
        { 2, 256, 320, 80, 840 },
        { 3, 288, 480, 120, 1260 },
        { 4, 384, 640, 160, 1680 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (grainTextureSize (c.bucket), c.grain);
        EXPECT_EQ (brushedTextureSize (c.bucket), juce::Point<int> (c.brushedW, c.brushedH));
        EXPECT_EQ (noiseTextureSize (c.bucket), c.noise);

        const auto& grain = getGrainTexture (c.bucket);
        EXPECT_EQ (grain.getBounds(), juce::Rectangle<int> (c.grain, c.grain));
        EXPECT_EQ (getBrushedTexture (c.bucket).getBounds(), juce::Rectangle<int> (c.brushedW, c.brushedH));
    }

    // Only the bucket-1 noise texture is actually rendered here.
    EXPECT_EQ (getNoiseTexture (1).getBounds(), juce::Rectangle<int> (512, 512));
}

TEST (Textures, KnobFacePixelSize)
{
    // The side is scale times width, rounded and clamped to 8..1024: 2 * 30.3 = 60.6 gives 61, 1.5
    // * 10 gives 15, 4 gives the minimum 8, 2000 the maximum 1024, and zero or negative widths
    // also give 8.
    const struct { float scale, width; int pixels; } cases[] = {
        { 1.0f, 4.0f, 8 }, { 1.0f, 2000.0f, 1024 }, { 2.0f, 30.3f, 61 }, { 1.5f, 10.0f, 15 },
        { 1.0f, 0.0f, 8 }, { 1.0f, -5.0f, 8 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobFacePixelSize (c.scale, c.width), c.pixels) << c.scale << " x " << c.width;
}

TEST_F (ThemeRestorer, CachesHitPerBucketAndTheme)
{
    Theme::select (false);
    const auto& light1 = getGrainTexture (1);
    // A cache hit returns the very same pixel data, compared here by pointer rather than by
    // pixels.
    EXPECT_EQ (getGrainTexture (1).getPixelData(), light1.getPixelData());
    const auto brushed1 = getBrushedTexture (1).getPixelData();
    const auto knobLight = getKnobFaceTexture (40, juce::Colours::white, juce::Colours::grey).getPixelData();

    Theme::select (true);
    // light1 and dark1 are different cached images: switching the theme keys the grain cache
    // afresh.
    const auto& dark1 = getGrainTexture (1);
    EXPECT_NE (dark1.getPixelData(), light1.getPixelData());
    EXPECT_FALSE (imageCompare::samePixels (dark1, light1));
    EXPECT_EQ (getGrainTexture (1).getPixelData(), dark1.getPixelData());
    EXPECT_NE (getGrainTexture (2).getPixelData(), dark1.getPixelData());

    // Brushed streaks are the same in both themes; knob faces are not.
    EXPECT_EQ (getBrushedTexture (1).getPixelData(), brushed1);
    EXPECT_NE (getBrushedTexture (2).getPixelData(), brushed1);
    const auto knobDark = getKnobFaceTexture (40, juce::Colours::white, juce::Colours::grey).getPixelData();
    EXPECT_NE (knobDark, knobLight);
    // Knob faces are cached by size as well as theme, with the same colours in every call here.
    EXPECT_EQ (getKnobFaceTexture (40, juce::Colours::white, juce::Colours::grey).getPixelData(), knobDark);
    EXPECT_NE (getKnobFaceTexture (41, juce::Colours::white, juce::Colours::grey).getPixelData(), knobDark);

    // Out-of-range buckets use the nearest one rather than rendering something huge.
    EXPECT_EQ (getBrushedTexture (9).getPixelData(), getBrushedTexture (4).getPixelData());
    EXPECT_EQ (getBrushedTexture (0).getPixelData(), brushed1);
}

TEST (Textures, GeneratorsArePure)
{
    // Two renders with the same arguments give identical pixels, so generators depend on no hidden
    // state.
    EXPECT_TRUE (imageCompare::samePixels (renderGrainTexture (256, true), renderGrainTexture (256, true)));
    EXPECT_TRUE (imageCompare::samePixels (renderBrushedTexture (160, 40), renderBrushedTexture (160, 40)));
    EXPECT_TRUE (imageCompare::samePixels (renderNoiseTexture (48), renderNoiseTexture (48)));
    EXPECT_TRUE (imageCompare::samePixels (renderKnobFace (24, juce::Colours::white, juce::Colours::grey, true),
                             renderKnobFace (24, juce::Colours::white, juce::Colours::grey, true)));
}

//==============================================================================
TEST (Textures, CatmullRomAndGrainSampling)
{
    // At t = 0 and t = 1 the curve returns p1 and p2 whatever the outer points are.
    EXPECT_FLOAT_EQ (catmullRom (5.0f, 1.0f, 2.0f, 9.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (catmullRom (5.0f, 1.0f, 2.0f, 9.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ (catmullRom (0.0f, 1.0f, 2.0f, 3.0f, 0.25f), 1.25f);  // exact on straight lines

    // Each ramp value encodes its position as x + 1000 * y, so a sampled value shows where it was
    // read.
    std::vector<float> ramp ((size_t) (grainFieldSize * grainFieldSize));
    for (int y = 0; y < grainFieldSize; ++y)
        for (int x = 0; x < grainFieldSize; ++x)
            ramp[(size_t) (y * grainFieldSize + x)] = (float) x + 1000.0f * (float) y;

    // At whole coordinates sampling returns the stored value; at x = 3.5 the straight ramp gives
    // the exact midpoint 2003.5.
    EXPECT_FLOAT_EQ (sampleGrain (ramp, 3.0f, 2.0f), 2003.0f);
    EXPECT_FLOAT_EQ (sampleGrain (ramp, 3.5f, 2.0f), 2003.5f);
    // x = -1 reads column 255 and y = 256 reads row 0, so the field wraps on both axes with period
    // 256.
    EXPECT_FLOAT_EQ (sampleGrain (ramp, -1.0f, 0.0f), 255.0f);              // wraps left
    EXPECT_FLOAT_EQ (sampleGrain (ramp, 2.0f, 256.0f), 2.0f);               // wraps down
}

TEST (Textures, GrainPixels)
{
    // white marks a pixel whose red channel is above 200, that is a light grain rather than a dark
    // one; both kinds occur in each theme.
    const struct { int size; bool light; int x, y; bool white; int alpha; } cases[] = {
        { 256, false, 0, 0, false, 82 },
        { 256, true, 10, 200, false, 90 },
        { 256, false, 128, 77, false, 184 },
        { 256, true, 255, 255, true, 184 },
        { 288, false, 100, 50, false, 217 },
        { 288, true, 201, 17, true, 159 },
        { 384, false, 300, 300, false, 17 },
        { 384, true, 7, 350, true, 208 },
    };

    for (const auto& c : cases)
    {
        const auto image = renderGrainTexture (c.size, c.light);
        const auto pixel = image.getPixelAt (c.x, c.y);
        EXPECT_NEAR (pixel.getAlpha(), c.alpha, 1) << c.size << " " << c.x << "," << c.y;
        EXPECT_EQ (pixel.getRed() > 200, c.white) << c.size << " " << c.x << "," << c.y;
    }
}

TEST (Textures, GrainSparklesReplacePixelsAt256)
{
    // The last of the 29 sparkles sits at (51, 58): its writes come last, so they survive.
    const auto image = renderGrainTexture (256, false);
    // Fully opaque white: the sparkle replaces the pixel rather than blending into it.
    EXPECT_EQ (image.getPixelAt (51, 58).getARGB(), 0xffffffffu);

    // The four direct neighbours are partly transparent white, at alpha 140.
    for (auto p : { juce::Point<int> (52, 58), { 50, 58 }, { 51, 59 }, { 51, 57 } })
    {
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 140) << p.x << "," << p.y;
        EXPECT_GE (image.getPixelAt (p.x, p.y).getRed(), 250);  // white, after premultiplication
    }
}

TEST (Textures, BrushedPixels)
{
    // The last cases reach the far corner of the small texture and a point in the bucket-4 size.
    const struct { int w, h, x, y, alpha; } cases[] = {
        { 160, 40, 0, 0, 75 }, { 160, 40, 37, 5, 66 }, { 160, 40, 159, 39, 141 },
        { 160, 40, 80, 20, 77 }, { 640, 160, 600, 150, 59 },
    };

    for (const auto& c : cases)
    {
        const auto pixel = renderBrushedTexture (c.w, c.h).getPixelAt (c.x, c.y);
        EXPECT_NEAR (pixel.getAlpha(), c.alpha, 1) << c.x << "," << c.y;
        EXPECT_LT (pixel.getRed(), 10);  // all these are dark streaks
    }
}

TEST (Textures, NoisePixels)
{
    const auto image = renderNoiseTexture (64);
    // Alpha ranges from fully transparent, at (10, 20), to well above mid, across rows near the
    // top and corners.
    const struct { int x, y, alpha; } cases[] = {
        { 0, 0, 13 }, { 63, 63, 26 }, { 10, 20, 0 }, { 10, 0, 105 }, { 20, 0, 139 },
        { 15, 3, 89 }, { 45, 6, 63 }, { 50, 12, 109 }, { 15, 15, 82 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (image.getPixelAt (c.x, c.y).getAlpha(), c.alpha, 1) << c.x << "," << c.y;
}

TEST (Textures, VeinGeneratorMatchesThePlainFormulasExactly)
{
    // The generator finds the nearest distances in blocks of columns, as squares, and skips the
    // blocks that its bounds place away from every vein; none of that may change a single pixel.
    // 130 is not a whole number of blocks; 512 is the texture of scale 1, 1680 that of bucket 4.
    for (auto size : { 130, 512, 1680 })
    {
        const auto fast = renderNoiseTexture (size);
        const auto plain = renderNoiseTextureReference (size);
        // Mismatches are all counted, but only the first three are reported; differing increases
        // only when a pixel differs, because of the short-circuit.
        int differing = 0;

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (fast.getPixelAt (x, y) != plain.getPixelAt (x, y) && differing++ < 3)
                    ADD_FAILURE() << "size " << size << " pixel " << x << "," << y << ": "
                                  << (int) fast.getPixelAt (x, y).getAlpha() << " instead of "
                                  << (int) plain.getPixelAt (x, y).getAlpha();

        EXPECT_EQ (differing, 0) << size;
    }
}

TEST (Textures, KnobFacePixels)
{
    const auto darkTop = juce::Colour (0xff3a5566), darkBottom = juce::Colour (0xff101c24);
    const auto lightTop = juce::Colour (0xfff7f9fc), lightBottom = juce::Colour (0xffc3cfdd);
    // A transparent expectation checks alpha alone, since the colour of a transparent pixel
    // carries nothing.
    const struct { int size; bool dark; int x, y; juce::uint32 argb; } cases[] = {
        { 32, true, 16, 16, 0xff5e6c75 },
        { 32, true, 5, 5, 0xff909da6 },     // rim lit from the upper left
        { 32, true, 26, 26, 0xff334048 },   // rim shaded at the lower right
        { 32, true, 0, 0, 0x00000000 },     // outside the disc
        { 32, false, 16, 1, 0xfff5f8fa },
        { 32, false, 8, 24, 0xffa0a7b0 },
        { 32, false, 30, 16, 0xffc3c9d1 },
        { 64, true, 10, 40, 0xff1b2b35 },
    };

    for (const auto& c : cases)
    {
        const auto image = renderKnobFace (c.size, c.dark ? darkTop : lightTop, c.dark ? darkBottom : lightBottom, c.dark);
        const auto pixel = image.getPixelAt (c.x, c.y);
        const auto expected = juce::Colour (c.argb);
        EXPECT_EQ (pixel.getAlpha(), expected.getAlpha()) << c.x << "," << c.y;

        // Colours get a two-step tolerance per channel, only where the pixel is opaque.
        if (expected.getAlpha() == 255)
        {
            EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2) << c.x << "," << c.y;
            EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2) << c.x << "," << c.y;
            EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2) << c.x << "," << c.y;
        }
    }
}

//==============================================================================
TEST (Textures, TilesCoverNegativeCoordinatesOnTheGrid)
{
    // A tile whose left half is red and right half blue; 30-unit tiles must start on multiples
    // of 30 on both sides of zero and leave nothing of the area uncovered.
    juce::Image tile (juce::Image::ARGB, 2, 2, true);
    tile.setPixelAt (0, 0, juce::Colours::red);
    tile.setPixelAt (0, 1, juce::Colours::red);
    tile.setPixelAt (1, 0, juce::Colours::blue);
    tile.setPixelAt (1, 1, juce::Colours::blue);

    // With the origin moved by 60, coordinate x lands on canvas column x + 60; the area spans -58
    // to 52.
    juce::Image canvas (juce::Image::ARGB, 120, 20, true);
    {
        juce::Graphics g (canvas);
        // Low resampling quality keeps the two tile columns sharp, so each 15-unit half is purely
        // red or purely blue.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOrigin ({ 60, 0 });
        tileImage (g, tile, { -58.0f, 0.0f, 110.0f, 20.0f }, 30.0f, false);
    }

    // Tiles start at -60, -30, 0 and 30: -40 lies in the blue half of the first, -25 in the red
    // half of the second, -5 in the blue half of the second, 5 in the red half and 50 in the blue
    // half of the last.
    const struct { int x; juce::uint32 argb; } cases[] = {
        { -59, 0x00000000 },                      // left of the area
        { -58, 0xffff0000 }, { -50, 0xffff0000 }, // first tile starts at -60
        { -40, 0xff0000ff }, { -25, 0xffff0000 }, { -5, 0xff0000ff },
        { 5, 0xffff0000 }, { 50, 0xff0000ff },
        { 52, 0x00000000 },                       // right of the area
    };

    for (const auto& c : cases)
        EXPECT_EQ (canvas.getPixelAt (c.x + 60, 10).getARGB(), c.argb) << c.x;
}

TEST (Textures, DrawFunctionsLeaveTheContextAsDocumented)
{
    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    juce::Image opaque (juce::Image::ARGB, 1, 1, true);
    opaque.setPixelAt (0, 0, juce::Colours::red);
    juce::Graphics g (canvas);
    const juce::Rectangle<float> area (0.0f, 0.0f, 20.0f, 20.0f);

    // Each helper starts at opacity 0.3; a later one-pixel opaque red draw shows which opacity it
    // left behind.
    g.setOpacity (0.3f);
    drawGrain (g, area, 0.5f);
    g.drawImageAt (opaque, 30, 30);
    EXPECT_EQ (canvas.getPixelAt (30, 30).getAlpha(), 255) << "drawGrain leaves opacity 1";

    g.setOpacity (0.3f);
    drawKnobFace (g, area, juce::Colours::white, juce::Colours::grey, 0.5f);
    g.drawImageAt (opaque, 31, 30);
    EXPECT_EQ (canvas.getPixelAt (31, 30).getAlpha(), 255) << "drawKnobFace leaves opacity 1";

    g.setOpacity (0.3f);
    drawBrushed (g, area, 0.8f);
    g.drawImageAt (opaque, 32, 30);
    // Restoring 0.3 gives 0.3 * 255 = 76.5, which lands at 77 within one step.
    EXPECT_NEAR (canvas.getPixelAt (32, 30).getAlpha(), 77, 1) << "drawBrushed restores the caller's opacity";

    drawNoiseOverlay (g, area, 0.5f, juce::Colour (0xff00ff00));
    g.fillRect (33, 30, 1, 1);
    const auto tinted = canvas.getPixelAt (33, 30);
    // Filling after the overlay uses its colour at half alpha, 0.5 * 255 rounded to 128.
    EXPECT_EQ (tinted.getAlpha(), 128) << "drawNoiseOverlay leaves the tinted colour set";
    EXPECT_GE (tinted.getGreen(), 250);
    EXPECT_EQ (tinted.getRed(), 0);
}

TEST (Textures, OpacitiesOutsideTheUnitRangeAreClamped)
{
    EXPECT_EQ (alphaByteFor (-0.5f), 0);
    // 0.5 * 255 = 127.5 rounds to 128; values outside 0..1 are clamped first.
    EXPECT_EQ (alphaByteFor (0.5f), 128);
    EXPECT_EQ (alphaByteFor (1.7f), 255);
    EXPECT_EQ (atOpacity (juce::Colours::white, 1.26f).getAlpha(), 255);
    // The factor scales the colour's own alpha: 128 * 3 = 384 clamps to 255, and a negative factor
    // clamps to 0.
    EXPECT_EQ (withAlphaTimes (juce::Colour (0x80ffffff), 3.0f).getAlpha(), 255);
    EXPECT_EQ (withAlphaTimes (juce::Colour (0x80ffffff), -1.0f).getAlpha(), 0);
}

TEST (Buttons, WhichAreDrawnAsLeds)
{
    // A void led value leaves the property unset; an explicit false on a plain button is not an
    // LED, while toggling or a radio group makes one even without the property.
    const struct { const char* name; bool toggles; int radioGroup; juce::var led; bool expected; } cases[] = {
        { "plain", false, 0, {}, false },
        { "led property", false, 0, true, true },
        { "led property false", false, 0, false, false },
        { "toggles on click", true, 0, {}, true },
        { "radio group", false, 3, {}, true },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("b");
        button.setClickingTogglesState (c.toggles);
        button.setRadioGroupId (c.radioGroup);

        if (! c.led.isVoid())
            button.getProperties().set ("led", c.led);

        EXPECT_EQ (isLedButton (button), c.expected) << c.name;
    }
}
