/*
 * Tests the verdict bar, both through its static layout helpers and through a sized VerdictBar
 * instance. lampWidth measures the upper-cased title in the bold font, and layout places the lamp,
 * the two-line message and advice column, and room for the fix button. The inputs to layout are
 * the bar size, that lamp width and whether a fix is shown. The instance tests cover when
 * setVerdict repaints, the fix button's bounds and click, and its theme colours. The fixture sizes
 * the bar to 1048 by 54 and restores the previously selected theme, because Theme::select changes
 * state that every test shares.
 */
#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "editor/views/VerdictBar.h"
#include "support/ComponentTesting.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace
{
class VerdictBarTest : public ::testing::Test
{
protected:
    void SetUp() override { bar.setSize (1048, 54); }
    void TearDown() override { Theme::select (wasDark); }

    // This is captured when the fixture is built, before the test body can switch the theme, so
    // TearDown can put the original back.
    const bool wasDark = Theme::current().isDark;
    VerdictBar bar;
};

TEST (VerdictBarLayout, LampIsTheUpperCasedTitleWidePlusPaddingAndAtLeast84)
{
    // Both an empty title and a short one give the 84 minimum.
    EXPECT_FLOAT_EQ (VerdictBar::lampWidth ({}), 84.0f);
    EXPECT_FLOAT_EQ (VerdictBar::lampWidth ("Safe"), 84.0f);

    const juce::String longTitle ("Parts cancel in mono");
    // Above the minimum, the width is the upper-cased text width plus 26 of padding, so the
    // title's case never changes it.
    EXPECT_FLOAT_EQ (VerdictBar::lampWidth (longTitle), textWidth (boldFont (13.5f), longTitle.toUpperCase()) + 26.0f);
    EXPECT_FLOAT_EQ (VerdictBar::lampWidth ("Wide lows"), VerdictBar::lampWidth ("WIDE LOWS"));
    EXPECT_GT (VerdictBar::lampWidth (longTitle), 84.0f);
}

TEST (VerdictBarLayout, TextColumnFollowsTheLampAndLeavesRoomForTheFix)
{
    const auto plain = VerdictBar::layout (1048.0f, 54.0f, 84.0f, false);
    // The lamp sits 12 in from the left and top and is 30 high, which is 54 less a 12 margin on
    // each side.
    EXPECT_EQ (plain.lamp, juce::Rectangle<float> (12.0f, 12.0f, 84.0f, 30.0f));
    // The text column starts 14 after the lamp's right edge: 12 + 84 + 14 = 110. Its width is the
    // bar less both 12 margins, the lamp and that gap: 1048 - 24 - 84 - 14 = 926.
    EXPECT_FLOAT_EQ (plain.message.getX(), 84.0f + 26.0f);
    EXPECT_FLOAT_EQ (plain.message.getWidth(), 1048.0f - 24.0f - 84.0f - 14.0f);
    // The message runs from 4 to about 28.08 and the advice from about 29.16 to 50, leaving a gap
    // of 1.08 between them and 4 at each edge.
    EXPECT_FLOAT_EQ (plain.message.getY(), 4.0f);
    EXPECT_NEAR (plain.message.getBottom(), 28.08f, 1.0e-4f);
    EXPECT_NEAR (plain.advice.getY(), 29.16f, 1.0e-4f);
    EXPECT_NEAR (plain.advice.getBottom(), 50.0f, 1.0e-4f);

    const auto withFix = VerdictBar::layout (1048.0f, 54.0f, 84.0f, true);
    // Showing a fix takes the same 192 from the message line and from the advice line.
    EXPECT_FLOAT_EQ (plain.message.getWidth() - withFix.message.getWidth(), 192.0f);
    EXPECT_FLOAT_EQ (plain.advice.getWidth() - withFix.advice.getWidth(), 192.0f);

    // Narrower than the lamp: the lamp keeps its width, centred on the space there is, and the
    // text column shrinks to nothing rather than below.
    for (const bool fix : { false, true })
    {
        // The width of 60 is narrower than the 84 lamp, so the lamp is centred at 30 and overhangs
        // both sides by 12.
        const auto narrow = VerdictBar::layout (60.0f, 54.0f, 84.0f, fix);
        EXPECT_FLOAT_EQ (narrow.lamp.getWidth(), 84.0f);
        EXPECT_FLOAT_EQ (narrow.lamp.getCentreX(), 30.0f);
        EXPECT_FLOAT_EQ (narrow.message.getWidth(), 0.0f);
        EXPECT_FLOAT_EQ (narrow.advice.getWidth(), 0.0f);
    }

    // Even a zero-size bar must not produce negative text heights.
    const auto tiny = VerdictBar::layout (0.0f, 0.0f, 84.0f, true);
    EXPECT_GE (tiny.message.getHeight(), 0.0f);
    EXPECT_GE (tiny.advice.getHeight(), 0.0f);
}

TEST_F (VerdictBarTest, RepaintsAndShowsTheFixOnlyWhenSomethingChanged)
{
    // repaints says whether that step's setVerdict call must repaint, and fixShown says whether
    // the fix button must be visible afterwards.
    struct Step { const char* what; int severity; const char* title; const char* message; const char* fix; bool repaints; bool fixShown; };
    const Step steps[] = {
        { "waiting", 0, "Waiting", "Play audio", "", true, false },
        { "the same again", 0, "Waiting", "Play audio", "", false, false },
        { "verdict with a fix", 2, "Wide lows", "Lows are wide", "Mono bass 150 Hz", true, true },
        { "the same again", 2, "Wide lows", "Lows are wide", "Mono bass 150 Hz", false, true },
        { "other fix text", 2, "Wide lows", "Lows are wide", "Mono bass 120 Hz", true, true },
        { "message differs by case only", 2, "Wide lows", "lows are wide", "Mono bass 120 Hz", true, true },
        { "severity alone", 3, "Wide lows", "lows are wide", "Mono bass 120 Hz", true, true },
        { "fix gone", 3, "Wide lows", "lows are wide", "", true, false },
    };

    // The counter only sees repaints made from this point on.
    auto& repaints = RepaintCounter::attach (bar);
    // Severity 0 with all texts empty matches the bar's starting state, so this call must not
    // repaint.
    bar.setVerdict (0, {}, {}, {}, {});
    EXPECT_EQ (repaints.count(), 0) << "nothing new: the same as at the start";

    for (const auto& step : steps)
    {
        repaints.reset();
        // The advice text is the same in every step, so only severity, title, message and fix
        // vary. The comparison is case-sensitive, and a change of severity alone is enough to
        // repaint.
        bar.setVerdict (step.severity, step.title, step.message, "Advice", step.fix);
        EXPECT_EQ (repaints.count() > 0, step.repaints) << step.what;
        EXPECT_EQ (bar.fixButton.isVisible(), step.fixShown) << step.what;
        // The button text follows the fix even while the button is hidden, so an empty fix leaves
        // empty text.
        EXPECT_EQ (bar.fixButton.getButtonText(), juce::String (step.fix)) << step.what;
    }
}

TEST_F (VerdictBarTest, FixButtonSitsRightAndCallsItsAction)
{
    // Calling resized directly applies the layout to the 1048 by 54 fixture. The 170 by 36 button
    // then sits 10 from the right edge and 9 from the top and bottom.
    bar.resized();
    EXPECT_EQ (bar.fixButton.getBounds(), juce::Rectangle<int> (868, 9, 170, 36));
    // The toggle state is on before any verdict and stays on after a click, so the button is
    // always drawn with the on-colours that the theme test checks.
    EXPECT_TRUE (bar.fixButton.getToggleState());

    int clicks = 0;
    bar.fixButton.onClick = [&clicks] { ++clicks; };
    bar.setVerdict (2, "Wide lows", "Lows are wide", "Advice", "Mono bass 150 Hz");
    bar.fixButton.triggerClick();
    // triggerClick delivers the click through the message queue, so pending messages must run
    // before the count is checked.
    testing_support::runPendingMessages();
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (bar.fixButton.getToggleState()) << "the fix button is not a toggle";
}

TEST_F (VerdictBarTest, ThemeSwitchRecoloursTheFixButton)
{
    for (const bool dark : { true, false })
    {
        Theme::select (dark);
        // The colours are checked only after sendLookAndFeelChange, which lets the bar pick up the
        // newly selected theme.
        bar.sendLookAndFeelChange();
        EXPECT_EQ (bar.fixButton.findColour (juce::TextButton::buttonOnColourId), Theme::current().accent) << dark;
        EXPECT_EQ (bar.fixButton.findColour (juce::TextButton::textColourOnId), Theme::current().onAccent) << dark;
    }
}
} // namespace
