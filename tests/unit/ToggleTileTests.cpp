/*
 * Drives a ToggleTile bound to the processor's "swap" parameter with simulated clicks and with
 * parameter changes made elsewhere. HostLog records what reaches the host: each click must give
 * exactly one begin, value and end gesture. Changes made elsewhere must move the tile without
 * sending anything back. A tile made for an unknown parameter id has no attachment and still
 * toggles, reporting nothing.
 */
#include "editor/controls/ToggleTile.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"

#include <gtest/gtest.h>

using testsupport::HostLog;
using Kind = HostLog::Kind;

namespace
{
struct ToggleTileFixture : public ::testing::Test
{
    ToggleTileFixture()
    {
        // The tile needs bounds and visibility for the press at (60, 30) in click to land on it.
        tile.setBounds (0, 0, 126, 58);
        tile.setVisible (true);
    }

    void click (ToggleTile& t)
    {
        testsupport::MouseDriver mouse (t);
        mouse.press ({ 60.0f, 30.0f });
        mouse.release();
    }

    juce::RangedAudioParameter& swap() { return *processor.parameters.getParameter ("swap"); }

    // Members are built in declaration order, so the processor exists before the tile and the log
    // that take its parameters.
    TessalineProcessor processor;
    ToggleTile tile { processor.parameters, "swap", "Swap", "L and R" };
    HostLog log { processor };
};
} // namespace

TEST_F (ToggleTileFixture, EachClickTogglesTheParameterAsOneCompleteGesture)
{
    for (auto expected : { 1.0f, 0.0f })
    {
        log.clear();
        click (tile);

        // The parameter starts off, so the first click gives 1 (on) and the second gives 0 (off).
        EXPECT_EQ (tile.getToggleState(), expected > 0.5f);
        EXPECT_EQ (swap().getValue(), expected);
        ASSERT_EQ (log.entries.size(), 3u);
        EXPECT_EQ (log.entries[0].kind, Kind::begin);
        EXPECT_EQ (log.entries[1].kind, Kind::value);
        EXPECT_EQ (log.entries[1].value, expected);
        EXPECT_EQ (log.entries[2].kind, Kind::end);
    }
}

TEST_F (ToggleTileFixture, FollowsTheParameterFromElsewhere)
{
    const struct
    {
        float value;
        bool on;
    } cases[] = { { 1.0f, true }, { 0.0f, false }, { 0.5f, true }, { 0.49f, false } };

    for (const auto& c : cases)
    {
        swap().setValueNotifyingHost (c.value);
        EXPECT_EQ (tile.getToggleState(), c.on) << c.value;
    }

    // Following the parameter sends nothing back to it.
    EXPECT_EQ (log.count (Kind::begin), 0);

    swap().setValueNotifyingHost (1.0f);
    // A tile made while the parameter is already 1 starts on, so its state is read when it is
    // constructed, not only on later changes.
    ToggleTile fresh (processor.parameters, "swap", "Swap", "L and R");
    EXPECT_TRUE (fresh.getToggleState());
}

TEST_F (ToggleTileFixture, WithoutParameterItTogglesAlone)
{
    ToggleTile loose (processor.parameters, "noSuchParameter", "Loose", "nothing");
    loose.setBounds (0, 0, 126, 58);
    loose.setVisible (true);
    // An id with no parameter leaves the attachment null instead of failing construction.
    EXPECT_EQ (loose.attachment, nullptr);

    click (loose);

    EXPECT_TRUE (loose.getToggleState());
    EXPECT_TRUE (log.entries.empty());
}
