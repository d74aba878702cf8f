/*
 * Tests for MonoDropView. They cover its static functions for the drop text, sentence, grade and
 * max line, and where the worst-value marker sits on the track. They also check that setValues
 * repaints only when something shown changes, and that repainting just the requested areas gives
 * the same pixels as a full paint at several scales. Further tests cover the Reset button and the
 * knob and marker colours in both themes. The fixture sizes the view to 186 × 134 and puts back
 * the theme that was selected before the test.
 */
#include "editor/look/Theme.h"
#include "editor/views/MonoDropView.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"
#include "support/ComponentTesting.h"
#include "support/RepaintCounter.h"
#include "support/WindowPicture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{

class MonoDropViewTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setSize (186, 134); }
    // Theme::select changes the theme for everything, so the theme captured at construction is put
    // back.
    void TearDown() override { Theme::select (wasDark); }

    const bool wasDark = Theme::current().isDark;
    MonoDropView view;
};

TEST (MonoDropViewText, NumberSentenceAndStatusFollowTheDrop)
{
    struct Row { bool active; float drop; juce::String value; const char* sentence; int status; };
    // A one-decimal text can hide a grade change: -0.25 reads "-0.2" but is already "Quieter", and
    // -1.9, -2.0 and -4.0 mark the safe, check and notSafe steps. From -59 down the text reads
    // Silent.
    const Row rows[] = {
        { false, -3.0f, noValueDash, "Play audio to measure", Severity::none },
        { false, -70.0f, noValueDash, "Play audio to measure", Severity::none },
        { true, 0.0f, "0.0", "Same loudness in mono", Severity::safe },
        { true, -0.1f, minusSign + "0.1", "Same loudness in mono", Severity::safe },
        { true, -0.25f, minusSign + "0.2", "Quieter in mono than in stereo", Severity::safe },
        { true, -1.9f, minusSign + "1.9", "Quieter in mono than in stereo", Severity::safe },
        { true, -2.0f, minusSign + "2.0", "Quieter in mono than in stereo", Severity::check },
        { true, -3.9f, minusSign + "3.9", "Quieter in mono than in stereo", Severity::check },
        { true, -4.0f, minusSign + "4.0", "Quieter in mono than in stereo", Severity::notSafe },
        { true, -58.9f, minusSign + "58.9", "Quieter in mono than in stereo", Severity::notSafe },
        { true, -59.0f, "Silent", "Nothing is left in mono", Severity::notSafe },
        { true, -60.0f, "Silent", "Nothing is left in mono", Severity::notSafe },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (MonoDropView::valueText (row.active, row.drop), row.value) << row.drop;
        EXPECT_EQ (MonoDropView::sentence (row.active, row.drop), row.sentence) << row.drop;
        EXPECT_EQ (MonoDropView::status (row.active, row.drop), row.status) << row.drop;
    }
}

TEST (MonoDropViewText, MaxLineAndWorstMarker)
{
    // -0.04 rounds to 0.0 and shows no minus sign; from -59 down the line reads "Max silent".
    const std::pair<float, juce::String> lines[] = {
        { 0.0f, "Max 0.0 dB" },
        { -0.04f, "Max 0.0 dB" },
        { -3.24f, "Max " + minusSign + "3.2 dB" },
        { -58.9f, "Max " + minusSign + "58.9 dB" },
        { -59.0f, "Max silent" },
        { -60.0f, "Max silent" },
    };

    for (const auto& [worst, text] : lines)
        EXPECT_EQ (MonoDropView::maxText (worst), text) << worst;

    // The marker sits on the track, which runs from 6 to width - 6.
    EXPECT_FALSE (MonoDropView::worstMarkerX (0.0f, 186.0f).has_value());
    // A worst value of -0.05 or above places no marker.
    EXPECT_FALSE (MonoDropView::worstMarkerX (-0.05f, 186.0f).has_value());

    const auto justIn = MonoDropView::worstMarkerX (-0.06f, 186.0f);
    ASSERT_TRUE (justIn.has_value());
    // The track maps 0 to -12 dB onto x = 6 to 180: -0.06 gives 6 + 0.06 / 12 × 174 ≈ 6.87.
    EXPECT_GT (*justIn, 6.0f);
    EXPECT_LT (*justIn, 7.0f);

    EXPECT_FLOAT_EQ (MonoDropView::worstMarkerX (-6.0f, 186.0f).value_or (0.0f), 93.0f);
    // -6 dB gives 6 + 87 = 93. -20 dB lies past the track's end and is held at 180.
    EXPECT_FLOAT_EQ (MonoDropView::worstMarkerX (-20.0f, 186.0f).value_or (0.0f), 180.0f);
}

TEST_F (MonoDropViewTest, RepaintsOnlyWhenAShownTextChanges)
{
    struct Step { const char* what; bool active; float drop; float worst; bool repaints; };
    // Repaints follow the shown texts and the marker, not the grade. -1.96 to -2.0 changes the
    // grade but not the text, so nothing is repainted. -0.25 to -0.24 keeps "-0.2" but changes the
    // sentence, and -0.05 to -0.06 keeps the max text but adds the marker.
    const Step steps[] = {
        { "first values", true, -1.0f, -1.0f, true },
        { "the same again", true, -1.0f, -1.0f, false },
        { "same one-decimal texts", true, -1.04f, -0.96f, false },
        { "drop reads -2.0, safe", true, -1.96f, -1.0f, true },
        { "check at the same text (grade alone does not repaint)", true, -2.0f, -1.0f, false },
        { "worst value", true, -2.0f, -2.0f, true },
        { "signal gone", false, -2.0f, -2.0f, true },
        { "drop reads -59.0", true, -58.96f, -2.0f, true },
        { "Silent at the same number", true, -59.0f, -2.0f, true },
        { "drop reads -0.2, quieter", true, -0.25f, -2.0f, true },
        { "same loudness at the same number", true, -0.24f, -2.0f, true },
        { "worst reads -0.1 without a marker", true, -0.24f, -0.05f, true },
        { "marker at the same number", true, -0.24f, -0.06f, true },
    };

    auto& repaints = RepaintCounter::attach (view);

    for (const auto& step : steps)
    {
        repaints.reset();
        view.setValues (step.active, step.drop, step.worst);
        EXPECT_EQ (repaints.count() > 0, step.repaints) << step.what;
    }
}

TEST_F (MonoDropViewTest, RepaintingOnlyTheAskedRowsGivesTheSamePixelsAsAFullPaint)
{
    // The drop repaints its number, sentence and bar; the worst value its marker and the max line,
    // which stops short of the Reset button.
    struct Step { bool active; float drop, worst; };
    const Step steps[] = {
        { true, -1.0f, -1.0f },
        { true, -2.5f, -1.0f },     // drop alone, changing grade
        { true, -2.5f, -6.0f },     // worst alone
        { true, -0.1f, -6.0f },     // same loudness
        { true, -70.0f, -70.0f },   // silent
        { false, -70.0f, 0.0f },    // signal gone, reset
        { true, -3.0f, -0.06f },    // marker at the track's start
    };

    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        MonoDropView drop;
        drop.setSize (186, 134);
        WindowPicture window (drop, scale);

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            drop.setValues (steps[i].active, steps[i].drop, steps[i].worst);

            // Each area the view asked for is checked against the Reset button and then queued
            // again, so that the window repaints only those areas.
            for (auto area : window.counter().takeAreas())
            {
                EXPECT_TRUE (i == 0 || ! area.intersects (drop.resetButton.getBounds())) << "step " << i;
                drop.repaint (area);   // back to the window's list
            }

            window.repaintAskedAreas();
            // Any difference from a full paint means an area left out something that changed.
            EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", step " << i;
        }
    }
}

TEST_F (MonoDropViewTest, ResetButtonCallsItsAction)
{
    EXPECT_TRUE (view.resetButton.isVisible());
    EXPECT_EQ (view.resetButton.getButtonText(), "Reset");

    int clicks = 0;
    view.resetButton.onClick = [&clicks] { ++clicks; };
    // triggerClick delivers the click through the message queue, so the pending messages are run
    // before counting.
    view.resetButton.triggerClick();
    testing_support::runPendingMessages();
    EXPECT_EQ (clicks, 1);
}

TEST_F (MonoDropViewTest, BarKnobTakesTheStatusColourAndTheMarkerStaysWithoutSignal)
{
    struct Row { float drop; juce::Colour Theme::*colour; };
    const Row rows[] = { { -1.9f, &Theme::safe }, { -2.0f, &Theme::check }, { -4.0f, &Theme::notSafe } };
    constexpr int barCentreY = 78;

    for (const bool dark : { false, true })
    {
        Theme::select (dark);
        const auto& theme = Theme::current();

        for (const auto& row : rows)
        {
            view.setValues (true, row.drop, 0.0f);
            // The knob's x comes from the same mapping as the marker: -1.9 gives 6 + 27.55 ≈ 34.
            const auto knobX = juce::roundToInt (6.0f - row.drop / 12.0f * 174.0f);
            const auto image = testing_support::render (view);
            EXPECT_TRUE (testing_support::near (image.getPixelAt (knobX, barCentreY), theme.*row.colour))
                << row.drop << (dark ? " dark" : " light");
        }

        // Without signal: no knob at the drop, but the worst marker (2 x 14, taller than the track).
        view.setValues (false, -6.0f, -6.0f);
        // At x = 93 (-6 dB) the track centre must not show the notSafe knob, but 6 px above it the
        // marker, drawn in the text colour, must show.
        const auto image = testing_support::render (view);
        EXPECT_FALSE (testing_support::near (image.getPixelAt (93, barCentreY), theme.notSafe, 20));
        EXPECT_TRUE (testing_support::near (image.getPixelAt (93, barCentreY - 6), theme.text, 40));
    }
}
} // namespace
