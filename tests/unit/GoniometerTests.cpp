#include "editor/look/Theme.h"
#include "editor/views/Goniometer.h"
#include "support/RepaintCounter.h"
#include "support/ViewInWindow.h"
#include "support/WindowPicture.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
std::vector<ScopePoint> repeated (ScopePoint point, int count)
{
    return std::vector<ScopePoint> ((size_t) count, point);
}

void feed (Goniometer& scope, const std::vector<ScopePoint>& points)
{
    scope.addPoints (points.data(), (int) points.size());
}

float totalIntensity (const Goniometer& scope)
{
    auto sum = 0.0f;

    for (int j = 0; j < scope.getGridHeight(); ++j)
        for (int i = 0; i < scope.getGridWidth(); ++i)
            sum += scope.cellAt (i, j);

    return sum;
}

// Paints the view as a display of the given scale would.
void paintAt (Goniometer& scope, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) scope.getWidth() * scale),
                       juce::roundToInt ((float) scope.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    scope.paint (g);
}

// Below this a decayed cell is set to 0: 2^-30, far below anything that can show (1/63.75).
const float forgetBelow = std::ldexp (1.0f, -30);

const float quietNaN = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (Goniometer, GridAndBackgroundFollowTheDisplayScale)
{
    const struct { float scale; int grid; int background; float resolution; } cases[] = {
        { 1.0f, 381, 508, 1.5f }, { 2.0f, 381, 508, 1.5f }, { 3.0f, 572, 762, 2.25f }, { 4.0f, 762, 1016, 3.0f },
    };

    for (const auto& c : cases)
    {
        Goniometer scope;
        EXPECT_EQ (scope.getGridWidth(), 0);
        scope.setSize (254, 254);
        EXPECT_EQ (scope.getGridWidth(), 381) << "the first layout makes the grid at 1.5 cells per pixel";

        paintAt (scope, c.scale);
        EXPECT_EQ (scope.getResolution(), c.resolution) << "scale " << c.scale;
        EXPECT_EQ (scope.getGridWidth(), c.grid) << "scale " << c.scale;
        EXPECT_EQ (scope.getGridHeight(), c.grid) << "scale " << c.scale;
        EXPECT_EQ (scope.getTraceImage().getWidth(), c.grid);
        EXPECT_EQ (scope.getBackground().getWidth(), c.background) << "scale " << c.scale;
        EXPECT_EQ (scope.getBackground().getHeight(), c.background) << "scale " << c.scale;
    }

    const struct { float physical, resolution; } steps[] = {
        { 1.0f, 1.5f }, { 1.25f, 1.5f }, { 2.5f, 2.0f }, { 3.0f, 2.25f }, { 3.5f, 2.75f }, { 8.0f, 3.0f }, { quietNaN, 1.5f },
    };

    for (const auto& s : steps)
        EXPECT_EQ (Goniometer::resolutionFor (s.physical), s.resolution) << "physical " << s.physical;

    Goniometer tiny;
    tiny.setSize (3, 2);
    EXPECT_EQ (tiny.getGridWidth(), 8);
    EXPECT_EQ (tiny.getGridHeight(), 8);
}

TEST (Goniometer, PointsLandWhereMidAndSidePointThem)
{
    // 381 cells: the centre is 190.5, half a cell into column and row 190.
    Goniometer scope;
    scope.setSize (254, 254);

    feed (scope, { { 0.0f, 0.0f } });
    for (auto [i, j] : { std::pair { 190, 190 }, { 191, 190 }, { 190, 191 }, { 191, 191 } })
        EXPECT_FLOAT_EQ (scope.cellAt (i, j), 0.5f) << i << ", " << j;
    EXPECT_FLOAT_EQ (totalIntensity (scope), 2.0f) << "one point of a tick of one weighs 2";

    const struct { ScopePoint point; bool onVerticalAxis; int side; } cases[] = {
        { { 0.1f, 0.1f }, true, -1 },     // mono, positive: straight up
        { { -0.1f, -0.1f }, true, 1 },    // mono, negative: straight down
        { { -0.1f, 0.1f }, false, 1 },    // antiphase, right positive: to the right
        { { 0.1f, -0.1f }, false, -1 },   // antiphase, left positive: to the left
    };

    for (const auto& c : cases)
    {
        scope.setResolution (1.5f);
        scope.addPoints (&c.point, 1);
        auto onAxis = 0.0f, before = 0.0f, after = 0.0f;

        for (int j = 0; j < scope.getGridHeight(); ++j)
        {
            for (int i = 0; i < scope.getGridWidth(); ++i)
            {
                const auto v = scope.cellAt (i, j);
                const auto across = c.onVerticalAxis ? i : j, along = c.onVerticalAxis ? j : i;
                onAxis += (across == 190 || across == 191) ? v : 0.0f;
                before += along < 190 ? v : 0.0f;
                after += along > 191 ? v : 0.0f;
            }
        }

        EXPECT_FLOAT_EQ (onAxis, 2.0f) << c.point.left << ", " << c.point.right;
        EXPECT_FLOAT_EQ (c.side < 0 ? before : after, 2.0f) << c.point.left << ", " << c.point.right;
    }
}

TEST (Goniometer, PointsOffTheGridAreDroppedWhateverTheirSize)
{
    Goniometer scope;
    scope.setSize (254, 254);

    // Far, huge, infinite and NaN coordinates, and the margin column the bilinear split needs:
    // none may land (or reach an integer conversion), only the one ordinary point counts.
    const std::vector<ScopePoint> points = {
        { 1.0e30f, 0.0f }, { -1.0e30f, 1.0e30f }, { 0.0f, inf }, { -inf, inf }, { quietNaN, 0.0f }, { 0.0f, quietNaN },
        { 3.0e9f, -3.0e9f }, { -20.0f, 20.0f }, { 0.0f, 0.0f },
    };
    feed (scope, points);

    EXPECT_TRUE (scope.isTracing());
    EXPECT_NEAR (totalIntensity (scope), 2.0f, 1.0e-4f);
    EXPECT_TRUE (std::isfinite (scope.getAutoGain()));

    // A tick of nothing but dropped points still counts as a trace that fade() handles.
    Goniometer other;
    other.setSize (100, 100);
    feed (other, { { quietNaN, quietNaN } });
    EXPECT_TRUE (other.isTracing());
    EXPECT_EQ (totalIntensity (other), 0.0f);
}

TEST (Goniometer, CallsWithoutPointsOrGridChangeNothing)
{
    Goniometer scope;
    const ScopePoint point { 0.5f, 0.5f };
    scope.addPoints (&point, 1);   // no size yet, no grid
    EXPECT_FALSE (scope.isTracing());
    EXPECT_EQ (scope.getAutoGain(), 3.0f);

    scope.setSize (100, 100);
    scope.addPoints (&point, 0);
    scope.addPoints (nullptr, 0);
    EXPECT_FALSE (scope.isTracing());

    const auto silent = repeated ({ 0.000001f, 0.0f }, 64);
    feed (scope, silent);
    EXPECT_EQ (scope.getAutoGain(), 3.0f) << "a level of 0.00001 or less leaves the gain";
}

TEST (Goniometer, AutoGainFallsFastAndRisesSlowlyWithinItsLimits)
{
    Goniometer scope;
    scope.setSize (254, 254);

    // Distance rms 0.66 aims at a gain of 0.5: 35 % of the way on each tick.
    const auto loud = repeated ({ 0.66f / std::sqrt (2.0f), 0.66f / std::sqrt (2.0f) }, 8192);
    const float falling[] = { 2.125f, 1.55625f, 1.1865625f };

    for (auto expected : falling)
    {
        feed (scope, loud);
        EXPECT_NEAR (scope.getAutoGain(), expected, 1.0e-5f);
    }

    // Distance rms 0.0033 aims at 100, held at 30: 4 % of the way on each tick.
    const auto quiet = repeated ({ 0.0033f, 0.0f }, 512);
    feed (scope, quiet);
    EXPECT_NEAR (scope.getAutoGain(), 1.1865625f + (30.0f - 1.1865625f) * 0.04f, 1.0e-4f);

    for (int tick = 0; tick < 1000; ++tick)
        feed (scope, quiet);
    EXPECT_LE (scope.getAutoGain(), 30.0f);
    EXPECT_GT (scope.getAutoGain(), 29.9f);

    const auto blasting = repeated ({ 40.0f, -40.0f }, 100);
    for (int tick = 0; tick < 200; ++tick)
        feed (scope, blasting);
    EXPECT_GE (scope.getAutoGain(), 0.5f);
    EXPECT_LT (scope.getAutoGain(), 0.5001f);

    // A resize, a new resolution or a theme switch keeps the gain.
    const auto gain = scope.getAutoGain();
    scope.setSize (200, 200);
    scope.setResolution (2.0f);
    scope.lookAndFeelChanged();
    EXPECT_EQ (scope.getAutoGain(), gain);
}

TEST (Goniometer, TraceFadesAwayOnTheFortiethTickAndThenStopsRepainting)
{
    // 100 px: 150 cells, centre 75 exactly. One of 520 points lands at the centre with weight 1;
    // the others are far off the grid.
    Goniometer scope;
    scope.setSize (100, 100);
    auto& repaints = RepaintCounter::attach (scope);

    auto points = repeated ({ 50.0f, -50.0f }, 520);
    points[0] = { 0.0f, 0.0f };
    feed (scope, points);
    ASSERT_FLOAT_EQ (scope.cellAt (75, 75), 1.0f);

    // A tick repaints while the trace shows: once its only cell has faded to a transparent
    // pixel, the view looks the same and asks for nothing, though the grid still decays.
    auto shows = [&] { return scope.getTraceImage().getPixelAt (75, 75).getAlpha() > 0; };
    auto ticksShowing = 0;

    for (int tick = 1; tick <= 39; ++tick)
    {
        const auto showedBefore = shows();
        const auto repaintsBefore = repaints.count();
        scope.addPoints (nullptr, 0);   // the editor's tick without points
        scope.fade();
        ticksShowing += shows() ? 1 : 0;
        EXPECT_EQ (repaints.count() - repaintsBefore, showedBefore || shows() ? 1 : 0) << "tick " << tick;
    }

    EXPECT_GT (ticksShowing, 10);
    EXPECT_FALSE (shows());
    EXPECT_TRUE (scope.isTracing());
    EXPECT_NEAR (scope.cellAt (75, 75), std::pow (0.84f, 39.0f), 1.0e-6f);
    const auto repaintsWhileFading = repaints.count();

    scope.fade();
    EXPECT_FALSE (scope.isTracing());
    EXPECT_EQ (scope.cellAt (75, 75), 0.0f);
    EXPECT_EQ (scope.getTraceImage().getPixelAt (75, 75).getAlpha(), 0);

    for (int tick = 0; tick < 5; ++tick)
    {
        scope.addPoints (nullptr, 0);
        scope.fade();
    }

    EXPECT_EQ (repaints.count(), repaintsWhileFading) << "a faded scope without signal repaints nothing";
}

TEST (Goniometer, TraceImageTakesTheRampColourOfEachCell)
{
    Goniometer scope;
    EXPECT_EQ (scope.rampColour (0).getNativeARGB(), 0u);
    const auto faint = scope.rampColour (10);
    EXPECT_EQ (faint.getAlpha(), 91);
    EXPECT_EQ (faint.getRed(), 34);
    EXPECT_EQ (faint.getGreen(), 81);
    EXPECT_EQ (faint.getBlue(), 84);
    const auto top = scope.rampColour (255);
    EXPECT_EQ (top.getAlpha(), 255);
    EXPECT_GE (juce::jmin (top.getRed(), top.getGreen(), top.getBlue()), 250) << "the ramp ends in white";

    scope.setSize (100, 100);
    auto points = repeated ({ 50.0f, -50.0f }, 520);
    points[0] = { 0.0f, 0.0f };
    feed (scope, points);
    scope.fade();

    // 0.84 x 63.75 = 53.55: index 53.
    const auto expected = scope.rampColour (53);
    EXPECT_EQ (scope.getTraceImage().getPixelAt (75, 75), juce::Colour (expected.getUnpremultiplied()));

    // Intensities far above 4 saturate at the ramp's end.
    const auto pile = repeated ({ 0.0f, 0.0f }, 8192);
    for (int tick = 0; tick < 50; ++tick)
        feed (scope, pile);
    scope.fade();
    EXPECT_GT (scope.cellAt (75, 75), 1000.0f);
    EXPECT_EQ (scope.getTraceImage().getPixelAt (75, 75), juce::Colour (top.getUnpremultiplied()));
}

TEST (Goniometer, ThemeSwitchRedrawsTheBackgroundAndKeepsTheTrace)
{
    const auto wasDark = Theme::current().isDark;
    Theme::select (true);

    Goniometer scope;
    scope.setSize (254, 254);
    paintAt (scope, 1.0f);
    const auto darkBackground = scope.getBackground().createCopy();

    feed (scope, repeated ({ 0.2f, 0.2f }, 100));
    scope.fade();
    const auto cell = scope.cellAt (190, 150);

    Theme::select (false);
    scope.lookAndFeelChanged();
    EXPECT_TRUE (scope.getBackground().isNull());
    paintAt (scope, 1.0f);

    EXPECT_FALSE (scope.getBackground().isNull());
    EXPECT_NE (scope.getBackground().getPixelAt (254, 254), darkBackground.getPixelAt (254, 254));
    EXPECT_TRUE (scope.isTracing());
    EXPECT_EQ (scope.cellAt (190, 150), cell);

    // A resize starts a new, empty grid and drops the background.
    scope.setSize (200, 254);
    EXPECT_FALSE (scope.isTracing());
    EXPECT_EQ (scope.getGridWidth(), 300);
    EXPECT_TRUE (scope.getBackground().isNull());

    Theme::select (wasDark);
}

TEST (Goniometer, PaintShowsTheStretchedBackgroundAndTraceAtEveryScale)
{
    // Paint takes shortcuts (a background resampled once per whole display scale, the trace drawn
    // only around its visible cells); above the captions the result must be exactly the two
    // images stretched over the view.
    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        Goniometer scope;
        scope.setSize (254, 254);
        juce::Image shown (juce::Image::ARGB, juce::roundToInt (254 * scale), juce::roundToInt (254 * scale), true);

        auto paintOnto = [&] (const std::function<void (juce::Graphics&)>& painter)
        {
            juce::Graphics g (shown);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colours::darkgrey);
            painter (g);
        };

        paintOnto ([&] (juce::Graphics& g) { scope.paint (g); });

        juce::Random random (5);
        std::vector<ScopePoint> points (300);

        for (int tick = 0; tick < 6; ++tick)
        {
            for (auto& p : points)
                p = { random.nextFloat() * 0.2f + 0.1f, random.nextFloat() * 0.1f - 0.3f };

            feed (scope, points);
            scope.fade();
        }

        paintOnto ([&] (juce::Graphics& g) { scope.paint (g); });
        const auto viaPaint = shown.createCopy();

        paintOnto ([&] (juce::Graphics& g)
        {
            const juce::Rectangle<float> bounds (254.0f, 254.0f);
            g.drawImage (scope.getBackground(), bounds, juce::RectanglePlacement::stretchToFit);
            juce::Path clip;
            clip.addRoundedRectangle (1.0f, 1.0f, 252.0f, 252.0f, 13.0f);
            g.reduceClipRegion (clip);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (scope.getTraceImage(), bounds, juce::RectanglePlacement::stretchToFit);
        });

        auto differing = 0;
        const auto rowsAboveCaptions = (int) (228 * scale);

        for (int y = 0; y < rowsAboveCaptions; ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                differing += viaPaint.getPixelAt (x, y) != shown.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "scale " << scale;
    }
}

TEST (Goniometer, RepaintingOnlyTheAskedAreasGivesTheSamePixelsAsAFullPaint)
{
    // A window repaints only the areas the view asks for; whatever the trace does (moves, grows,
    // jumps across the screen, dies away), the pixels outside them must already be right.
    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        Goniometer scope;
        scope.setSize (254, 254);
        WindowPicture window (scope, scale);
        juce::Random random (11);
        std::vector<ScopePoint> points (200);

        for (int tick = 0; tick < 90; ++tick)
        {
            // A small cloud drifting across, a jump to the far side at tick 20, silence from 30.
            const auto cx = tick < 20 ? -0.4f + 0.02f * (float) tick : 0.5f;
            const auto cy = tick < 20 ? 0.1f : -0.3f;

            for (auto& p : points)
                p = { cx + random.nextFloat() * 0.1f, cy + random.nextFloat() * 0.1f };

            if (tick < 30)
                feed (scope, points);
            else
                scope.addPoints (nullptr, 0);

            scope.fade();
            window.repaintAskedAreas();
            ASSERT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", tick " << tick;
        }

        EXPECT_FALSE (scope.isTracing());
    }
}

TEST (Goniometer, FadeDecaysEveryCellAndRedrawsItsPixelWhereverTheTraceWandered)
{
    // A trace that jumps between distant rows and columns leaves cells glowing far outside
    // the newest points: each tick every one of them must decay and show its new colour.
    Goniometer scope;
    scope.setSize (100, 100);
    const std::vector<ScopePoint> spots { { 0.3f, 0.1f }, { -0.2f, 0.25f }, { 0.05f, -0.3f }, { -0.35f, -0.1f },
                                          { 0.2f, 0.2f }, { 0.0f, 0.0f }, { 0.4f, -0.05f } };
    const auto width = scope.getGridWidth(), height = scope.getGridHeight();
    std::vector<float> before ((size_t) width * (size_t) height);

    for (int tick = 0; tick < 40; ++tick)
    {
        const auto spot = spots[(size_t) tick % spots.size()];
        auto points = repeated (spot, 64);

        for (size_t n = 0; n < points.size(); ++n)
            points[n].left += 0.002f * (float) n;

        feed (scope, points);

        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                before[(size_t) (j * width + i)] = scope.cellAt (i, j);

        scope.fade();

        for (int j = 0; j < height; ++j)
        {
            for (int i = 0; i < width; ++i)
            {
                auto expected = before[(size_t) (j * width + i)] * 0.84f;

                if (expected < forgetBelow)
                    expected = 0.0f;

                ASSERT_EQ (scope.cellAt (i, j), expected) << "tick " << tick << ", cell " << i << ", " << j;
                const auto index = (int) std::min (255.0f, expected * 63.75f);
                ASSERT_EQ (scope.getTraceImage().getPixelAt (i, j), juce::Colour (scope.rampColour (index).getUnpremultiplied()))
                    << "tick " << tick << ", cell " << i << ", " << j;
            }
        }
    }
}

TEST (Goniometer, CellsTheTraceLeftAreForgottenSoonAfterTheyStopShowing)
{
    // 100 px: 150 cells, centre 75. One tick puts 1 into the centre cell; from then on every tick
    // puts 1 into a cell far away, so the trace as a whole never dies. The centre cell stops
    // showing after 24 ticks (0.84^24 x 63.75 < 1) and must be exactly 0 once it falls below
    // 2^-30, on the 120th tick (0.84^119 is just above), instead of lingering for some 500 ticks
    // until the float underflows, which would keep fade visiting it.
    Goniometer scope;
    scope.setSize (100, 100);
    auto points = repeated ({ 50.0f, -50.0f }, 520);
    points[0] = { 0.0f, 0.0f };
    feed (scope, points);
    points[0] = { 0.3f, 0.1f };

    for (int tick = 1; tick <= 130; ++tick)
    {
        scope.fade();
        const auto expected = std::pow (0.84f, (float) tick);

        if (tick < 120)
            ASSERT_NEAR (scope.cellAt (75, 75), expected, expected * 1.0e-5f) << "tick " << tick;
        else
            ASSERT_EQ (scope.cellAt (75, 75), 0.0f) << "tick " << tick;

        ASSERT_EQ (scope.getTraceImage().getPixelAt (75, 75).getAlpha() > 0, tick < 24) << "tick " << tick;
        feed (scope, points);
    }

    EXPECT_TRUE (scope.isTracing());
}

TEST (Goniometer, ForgettingFaintCellsChangesNoPixelOfAWanderingTrace)
{
    // The trace image of a trace that wanders, piles up and thins out must stay exactly the one
    // the plain rule gives (every cell decays by 0.84 per tick and keeps whatever is left),
    // however long the forgotten remainders would have lingered. The plain grid is kept beside
    // the view's, adding what each tick's points added to the view's cells.
    Goniometer scope;
    scope.setSize (60, 60);
    const auto width = scope.getGridWidth(), height = scope.getGridHeight();
    const auto cells = (size_t) width * (size_t) height;
    std::vector<float> plain (cells, 0.0f), before (cells);
    juce::Random random (23);
    std::vector<ScopePoint> points (400);
    auto forgotten = 0;

    auto readGrid = [&] (std::vector<float>& grid)
    {
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                grid[(size_t) (j * width + i)] = scope.cellAt (i, j);
    };

    for (int tick = 0; tick < 400; ++tick)
    {
        // A cloud that drifts around a circle, loud and quiet by turns, with stray points.
        const auto angle = (float) tick * 0.05f;
        const auto level = tick % 90 < 60 ? 1.0f : 0.2f;
        const auto count = tick % 90 < 60 ? 400 : 40;

        for (int n = 0; n < count; ++n)
        {
            const auto stray = random.nextInt (10) == 0;
            const auto spread = stray ? 0.5f : 0.05f;
            points[(size_t) n] = { level * (0.25f * std::cos (angle) + spread * (random.nextFloat() - 0.5f)),
                                   level * (0.25f * std::sin (angle) + spread * (random.nextFloat() - 0.5f)) };
        }

        readGrid (before);
        scope.addPoints (points.data(), count);

        for (size_t c = 0; c < cells; ++c)
        {
            const auto added = scope.cellAt ((int) (c % (size_t) width), (int) (c / (size_t) width)) - before[c];
            plain[c] = (plain[c] + added) * 0.84f;
            forgotten += plain[c] > 0.0f && plain[c] < forgetBelow ? 1 : 0;
        }

        scope.fade();
        ASSERT_TRUE (scope.isTracing());
        const juce::Image::BitmapData pixels (scope.getTraceImage(), juce::Image::BitmapData::readOnly);

        for (int j = 0; j < height; ++j)
        {
            for (int i = 0; i < width; ++i)
            {
                const auto index = (int) std::min (255.0f, plain[(size_t) (j * width + i)] * 63.75f);
                ASSERT_EQ (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (i, j))->getNativeARGB(),
                           scope.rampColour (index).getNativeARGB())
                    << "tick " << tick << ", cell " << i << ", " << j;
            }
        }
    }

    EXPECT_GT (forgotten, 10000) << "the trace left many faint cells behind";
}

TEST (Goniometer, OwnTracePictureGivesThePixelsOfDrawingTheTraceWithJuce)
{
    // On whole display scales the trace is resampled into the view's own picture and copied
    // out; the window's pixels must be those of JUCE drawing the stretched trace image: alone
    // and on the editor's backdrop, in ARGB and RGB windows, at display scales 1 and 2 and inside
    // a parent scaled by 2, for a trace that wanders, reaches the grid's edges and corners, and
    // fades. The view sits away from the window's origin, where JUCE lays it out with an offset.
    for (auto onBackdrop : { false, true })
    {
        for (const auto scales : ViewInWindow::everyScale)
        {
            const auto scale = scales.display;
            Goniometer scope;
            ViewInWindow shown (scope, { 37, 31, 254, 254 }, { 20, 10, 290, 280 }, { 320, 300 }, scales, onBackdrop);
            juce::Random random (7);
            std::vector<ScopePoint> points (400);

            for (int tick = 0; tick < 24; ++tick)
            {
                // A cloud wandering round the screen, now and then thrown to its edges and corners,
                // silent for the last ticks so that it fades.
                const auto angle = 0.4f * (float) tick;
                const auto reach = tick % 5 == 4 ? 3.0f : 0.3f;

                for (auto& p : points)
                    p = { reach * std::cos (angle) + 0.2f * (random.nextFloat() - 0.5f),
                          reach * std::sin (angle) + 0.2f * (random.nextFloat() - 0.5f) };

                if (tick < 18)
                    feed (scope, points);
                else
                    scope.addPoints (nullptr, 0);

                scope.fade();

                if (tick % 3 != 2)
                    continue;

                for (auto format : { juce::Image::ARGB, juce::Image::RGB })
                {
                    juce::Image pictures[2];

                    for (auto own : { false, true })
                    {
                        // Twice: the first paint at a scale makes the device background.
                        scope.setOwnTracePicture (own);
                        pictures[own ? 1 : 0] = shown.paint (format, scale, 2);
                    }

                    EXPECT_TRUE (imageCompare::samePixels (pictures[0], pictures[1]))
                        << "tick " << tick << ", display scale " << scale << ", content scale " << scales.content
                        << (format == juce::Image::RGB ? ", RGB" : ", ARGB") << (onBackdrop ? ", on the backdrop" : "");
                }
            }
        }
    }
}
