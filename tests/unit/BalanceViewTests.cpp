#include "editor/look/Theme.h"
#include "editor/views/BalanceView.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"
#include "support/ComponentTesting.h"
#include "support/RepaintCounter.h"
#include "support/WindowPicture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

class BalanceViewTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setSize (186, 134); }
    void TearDown() override { Theme::select (wasDark); }

    void show (bool active, float balance, float peak = -100.0f, float hold = -100.0f, bool clip = false)
    {
        view.setValues (active, balance, peak, peak, hold, hold, clip, clip);
    }

    const bool wasDark = Theme::current().isDark;
    BalanceView view;
};

TEST (BalanceViewText, HeaderNamesTheLouderSideAndGradesTheClampedBalance)
{
    struct Row { bool active; float balance; const char* text; int status; };
    const Row rows[] = {
        { false, 5.0f, "\xe2\x80\x93", Severity::none },
        { true, 0.2f, "Centred", Severity::safe },
        { true, -0.2f, "Centred", Severity::safe },
        { true, 0.3f, "Right +0.3 dB", Severity::safe },
        { true, -1.5f, "Left +1.5 dB", Severity::check },
        { true, 1.0f, "Right +1.0 dB", Severity::check },
        { true, 2.9f, "Right +2.9 dB", Severity::check },
        { true, -3.0f, "Left +3.0 dB", Severity::notSafe },
        { true, 20.0f, "Right +12.0 dB", Severity::notSafe },
        { true, -40.0f, "Left +12.0 dB", Severity::notSafe },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (BalanceView::sideText (row.active, row.balance), utf8 (row.text)) << row.balance;
        EXPECT_EQ (BalanceView::status (row.active, row.balance), row.status) << row.balance;
    }
}

TEST (BalanceViewText, PeakReadoutIsSignedWithInfinityAtTheFloor)
{
    const std::pair<float, juce::String> rows[] = {
        { -100.0f, minusSign + "inf" },
        { -99.0f, minusSign + "inf" },
        { -98.9f, minusSign + "98.9" },
        { -6.0f, minusSign + "6.0" },
        { 0.0f, "0.0" },
        { 0.5f, "+0.5" },
    };

    for (const auto& [peak, text] : rows)
        EXPECT_EQ (BalanceView::peakText (peak), text) << peak;
}

TEST (BalanceViewGeometry, ClipPillNarrowsThePeakBarByFour)
{
    const juce::Rectangle<float> row (0.0f, 62.0f, 186.0f, 24.0f);

    const auto plain = BalanceView::channelRow (row, 186.0f, false);
    EXPECT_EQ (plain.bar, juce::Rectangle<float> (16.0f, 70.0f, 114.0f, 8.0f));
    EXPECT_EQ (plain.readout, juce::Rectangle<float> (136.0f, 62.0f, 50.0f, 24.0f));
    EXPECT_TRUE (plain.pill.isEmpty());

    const auto clipped = BalanceView::channelRow (row, 186.0f, true);
    EXPECT_EQ (clipped.bar, juce::Rectangle<float> (16.0f, 70.0f, 110.0f, 8.0f));
    EXPECT_EQ (clipped.pill, juce::Rectangle<float> (135.0f, 64.0f, 48.0f, 20.0f));

    // Too narrow for anything: no part gets a negative size.
    for (auto width : { 0.0f, 10.0f, 40.0f })
    {
        const auto tiny = BalanceView::channelRow (row.withWidth (width), width, true);
        EXPECT_GE (tiny.bar.getWidth(), 0.0f) << width;
        EXPECT_GE (tiny.readout.getWidth(), 0.0f) << width;
    }
}

TEST (BalanceViewGeometry, PeakScaleAndHoldMarkerStayOnTheBar)
{
    const juce::Rectangle<float> bar (16.0f, 70.0f, 114.0f, 8.0f);

    // Less than half a pixel of fill is not drawn: -47.99 dBFS stays empty, 0 dB and above fill it.
    EXPECT_LT (BalanceView::levelToX (-47.99f, bar) - bar.getX(), 0.5f);
    EXPECT_FLOAT_EQ (BalanceView::levelToX (0.0f, bar), bar.getRight());
    EXPECT_FLOAT_EQ (BalanceView::levelToX (6.0f, bar), bar.getRight());
    EXPECT_FLOAT_EQ (BalanceView::levelToX (-24.0f, bar), bar.getCentreX());

    EXPECT_TRUE (BalanceView::holdMarker (-48.0f, bar).isEmpty());
    EXPECT_TRUE (BalanceView::holdMarker (-100.0f, bar).isEmpty());

    const auto middle = BalanceView::holdMarker (-24.0f, bar);
    EXPECT_FLOAT_EQ (middle.getCentreX(), bar.getCentreX());
    EXPECT_FLOAT_EQ (middle.getY(), bar.getY() - 2.0f);
    EXPECT_FLOAT_EQ (middle.getBottom(), bar.getBottom() + 2.0f);

    for (auto hold : { 0.0f, 3.0f })
        EXPECT_FLOAT_EQ (BalanceView::holdMarker (hold, bar).getRight(), bar.getRight()) << hold;
}

TEST_F (BalanceViewTest, RepaintsOnlyWhenAShownTextChanges)
{
    struct Step { const char* what; bool active; float balance; float peak; float hold; bool clip; bool repaints; };
    const Step steps[] = {
        { "first values", true, 0.5f, -12.0f, -10.0f, false, true },
        { "the same again", true, 0.5f, -12.0f, -10.0f, false, false },
        { "same one-decimal texts", true, 0.52f, -12.04f, -9.96f, false, false },
        { "balance text", true, 0.6f, -12.0f, -10.0f, false, true },
        { "balance reads 1.0, safe", true, 0.96f, -12.0f, -10.0f, false, true },
        { "check at the same text (grade alone does not repaint)", true, 1.0f, -12.0f, -10.0f, false, false },
        { "clip latch set", true, 1.0f, -12.0f, -10.0f, true, true },
        { "clip latch cleared", true, 1.0f, -12.0f, -10.0f, false, true },
        { "signal gone", false, 1.0f, -12.0f, -10.0f, false, true },
        { "peak reads -99.0", false, 1.0f, -98.96f, -10.0f, false, true },
        { "peak becomes -inf at the same number", false, 1.0f, -99.0f, -10.0f, false, true },
        { "hold reads -48.0 with a marker", false, 1.0f, -99.0f, -47.96f, false, true },
        { "hold marker goes at the same number", false, 1.0f, -99.0f, -48.0f, false, true },
        { "balance text changes while Centred stays", true, 0.24f, -99.0f, -48.0f, false, true },
        { "Centred goes at the same number", true, 0.25f, -99.0f, -48.0f, false, true },
    };

    auto& repaints = RepaintCounter::attach (view);

    for (const auto& step : steps)
    {
        repaints.reset();
        show (step.active, step.balance, step.peak, step.hold, step.clip);
        EXPECT_EQ (repaints.count() > 0, step.repaints) << step.what;
    }
}

TEST_F (BalanceViewTest, RepaintingOnlyTheAskedRowsGivesTheSamePixelsAsAFullPaint)
{
    // A changed balance repaints the header and balance rows; a changed peak only its readout and
    // the stretch of its bar between the old and the new level, a moved hold only the old and the
    // new marker. A window showing only those must match a full paint, also when the window was
    // last painted (exposed) from a level that read the same as the one asked for.
    struct Step { bool active; float balance, peakLeft, peakRight, holdLeft, holdRight; bool clipLeft, clipRight, exposed; };
    const Step steps[] = {
        { true, 0.5f, -12.0f, -20.0f, -10.0f, -18.0f, false, false, false },
        { true, 0.5f, -11.0f, -20.0f, -10.0f, -18.0f, false, false, false },   // left peak alone
        { true, 0.5f, -11.0f, -3.0f, -10.0f, -2.0f, false, false, false },     // right peak and hold
        { true, -4.0f, -11.0f, -3.0f, -10.0f, -2.0f, false, false, false },    // balance alone, to the left
        { true, 11.0f, -0.1f, -3.0f, 0.0f, -2.0f, true, false, false },        // far right; left clips
        { true, 0.1f, -0.1f, -120.0f, 0.0f, -120.0f, true, false, false },     // Centred; right silent
        { false, 0.1f, -60.0f, -120.0f, -47.0f, -120.0f, false, true, false }, // signal gone; right latch
        { true, 0.1f, -12.0f, -20.0f, -10.0f, -18.0f, false, false, false },   // latch cleared, peaks back
        { true, 0.1f, -12.33f, -20.33f, -10.0f, -18.0f, false, false, false }, // falling by a third of a dB
        { true, 0.1f, -12.66f, -20.66f, -10.0f, -18.0f, false, false, false },
        { true, 0.1f, -12.7f, -20.7f, -10.0f, -18.0f, false, false, true },    // same texts, then exposed
        { true, 0.1f, -13.0f, -21.0f, -10.0f, -18.0f, false, false, false },
        { true, 0.1f, -5.0f, -21.0f, -5.0f, -18.0f, false, false, false },     // a new peak takes the hold
        { true, 0.1f, -46.0f, -47.0f, -5.0f, -18.0f, false, false, false },    // fills shorter than their caps
        { true, 0.1f, -47.5f, -47.9f, -5.0f, -18.0f, false, false, false },
        { true, 0.1f, -49.0f, -46.5f, -100.0f, -47.9f, false, false, false },  // hold markers leave
        { true, 0.1f, 3.0f, -99.0f, 3.0f, -100.0f, false, false, false },      // over the top; -inf
    };

    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        BalanceView balance;
        balance.setSize (186, 134);
        WindowPicture window (balance, scale);

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            const auto& s = steps[i];
            balance.setValues (s.active, s.balance, s.peakLeft, s.peakRight, s.holdLeft, s.holdRight, s.clipLeft, s.clipRight);

            if (s.exposed)
                balance.repaint();

            window.repaintAskedAreas();
            EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", step " << i;
        }
    }
}

TEST_F (BalanceViewTest, AFallingPeakRepaintsLittleOfItsRow)
{
    // The peaks fall on almost every tick: the readout and a short stretch of the bar, not the
    // whole view or row.
    show (true, 0.5f, -12.0f, -10.0f);
    auto& repaints = RepaintCounter::attach (view);
    view.setValues (true, 0.5f, -12.4f, -12.0f, -10.0f, -10.0f, false, false);

    const auto areas = repaints.takeAreas();
    int pixels = 0;

    for (auto area : areas)
    {
        EXPECT_GE (area.getY(), 58) << "only the left channel's row";
        EXPECT_LE (area.getBottom(), 88) << "only the left channel's row";
        pixels += area.getWidth() * area.getHeight();
    }

    EXPECT_GT (pixels, 0);
    EXPECT_LT (pixels, 186 * 28 / 2);
}

TEST_F (BalanceViewTest, EveryPressCallsTheCallbackOnce)
{
    view.mouseDown (testing_support::pressAt (view, { 3.0f, 3.0f }));   // no callback yet: nothing happens

    int clicks = 0;
    view.onClick = [&clicks] { ++clicks; };

    view.mouseDown (testing_support::pressAt (view, { 3.0f, 3.0f }));
    view.mouseDown (testing_support::pressAt (view, { 180.0f, 120.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (clicks, 2);
}

TEST_F (BalanceViewTest, BarColoursFollowTheStatusAndThePeakScale)
{
    for (const bool dark : { false, true })
    {
        Theme::select (dark);
        const auto& theme = Theme::current();

        // Knob pinned at the right end of the balance track (row 20..38) in the not-safe colour.
        show (true, 20.0f, 0.0f, -100.0f);
        auto image = testing_support::render (view);
        EXPECT_TRUE (testing_support::near (image.getPixelAt (180, 29), theme.notSafe)) << dark;

        // Peak bars fill from a fixed gradient: safe below -6 dBFS, check above it.
        const auto bar = BalanceView::channelRow ({ 0.0f, 62.0f, 186.0f, 24.0f }, 186.0f, false).bar;
        const auto y = juce::roundToInt (bar.getCentreY());
        EXPECT_TRUE (testing_support::near (image.getPixelAt ((int) BalanceView::levelToX (-24.0f, bar), y), theme.safe)) << dark;
        EXPECT_TRUE (testing_support::near (image.getPixelAt ((int) BalanceView::levelToX (-3.0f, bar), y), theme.check)) << dark;

        // Without signal the balance bar has no knob; the peak bars keep their fill.
        show (false, 20.0f, 0.0f, -100.0f);
        image = testing_support::render (view);
        EXPECT_FALSE (testing_support::near (image.getPixelAt (180, 29), theme.notSafe, 20)) << dark;
        EXPECT_TRUE (testing_support::near (image.getPixelAt ((int) BalanceView::levelToX (-24.0f, bar), y), theme.safe)) << dark;
    }
}
} // namespace
