/*
 * Tests the ListenSelector against the processor's listen parameter: segment geometry and hit
 * testing, clicks sent as complete host gestures, a selection driven by the parameter, and hover
 * repaints. The fixture builds the processor, then the selector bound to listen, then the HostLog,
 * so the log sees nothing from construction. Mouse moves and exits are sent straight to the
 * selector's handlers.
 */
#include "editor/controls/ListenSelector.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using testsupport::HostLog;
using Kind = HostLog::Kind;

namespace
{
struct ListenSelectorFixture : public ::testing::Test
{
    ListenSelectorFixture()
    {
        selector.setBounds (0, 0, 744, 58);
        selector.setVisible (true);
    }

    juce::RangedAudioParameter& listen() { return *processor.parameters.getParameter ("listen"); }
    // Rounds the parameter's value in its own range to an integer segment index.
    int listenIndex() { return juce::roundToInt (listen().convertFrom0to1 (listen().getValue())); }

    void moveTo (juce::Point<float> p)
    {
        selector.mouseMove (testsupport::mouseEvent (selector, p, {}, p));
    }

    TessalineProcessor processor;
    ListenSelector selector { listen() };
    HostLog log { processor };
};
} // namespace

TEST_F (ListenSelectorFixture, SegmentsFillTheInnerAreaWithoutGaps)
{
    // A 4 px inset leaves 736 of the 744 px, split into touching segments of 122 or 123 px: 4 +
    // 123 = 127, 127 + 122 = 249, and so on up to 617 + 123 = 740, the inner right edge.
    const int xs[] = { 4, 127, 249, 372, 495, 617 };
    const int widths[] = { 123, 122, 123, 123, 122, 123 };

    for (int i = 0; i < ListenSelector::numSegments; ++i)
        EXPECT_EQ (selector.segmentBounds (i), juce::Rectangle<int> (xs[i], 4, widths[i], 50)) << i;

    // Hit testing uses the horizontal inset but not the vertical one: (4, 0) and (126, 57) still
    // land in segment 0, while x of 3 or 740, or y outside 0 to 57, hit nothing.
    const struct
    {
        juce::Point<int> p;
        int segment;
    } hits[] = {
        { { 3, 30 }, -1 }, { { 740, 10 }, -1 }, { { 4, 0 }, 0 }, { { 126, 57 }, 0 }, { { 127, 57 }, 1 },
        { { 739, 57 }, 5 }, { { 300, 58 }, -1 }, { { 300, -1 }, -1 },
    };

    for (const auto& h : hits)
        EXPECT_EQ (selector.segmentAt (h.p), h.segment) << h.p.toString();

    // A selector too small for its insets has empty segments and hits nothing inside them.
    selector.setSize (6, 6);
    // At 6 x 6 the 4 px insets leave no room, so each segment becomes an empty rectangle at (4,
    // 4).
    EXPECT_EQ (selector.segmentBounds (3), juce::Rectangle<int> (4, 4, 0, 0));
    EXPECT_EQ (selector.segmentAt ({ 3, 3 }), -1);
}

TEST_F (ListenSelectorFixture, AClickSetsTheModeAsOneCompleteGesture)
{
    testsupport::MouseDriver mouse (selector);
    // x = 400 lies in segment 3 (372 to 494), so one click selects 3 with begin, value and end in
    // that order.
    mouse.press ({ 400.0f, 30.0f });
    mouse.release();

    EXPECT_EQ (listenIndex(), 3);
    EXPECT_EQ (selector.getSelected(), 3);
    ASSERT_EQ (log.entries.size(), 3u);
    EXPECT_EQ (log.entries[0].kind, Kind::begin);
    EXPECT_EQ (log.entries[1].kind, Kind::value);
    EXPECT_EQ (log.entries[2].kind, Kind::end);

    // The selected segment again, and the end strips, send nothing.
    log.clear();

    // Pressing the already selected segment 3, or the end strips at x = 2 and 742, must not open
    // any gesture.
    for (auto p : { juce::Point<float> (400.0f, 30.0f), juce::Point<float> (2.0f, 30.0f), juce::Point<float> (742.0f, 30.0f) })
    {
        mouse.press (p);
        mouse.release();
    }

    EXPECT_TRUE (log.entries.empty());
}

TEST_F (ListenSelectorFixture, TheSelectionFollowsTheParameterOnly)
{
    // Setting the parameter with no click moves the selection, both up to 5 and back to 0.
    listen().setValueNotifyingHost (listen().convertTo0to1 (5.0f));
    EXPECT_EQ (selector.getSelected(), 5);

    listen().setValueNotifyingHost (0.0f);
    EXPECT_EQ (selector.getSelected(), 0);

    // A selector built while the parameter is away from Stereo starts on it.
    listen().setValueNotifyingHost (listen().convertTo0to1 (2.0f));
    // A new selector reads the parameter when it is built instead of starting on index 0.
    ListenSelector another (listen());
    EXPECT_EQ (another.getSelected(), 2);
}

TEST_F (ListenSelectorFixture, HoverRepaintsOnlyWhenTheSegmentChanges)
{
    auto& repaints = RepaintCounter::attach (selector);
    repaints.reset();

    // Each step gives the pointer, the segment expected under it and the running repaint count.
    // Moves inside one segment or across the end strip add nothing; each change of hovered
    // segment, including to none, adds one.
    const struct
    {
        juce::Point<float> p;
        int hovered;
        int repaints;
    } steps[] = {
        { { 10, 30 }, 0, 1 },     // into Stereo
        { { 60, 10 }, 0, 1 },     // within Stereo
        { { 126, 50 }, 0, 1 },
        { { 127, 50 }, 1, 2 },    // into Mono
        { { 742, 30 }, -1, 3 },   // the end strip
        { { 743, 20 }, -1, 3 },
        { { 700, 20 }, 5, 4 },
    };

    for (const auto& s : steps)
    {
        moveTo (s.p);
        EXPECT_EQ (selector.getHovered(), s.hovered) << s.p.toString();
        EXPECT_EQ (repaints.count(), s.repaints) << s.p.toString();
    }

    // Leaving always repaints, even with nothing hovered.
    for (int expected : { 5, 6 })
    {
        // The second pass starts with nothing hovered, so going from 5 to 6 shows the exit
        // repaints without any change of state.
        selector.mouseExit (testsupport::mouseEvent (selector, { 800, 20 }, {}, { 800, 20 }));
        EXPECT_EQ (selector.getHovered(), -1);
        EXPECT_EQ (repaints.count(), expected);
    }
}
