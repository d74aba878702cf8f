/*
 * Unit tests for the editor's view helpers: status grading and colours, the cache scale,
 * listen-mode phrases, setting a parameter, meter bar geometry and drawing, tabular digit layout,
 * text measurement and the screen background. Drawing tests paint into a transparent off-screen
 * ARGB image through paintImage, then compare pixels or look for any drawn alpha with hasInk.
 * ThemeScope switches the global theme only for its own scope, so palette-dependent tests do not
 * leak theme state into later tests.
 */
#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "editor/views/ViewHelpers.h"
#include "processor/TessalineProcessor.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Records the theme in force before selecting the requested one, and restores it in the
// destructor, so an ASSERT that returns early still leaves the global theme as it was.
struct ThemeScope
{
    explicit ThemeScope (bool dark) : wasDark (Theme::current().isDark) { Theme::select (dark); }
    ~ThemeScope() { Theme::select (wasDark); }
    bool wasDark;
};

// The image starts cleared to transparent, so any pixel with non-zero alpha afterwards was drawn
// by painter.
juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// Returns true at the first pixel with non-zero alpha; an image with nothing drawn, or with no
// pixels, gives false.
bool hasInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

// Used to check that clamping helpers map NaN to a defined end rather than passing it through.
const float quietNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Each row puts a grading function on or just beside one of its thresholds; a value exactly on a
// boundary takes the better grade, e.g. correlation 0.3 is safe while 0.2999 is check, and mono
// drop -1.99 is safe while -2.0 is already check. Balance is graded by size in either direction:
// ±0.99 safe, 1.0 and -2.99 check, 3.0 and -40 not safe.
TEST (ViewStatus, ThresholdsBelongToTheBetterGradeExactlyAsWritten)
{
    const struct { int (*grade) (float) noexcept; float value; int status; } cases[] = {
        { correlationStatus, 1.0f, Severity::safe },
        { correlationStatus, 0.3f, Severity::safe },
        { correlationStatus, 0.2999f, Severity::check },
        { correlationStatus, 0.0f, Severity::check },
        { correlationStatus, -0.01f, Severity::notSafe },
        { lowBandCorrelationStatus, 0.8f, Severity::safe },
        { lowBandCorrelationStatus, 0.79f, Severity::check },
        { lowBandCorrelationStatus, 0.5f, Severity::check },
        { lowBandCorrelationStatus, 0.49f, Severity::notSafe },
        { monoDropStatus, 0.0f, Severity::safe },
        { monoDropStatus, -1.99f, Severity::safe },
        { monoDropStatus, -2.0f, Severity::check },
        { monoDropStatus, -3.99f, Severity::check },
        { monoDropStatus, -4.0f, Severity::notSafe },
        { balanceStatus, 0.99f, Severity::safe },
        { balanceStatus, -0.99f, Severity::safe },
        { balanceStatus, 1.0f, Severity::check },
        { balanceStatus, -2.99f, Severity::check },
        { balanceStatus, 3.0f, Severity::notSafe },
        { balanceStatus, -40.0f, Severity::notSafe },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.grade (c.value), c.status) << "value " << c.value;
}

TEST (ViewStatus, ColoursOfBothPalettes)
{
    // Themed colours (second argument false) must follow Theme::current(), while screen colours
    // (true) must be the same in both palettes.
    for (auto dark : { true, false })
    {
        const ThemeScope theme (dark);
        const auto& t = Theme::current();

        // Statuses outside 1 to 3, here 0, 7 and -1, fall back to the dim text colour in both
        // variants.
        const struct { int status; juce::Colour themed, screen; } cases[] = {
            { 0, t.textDim, juce::Colour (0x99cfe3f2u) },
            { 1, t.safe, ScreenColours::safe },
            { 2, t.check, ScreenColours::check },
            { 3, t.notSafe, ScreenColours::notSafe },
            { 7, t.textDim, juce::Colour (0x99cfe3f2u) },
            { -1, t.textDim, juce::Colour (0x99cfe3f2u) },
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (statusColour (c.status, false), c.themed) << "status " << c.status << " dark " << dark;
            EXPECT_EQ (statusColour (c.status, true), c.screen) << "status " << c.status << " dark " << dark;
        }
    }
}

// The physical scale is rounded up with a small tolerance, so 2.05 still gives 2 while 2.25 gives
// 3, then clamped to 2..4; zero, negative and NaN give 2, and infinity gives 4.
TEST (ViewCacheScale, CeilingWithToleranceClampedToTwoToFour)
{
    const struct { float physical, cache; } cases[] = {
        { 1.0f, 2.0f }, { 1.5f, 2.0f }, { 2.0f, 2.0f }, { 2.05f, 2.0f }, { 2.25f, 3.0f }, { 3.0f, 3.0f },
        { 3.5f, 4.0f }, { 5.0f, 4.0f }, { 0.0f, 2.0f }, { -1.0f, 2.0f },
        { std::numeric_limits<float>::infinity(), 4.0f }, { quietNaN, 2.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (viewCacheScaleFor (c.physical), c.cache) << "physical scale " << c.physical;

    // Through a graphics context: the software renderer reports its transform's scale.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    // An untransformed software context reports scale 1, which clamps up to 2; after a 3x
    // transform it reports 3.
    juce::Graphics g (image);
    EXPECT_EQ (viewCacheScale (g), 2.0f);
    g.addTransform (juce::AffineTransform::scale (3.0f));
    EXPECT_EQ (viewCacheScale (g), 3.0f);
}

// Modes 0 to 5 each have their own phrase; any other mode, above or below that range, falls back
// to the stereo phrase.
TEST (ListenModeDescription, PhrasesAndFallback)
{
    const struct { int mode; const char* phrase; } cases[] = {
        { 0, "your stereo mix" }, { 1, "the mono sum" }, { 2, "Mid only" }, { 3, "Side only" },
        { 4, "the left channel only" }, { 5, "the right channel only" }, { 9, "your stereo mix" },
        { -1, "your stereo mix" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (listenModeDescription (c.mode), juce::String (c.phrase)) << "mode " << c.mode;
}

// 120.4 must be snapped to 120 before it reaches the parameter, and the listener must see exactly
// one begin, one value change (120 normalised as 120/400) and one end, in that order.
TEST (ApplyParameterValue, OneGestureWithTheSnappedValue)
{
    // Logs gesture starts and ends and value changes in call order, so the whole sequence can be
    // compared as a single string.
    struct Recorder final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { events.add ("value " + juce::String (value, 4)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
        juce::StringArray events;
    };

    TessalineProcessor processor;
    auto* parameter = processor.parameters.getParameter ("monoBass");
    ASSERT_NE (parameter, nullptr);

    Recorder recorder;
    // The listener is removed right after the call, before the checks, and before recorder is
    // destroyed, which happens ahead of processor.
    parameter->addListener (&recorder);
    applyParameterValue (*parameter, 120.4f);
    parameter->removeListener (&recorder);

    EXPECT_EQ (recorder.events.joinIntoString (", "), "begin, value " + juce::String (120.0f / 400.0f, 4) + ", end");
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), 120.0f);
}

TEST (MeterBar, TrackLeavesRoomForTheKnobAndNeverTurnsNegative)
{
    // The track is inset by the knob radius on both sides and centred vertically at the given
    // height, e.g. area x 0, width 170, radius 7 gives x 7, width 156, and y 96 + (16 - 9) / 2 =
    // 99.5. Width and height are clamped at zero, and a track that is too narrow collapses onto
    // the area's centre: 10 + 10 / 2 = 15.
    const struct { juce::Rectangle<float> area; float radius, height; juce::Rectangle<float> track; } cases[] = {
        { { 0, 96, 170, 16 }, 7, 9, { 7, 99.5f, 156, 9 } },
        { { 10, 0, 100, 20 }, 0, 4, { 10, 8, 100, 4 } },
        { { 10, 0, 14, 20 }, 7, 9, { 17, 5.5f, 0, 9 } },
        { { 10, 0, 10, 20 }, 7, 9, { 15, 5.5f, 0, 9 } },   // narrower than the knob
        { { 0, 0, 100, 20 }, 7, -3, { 7, 10, 86, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto track = meterBarTrack (c.area, c.radius, c.height);
        EXPECT_EQ (track, c.track) << c.area.toString();
        EXPECT_GE (track.getWidth(), 0.0f);
    }
}

TEST (MeterBar, ValueToXClampsToTheTrackEnds)
{
    // valueToX maps the range linearly onto the track from its left to its right edge and clamps:
    // 0.5 in [-1, 1] gives 7 + 0.75 × 156 = 124. NaN and an empty range (minimum equal to maximum)
    // both give the left end, 7.
    const juce::Rectangle<float> track (7, 0, 156, 9);
    const struct { float value, minimum, maximum, x; } cases[] = {
        { -1.0f, -1.0f, 1.0f, 7.0f }, { 0.0f, -1.0f, 1.0f, 85.0f }, { 1.0f, -1.0f, 1.0f, 163.0f },
        { 0.5f, -1.0f, 1.0f, 124.0f }, { 3.0f, -1.0f, 1.0f, 163.0f }, { -7.0f, -1.0f, 1.0f, 7.0f },
        { quietNaN, -1.0f, 1.0f, 7.0f }, { -6.0f, -12.0f, 0.0f, 85.0f }, { 0.5f, 1.0f, 1.0f, 7.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (valueToX (c.value, c.minimum, c.maximum, track), c.x) << "value " << c.value;
}

// With the value hidden, two different values must paint identical pixels. Values beyond the range
// must paint exactly like the range's ends.
TEST (MeterBar, HiddenValueDrawsOnlyTheTrackAndOutOfRangeValuesStopAtTheEnd)
{
    const ThemeScope theme (true);
    const juce::Rectangle<float> area (0, 0, 120, 16);
    auto bar = [&] (float value, bool show)
    {
        return paintImage (120, 16, [&] (juce::Graphics& g)
        {
            drawMeterBar (g, area, -1.0f, 1.0f, 0.0f, value, juce::Colours::orange, show, 7.0f, 9.0f);
        });
    };

    const auto everything = juce::Rectangle<int> (0, 0, 120, 16);
    EXPECT_TRUE (imageCompare::samePixels (bar (0.9f, false), bar (-0.9f, false), everything));
    EXPECT_FALSE (imageCompare::samePixels (bar (0.9f, true), bar (0.9f, false), everything));
    EXPECT_TRUE (imageCompare::samePixels (bar (5.0f, true), bar (1.0f, true), everything));
    EXPECT_TRUE (imageCompare::samePixels (bar (-5.0f, true), bar (-1.0f, true), everything));

    // The knob at the far right reaches the area's edge but the track stops a radius short.
    const auto full = bar (1.0f, true);
    // At value 1 the knob is centred on the track's right end, 120 - 7 = 113, and reaches to 120,
    // so pixel 118 is inked; with the knob hidden the track ends at 113 and 118 stays clear.
    EXPECT_NE (full.getPixelAt (118, 8).getAlpha(), 0);
    EXPECT_EQ (bar (1.0f, false).getPixelAt (118, 8).getAlpha(), 0);

    // Far too narrow for the knob: still draws the knob and asserts nothing.
    EXPECT_TRUE (hasInk (paintImage (20, 16, [] (juce::Graphics& g)
    {
        // The area is 6 wide against a knob 14 across, so the track has zero width.
        drawMeterBar (g, { 5, 0, 6, 16 }, -1.0f, 1.0f, 0.0f, 0.5f, juce::Colours::orange, true, 7.0f, 9.0f);
    })));
}

// Each digit must take the advance of '0' whatever its own glyph width, while other characters
// such as '+' keep their natural width. The check on '1' ensures the font's digits really differ
// in width.
TEST (TabularText, DigitsKeepTheirCellsWhateverTheOtherDigits)
{
    const auto font = boldFont (30.0f);
    const auto cell = glyphAdvance (font, '0');
    ASSERT_GT (cell, 0.0f);

    for (auto digit : juce::String ("123456789"))
        EXPECT_FLOAT_EQ (glyphAdvance (font, digit), cell);

    EXPECT_FLOAT_EQ (glyphAdvance (font, '+'), textWidth (font, "+"));
    EXPECT_NE (textWidth (font, "1"), cell) << "the font should have proportional digits for this test to mean anything";

    // Left-justified "18" and "88": the second 8 sits at the same place, so everything right of
    // the first cell is the same; right-justified "81" and "88" agree left of the last cell.
    const juce::Rectangle<float> area (4, 0, 120, 40);
    auto draw = [&] (const char* text, juce::Justification justification)
    {
        return paintImage (128, 40, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            drawTabularText (g, text, area, font, justification);
        });
    };

    // The first cell ends at the area's left 4 plus one cell; rounding up skips the pixel column
    // the first digit may partly cover.
    const auto firstCellEnd = (int) std::ceil (4.0f + cell);
    EXPECT_TRUE (imageCompare::samePixels (draw ("18", juce::Justification::centredLeft), draw ("88", juce::Justification::centredLeft),
                             { firstCellEnd, 0, 128 - firstCellEnd, 40 }));
    EXPECT_FALSE (imageCompare::samePixels (draw ("18", juce::Justification::centredLeft), draw ("88", juce::Justification::centredLeft),
                              { 0, 0, 128, 40 }));

    // The area's right edge is 4 + 120 = 124, and the last cell starts one cell before it;
    // rounding down keeps only columns wholly to its left.
    const auto lastCellStart = (int) std::floor (124.0f - cell);
    EXPECT_TRUE (imageCompare::samePixels (draw ("81", juce::Justification::centredRight), draw ("88", juce::Justification::centredRight),
                             { 0, 0, lastCellStart, 40 }));

    // Centred signed numbers of one length start at the same x whatever their digits, so the
    // sign, the 0 and the point are the same up to the first differing digit.
    const auto plus = glyphAdvance (font, '+'), point = glyphAdvance (font, '.');
    // Centred text of sign, three digit cells and a point spans plus + 3 × cell + point around the
    // area's centre x, 64; the first differing digit begins after "+0.", at start + plus + cell +
    // point.
    const auto start = area.getCentreX() - 0.5f * (plus + 3.0f * cell + point);
    const auto firstDifference = (int) std::floor (start + plus + cell + point);
    EXPECT_TRUE (imageCompare::samePixels (draw ("+0.11", juce::Justification::centred), draw ("+0.88", juce::Justification::centred),
                             { 0, 0, firstDifference, 40 }));
}

// An empty string leaves every pixel transparent, but the font must still be set on the context,
// as the height and typeface checks require.
TEST (TabularText, EmptyTextDrawsNothingButSetsTheFont)
{
    const auto font = boldFont (21.0f);
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    drawTabularText (g, {}, { 0, 0, 40, 20 }, font, juce::Justification::centred);

    EXPECT_FALSE (hasInk (image));
    EXPECT_EQ (g.getCurrentFont().getHeight(), font.getHeight());
    EXPECT_EQ (g.getCurrentFont().getTypefacePtr(), font.getTypefacePtr());
}

// An empty string measures 0, and a non-empty string must measure exactly what
// Font::getStringWidthFloat returns.
TEST (TextWidth, MeasuresWhatDrawTextUses)
{
    const auto font = semiBoldFont (12.0f);
    EXPECT_EQ (textWidth (font, {}), 0.0f);
    EXPECT_GT (textWidth (font, "Very wide"), textWidth (font, "Very"));
    EXPECT_FLOAT_EQ (textWidth (font, "Very wide"), font.getStringWidthFloat ("Very wide"));
    // Non-ASCII labels measure as one glyph each, not as their UTF-8 bytes.
    EXPECT_NEAR (textWidth (font, minusSign + "1"), textWidth (font, minusSign) + textWidth (font, "1"), 0.5f);
}

TEST (Screen, LightThemeIsTheUndarkenedGradient)
{
    // Mid-height, away from the noise's strongest veins, the light screen is the brighter of the two.
    auto screen = [] (bool dark)
    {
        const ThemeScope theme (dark);
        return paintImage (200, 200, [] (juce::Graphics& g) { drawScreen (g, { 0, 0, 200, 200 }, 14.0f); });
    };

    // Both themes are sampled at the same points, so the comparisons depend only on the palette.
    const auto dark = screen (true), light = screen (false);
    const auto darkBody = dark.getPixelAt (100, 100), lightBody = light.getPixelAt (100, 100);
    EXPECT_GT (lightBody.getBrightness(), darkBody.getBrightness());
    EXPECT_GT (lightBody.getBlue(), lightBody.getRed());   // navy in both themes
    EXPECT_GT (darkBody.getBlue(), darkBody.getRed());

    // The light theme's bright lip shows below the body's bottom edge, the dark one's barely.
    EXPECT_GT (light.getPixelAt (100, 199).getBrightness(), dark.getPixelAt (100, 199).getBrightness());
}
