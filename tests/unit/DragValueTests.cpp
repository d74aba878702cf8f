/*
 * Tests for a draggable value handle bound to one processor parameter and shown with a "< "
 * prefix. A HostLog on the processor records gesture begins, ends and value changes, so each drag
 * or double-click can be checked as one gesture with no values sent outside it. MouseDriver feeds
 * press, drag, release and double-click events to the handle. The tests also cover the pill's
 * geometry, repaints on parameter changes, and the active look during a drag.
 */
#include "editor/controls/DragValue.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using testsupport::HostLog;
using Kind = HostLog::Kind;

namespace
{
struct DragValueFixture : public ::testing::Test
{
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    // Replaces any earlier handle, so each case starts with no leftover drag state.
    DragValue& makeHandle (const juce::String& id, int w = 84, int h = 44)
    {
        handle = std::make_unique<DragValue> (parameter (id), "< ");
        handle->setBounds (0, 0, w, h);
        handle->setVisible (true);
        return *handle;
    }

    // Converts the normalised value back to parameter units, in Hz for the two splits.
    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    TessalineProcessor processor;
    HostLog log { processor };
    std::unique_ptr<DragValue> handle;
};

// Lies inside the pill at the default 84x44 size, where the pill spans y 11 to 33 from x 0.
const juce::Point<float> inPill { 20.0f, 22.0f };
} // namespace

TEST_F (DragValueFixture, DragsMoveTheSplitByTheMotionSinceThePreviousEvent)
{
    const struct
    {
        const char* name;
        const char* paramId;
        float startNormalised;
        float dx, dy;
        bool shift;
        float expected;
    } cases[] = {
        { "200 px up cover the low split", "lowSplit", 0.0f, 0, -200, false, 300.0f },
        { "200 px right cover the low split", "lowSplit", 0.0f, 200, 0, false, 300.0f },
        { "200 px down cover the low split", "lowSplit", 1.0f, 0, 200, false, 60.0f },
        { "Shift: 1600 px cover the low split", "lowSplit", 0.0f, 0, -1600, true, 300.0f },
        { "Shift: 200 px are an eighth", "lowSplit", 0.0f, 0, -200, true, 90.0f },
        { "half way up the high split is its centre", "highSplit", 0.0f, 50, -50, false, 2500.0f },
        { "up and left cancel", "highSplit", 0.5f, -40, -40, false, 2500.0f },
        { "overshoot is not stored", "lowSplit", 0.5f, 0, -400, false, 300.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& h = makeHandle (c.paramId);
        parameter (c.paramId).setValueNotifyingHost (c.startNormalised);
        log.clear();

        testsupport::MouseDriver mouse (h);
        const auto mods = c.shift ? testsupport::leftShift : testsupport::left;
        mouse.press (inPill, mods);
        // Horizontal and vertical motion arrive as separate events, and each moves the value by
        // its own motion since the previous event.
        mouse.drag (c.dx, 0, mods);
        mouse.drag (0, c.dy, mods);
        mouse.release (mods);

        EXPECT_NEAR (valueOf (c.paramId), c.expected, 1.0e-3f);
        EXPECT_EQ (log.count (Kind::begin), 1);
        EXPECT_EQ (log.count (Kind::end), 1);
        EXPECT_EQ (log.valuesOutsideGestures(), 0);
    }

    // Motion past the end and back: the value turns back at once.
    auto& h = makeHandle ("lowSplit");
    // Starting halfway, 400 px up pin the value at 300 Hz. The next 20 px down lower it
    // immediately by a tenth of the range: 300 - 24 = 276 Hz.
    parameter ("lowSplit").setValueNotifyingHost (0.5f);
    testsupport::MouseDriver mouse (h);
    mouse.press (inPill);
    mouse.drag (0, -400);
    mouse.drag (0, 20);
    mouse.release();
    EXPECT_NEAR (valueOf ("lowSplit"), 300.0f - 24.0f, 1.0e-3f);
}

TEST_F (DragValueFixture, DoubleClickSetsTheDefaultAsOneGesture)
{
    const struct
    {
        const char* paramId;
        const char* text;
    } cases[] = { { "lowSplit", "150 Hz" }, { "highSplit", "2.5 kHz" } };

    // A double-click from 0.9 normalised restores the default and shows it with the prefix.
    // Exactly one gesture carries values, and begins match ends.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramId);
        auto& h = makeHandle (c.paramId);
        parameter (c.paramId).setValueNotifyingHost (0.9f);
        log.clear();

        testsupport::MouseDriver (h).doubleClick (inPill);

        EXPECT_EQ (parameter (c.paramId).getCurrentValueAsText(), c.text);
        EXPECT_EQ (h.getDisplayText(), "< " + juce::String (c.text));
        EXPECT_EQ (log.gesturesWithValues(), 1);
        EXPECT_EQ (log.count (Kind::begin), log.count (Kind::end));
        EXPECT_EQ (log.valuesOutsideGestures(), 0);
    }
}

TEST_F (DragValueFixture, ThePillSitsAtTheLeftEdgeAndFitsTheComponent)
{
    // The pill starts at x 0 and is centred vertically at up to 22 px high. Narrower handles clip
    // it to their width, and shorter ones make it fill their height.
    const struct
    {
        int w, h;
        bool clippedToWidth;
        float height, y;
    } cases[] = {
        { 84, 44, false, 22.0f, 11.0f },
        { 30, 44, true, 22.0f, 11.0f },
        { 84, 15, false, 15.0f, 0.0f },
        { 0, 0, true, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& h = makeHandle ("highSplit", c.w, c.h);
        const auto pill = h.getPillBounds();

        EXPECT_EQ (pill.getX(), 0.0f);
        EXPECT_EQ (pill.getY(), c.y);
        EXPECT_EQ (pill.getHeight(), c.height);

        if (c.clippedToWidth)
            EXPECT_EQ (pill.getWidth(), (float) c.w);
        else
            EXPECT_LT (pill.getWidth(), (float) c.w);

        // jmax keeps the image at least 1x1, so the zero-size handle still goes through a paint.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.w), juce::jmax (1, c.h), true);
        juce::Graphics g (image);
        h.paintEntireComponent (g, true);
    }
}

// A parameter change repaints the handle, and the active look lasts only from press to release.
TEST_F (DragValueFixture, TheLookIsActiveWhileDraggingAndRepaintsOnParameterChanges)
{
    auto& h = makeHandle ("lowSplit");
    auto& counter = RepaintCounter::attach (h);
    counter.reset();

    parameter ("lowSplit").setValueNotifyingHost (0.25f);
    EXPECT_GE (counter.count(), 1);

    EXPECT_FALSE (h.isActive());
    testsupport::MouseDriver mouse (h);
    mouse.press (inPill);
    EXPECT_TRUE (h.isActive());
    mouse.release();
    EXPECT_FALSE (h.isActive());
}
