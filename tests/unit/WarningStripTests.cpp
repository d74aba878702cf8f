/*
 * Tests for the strip that warns while monitoring is not plain stereo: the static sentence and
 * isWarning over every mode, swap and flip combination, repaints from setMonitor, the back
 * button's bounds, click and colours, and the amber fill. The fixture sizes the strip to 1020 × 28
 * before each test and restores the theme afterwards, because these tests call Theme::select
 * directly.
 */
#include "editor/look/Theme.h"
#include "editor/views/WarningStrip.h"
#include "support/ComponentTesting.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace
{
// wasDark is read when the fixture is constructed, before any test body switches the theme.
class WarningStripTest : public ::testing::Test
{
protected:
    void SetUp() override { strip.setSize (1020, 28); }
    void TearDown() override { Theme::select (wasDark); }

    const bool wasDark = Theme::current().isDark;
    WarningStrip strip;
};

// Every warning is "You are hearing" + phrase + tail. A flipped R turns the mono sum and Mid into
// the Side, and Side into the Mid; swap only adds its clause. Side alone gets an explanatory
// clause, and only mode 0 with neither swap nor flip is not a warning.
TEST (WarningStripSentence, NamesWhatIsHeardForEveryListenModeSwapAndFlip)
{
    const juce::String tail (". Not your mix: back to Stereo when you are done.");

    struct Row { int mode; bool swap; bool flip; const char* middle; };
    const Row rows[] = {
        { 0, true, false, "your stereo mix, with L/R swapped" },
        { 0, false, true, "your stereo mix, with R flipped" },
        { 0, true, true, "your stereo mix, with L/R swapped and R flipped" },
        { 1, false, false, "the mono sum" },
        { 1, true, false, "the mono sum, with L/R swapped" },
        { 1, false, true, "the mono sum, with R flipped, which is the Side" },
        { 1, true, true, "the mono sum, with L/R swapped and R flipped, which is the Side" },
        { 2, false, false, "Mid only" },
        { 2, true, false, "Mid only, with L/R swapped" },
        { 2, false, true, "Mid only, with R flipped, which is the Side" },
        { 2, true, true, "Mid only, with L/R swapped and R flipped, which is the Side" },
        { 3, false, false, "Side only, the part that cancels in mono" },
        { 3, true, false, "Side only, with L/R swapped" },
        { 3, false, true, "Side only, with R flipped, which is the Mid" },
        { 3, true, true, "Side only, with L/R swapped and R flipped, which is the Mid" },
        { 4, false, false, "the left channel only" },
        { 4, true, false, "the left channel only, with L/R swapped" },
        { 4, false, true, "the left channel only, with R flipped" },
        { 4, true, true, "the left channel only, with L/R swapped and R flipped" },
        { 5, false, false, "the right channel only" },
        { 5, true, false, "the right channel only, with L/R swapped" },
        { 5, false, true, "the right channel only, with R flipped" },
        { 5, true, true, "the right channel only, with L/R swapped and R flipped" },
    };

    EXPECT_FALSE (WarningStrip::isWarning (0, false, false));
    EXPECT_EQ (WarningStrip::sentence (0, false, false), "You hear your stereo mix, exactly as it leaves Tessaline.");

    for (const auto& row : rows)
    {
        EXPECT_TRUE (WarningStrip::isWarning (row.mode, row.swap, row.flip)) << row.middle;
        EXPECT_EQ (WarningStrip::sentence (row.mode, row.swap, row.flip), "You are hearing " + juce::String (row.middle) + tail);
    }
}

// Each step resets the counter and then calls setMonitor once; repeating the current state must
// not repaint, and the text must equal sentence() for the state even when no warning is shown.
TEST_F (WarningStripTest, RebuildsOnlyWhenTheMonitoringChanges)
{
    struct Step { const char* what; int mode; bool swap; bool flip; bool repaints; bool warning; };
    const Step steps[] = {
        { "first call, plain stereo", 0, false, false, true, false },
        { "the same again", 0, false, false, false, false },
        { "side", 3, false, false, true, true },
        { "side again", 3, false, false, false, true },
        { "flip added", 3, false, true, true, true },
        { "swap added", 3, true, true, true, true },
        { "back to stereo", 0, false, false, true, false },
    };

    // The text starts empty, so the first call, even with plain stereo, counts as a change and
    // repaints.
    EXPECT_TRUE (strip.getText().isEmpty());

    auto& repaints = RepaintCounter::attach (strip);

    for (const auto& step : steps)
    {
        repaints.reset();
        strip.setMonitor (step.mode, step.swap, step.flip);
        EXPECT_EQ (repaints.count() > 0, step.repaints) << step.what;
        EXPECT_EQ (strip.isWarningShown(), step.warning) << step.what;
        EXPECT_EQ (strip.backButton.isVisible(), step.warning) << step.what;
        EXPECT_EQ (strip.getText(), WarningStrip::sentence (step.mode, step.swap, step.flip)) << step.what;
    }
}

// On the 1020 × 28 strip the button is 142 × 22, 3 from the top and 1020 - 874 - 142 = 4 from the
// right. The click is delivered through the message queue, so pending messages are run before
// counting.
TEST_F (WarningStripTest, BackButtonSitsRightAndCallsItsAction)
{
    strip.resized();
    EXPECT_EQ (strip.backButton.getBounds(), juce::Rectangle<int> (874, 3, 142, 22));
    EXPECT_EQ (strip.backButton.getButtonText(), "Back to Stereo");

    int clicks = 0;
    strip.backButton.onClick = [&clicks] { ++clicks; };
    strip.setMonitor (2, false, false);
    strip.backButton.triggerClick();
    testing_support::runPendingMessages();
    EXPECT_EQ (clicks, 1);
}

// sendLookAndFeelChange stands for the theme switch notification; the button must then take the
// new palette's control and text colours.
TEST_F (WarningStripTest, ThemeSwitchRecoloursTheBackButton)
{
    for (const bool dark : { true, false })
    {
        Theme::select (dark);
        strip.sendLookAndFeelChange();
        EXPECT_EQ (strip.backButton.findColour (juce::TextButton::buttonColourId), Theme::current().control) << dark;
        EXPECT_EQ (strip.backButton.findColour (juce::TextButton::textColourOffId), Theme::current().text) << dark;
    }
}

// In stereo the strip has no fill, so alpha is 0. While warning, the fill is the check colour at
// alpha 0.2 in the dark theme and 0.13 in the light one; its colour channels are compared within 8
// steps.
TEST_F (WarningStripTest, AmberFillOnlyWhileWarning)
{
    for (const bool dark : { false, true })
    {
        Theme::select (dark);
        strip.setMonitor (0, false, false);
        EXPECT_EQ (testing_support::render (strip).getPixelAt (500, 2).getAlpha(), 0) << dark;

        strip.setMonitor (1, false, false);
        const auto fill = testing_support::render (strip).getPixelAt (500, 14);
        const auto expected = Theme::current().check.withAlpha (dark ? 0.2f : 0.13f);
        // A faint fill: its colour survives the premultiplied image only to a few steps.
        EXPECT_EQ (fill.getAlpha(), expected.getAlpha()) << dark;
        EXPECT_TRUE (testing_support::near (fill.withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255), 8))
            << dark << " " << fill.toDisplayString (true);
    }
}
} // namespace
