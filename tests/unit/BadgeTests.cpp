/*
 * Tests the one-line verdict texts and the badge's reaction to meter state. The lamp and word
 * follow the published lamp filter, the tooltip follows the newest verdict, and an unchanged state
 * costs no repaint. It also tests how the badge word is sized to its box and which child takes a
 * click.
 */
#include "editor/BadgeView.h"
#include "editor/OneLineVerdict.h"
#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/TextWidth.h"
#include "processor/MeterState.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

namespace
{
// A meter state with an accepted verdict of this kind and severity and a published lamp.
void setMeters (MeterState& meters, int kind, int severity, int lamp)
{
    // Only these three fields are set, so other meter fields keep whatever the test left there.
    meters.verdict.kind = kind;
    meters.verdict.severity = severity;
    meters.lampFilter.lamp = lamp;
}

struct BadgeFixture : public ::testing::Test
{
    // The badge is sized to its design size and made visible, so the click positions below fall on
    // known children.
    BadgeFixture()
    {
        badge.setSize (BadgeView::designWidth, BadgeView::designHeight);
        badge.setVisible (true);
    }

    MeterState meters;
    BadgeView badge;
};
} // namespace

// Kinds outside the known set, such as 10 and -2, fall back to the same line as none and waiting.
// The three wide-lows kinds share one line.
TEST (OneLineVerdict, EveryKindHasItsLine)
{
    const struct { int kind; const char* text; } cases[] = {
        { VerdictKind::none, "Play some audio" },
        { VerdictKind::waiting, "Play some audio" },
        { VerdictKind::mostlyCancels, "Most of the mix cancels in mono" },
        { VerdictKind::partsCancel, "Parts cancel in mono" },
        { VerdictKind::wideLowsNoMonoBass, "The low end is wide" },
        { VerdictKind::wideLowsRaiseMonoBass, "The low end is wide" },
        { VerdictKind::wideLowsAfterMonoBass, "The low end is wide" },
        { VerdictKind::veryWide, "Very wide: thinner on a mono PA" },
        { VerdictKind::midsCancel, "Part of the mids cancels in mono" },
        { VerdictKind::mono, "Mono: no stereo at all" },
        { VerdictKind::safe, "Safe in mono" },
        { 10, "Play some audio" },
        { -2, "Play some audio" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (oneLineVerdict (c.kind), juce::String (c.text)) << "kind " << c.kind;
}

TEST_F (BadgeFixture, WhileWaitingTheLampIsDimAndAsksForAudio)
{
    // The debouncer's lamp rests at "check" while waiting; the badge must not show it.
    setMeters (meters, VerdictKind::waiting, Severity::none, Lamp::check);
    // The lamp stays 0 and takes the dim text colour even though the lamp filter holds check. The
    // tooltip still comes from the verdict.
    badge.update (meters);

    EXPECT_EQ (badge.face.getLamp(), 0);
    EXPECT_EQ (badge.face.getWord(), "Waiting");
    EXPECT_EQ (BadgeFace::lampColour (badge.face.getLamp()), Theme::current().textDim);
    EXPECT_EQ (badge.getTooltip(), "Play some audio");
}

TEST_F (BadgeFixture, ShowsThePublishedLampWhileTheVerdictIsAlreadyNewer)
{
    setMeters (meters, VerdictKind::partsCancel, Severity::check, Lamp::check);
    badge.update (meters);
    ASSERT_EQ (badge.face.getWord(), "Check");

    // The verdict turned safe, the lamp the host sees is still debouncing.
    setMeters (meters, VerdictKind::safe, Severity::safe, Lamp::check);
    // The lamp and word keep the lamp filter's check, while the tooltip already reads the newer
    // safe verdict. The assertions compare a Lamp value set on the filter with a Severity value
    // read from the face, so the two numberings must agree.
    badge.update (meters);
    EXPECT_EQ (badge.face.getLamp(), Severity::check);
    EXPECT_EQ (badge.face.getWord(), "Check");
    EXPECT_EQ (BadgeFace::lampColour (badge.face.getLamp()), Theme::current().check);
    EXPECT_EQ (badge.getTooltip(), "Safe in mono");

    meters.lampFilter.lamp = Lamp::safe;
    badge.update (meters);
    EXPECT_EQ (badge.face.getLamp(), Severity::safe);
    EXPECT_EQ (badge.face.getWord(), "Safe");

    meters.lampFilter.lamp = Lamp::notSafe;
    meters.verdict.kind = VerdictKind::mostlyCancels;
    meters.verdict.severity = Severity::notSafe;
    badge.update (meters);
    EXPECT_EQ (badge.face.getLamp(), Severity::notSafe);
    EXPECT_EQ (badge.face.getWord(), "Not safe");
    EXPECT_EQ (badge.getTooltip(), "Most of the mix cancels in mono");
}

TEST_F (BadgeFixture, ASteadyVerdictCostsNoRepaint)
{
    auto& repaints = RepaintCounter::attach (badge.face);
    setMeters (meters, VerdictKind::safe, Severity::safe, Lamp::safe);

    // The first update counts one repaint, five identical ticks add none, and only a changed lamp
    // adds the second.
    badge.update (meters);
    EXPECT_EQ (repaints.count(), 1);

    for (int tick = 0; tick < 5; ++tick)
        badge.update (meters);

    EXPECT_EQ (repaints.count(), 1);

    meters.lampFilter.lamp = Lamp::check;
    badge.update (meters);
    EXPECT_EQ (repaints.count(), 2);
}

TEST (BadgeFace, TheWordTakesTheLargestHeightThatFitsItsBox)
{
    for (const auto* word : { "Safe", "Check", "Not safe", "Waiting", "WWWWWWW", "Mmmmmmmmm" })
    {
        SCOPED_TRACE (word);
        // The height is a whole number within the measured range, and the word fits the box at it.
        // Unless it is at the cap, one pixel more no longer fits.
        const auto height = BadgeFace::wordHeightFor (word);
        const auto widthAt = [word] (float h) { return textWidth (makeFont (FontWeight::bold, h), word); };

        ASSERT_GE (height, BadgeFace::smallestMeasuredHeight);
        ASSERT_LE (height, BadgeFace::largestWordHeight);
        EXPECT_EQ (height, std::floor (height));
        EXPECT_LE (widthAt (height), (float) BadgeFace::wordBoxWidth);

        if (height < BadgeFace::largestWordHeight)
        {
            EXPECT_GT (widthAt (height + 1.0f), (float) BadgeFace::wordBoxWidth);
        }
    }

    // Too wide even at the smallest measured height: one pixel smaller, cut at the box's edge.
    EXPECT_EQ (BadgeFace::wordHeightFor ("Waiting for the audio"), BadgeFace::fallbackWordHeight);
}

TEST_F (BadgeFixture, ClicksOnTheFacePassToTheBadgeAndOnlyTheButtonReacts)
{
    // Points on the face return the badge itself, so the face takes no clicks. Only the
    // full-window button is hit at (258, 58).
    EXPECT_EQ (badge.getComponentAt (60, 60), &badge);
    EXPECT_EQ (badge.getComponentAt (150, 60), &badge);
    EXPECT_EQ (badge.getComponentAt (258, 58), &badge.fullWindowButton);
}
