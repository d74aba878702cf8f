/*
 * Drives a Knob bound to a real TessalineProcessor's parameters with synthetic mouse events, and
 * checks both the values it sets and the gestures the host sees. The fixture rebuilds a 76 x 140
 * knob for each case, reads and writes parameters in their own units, and records host calls in a
 * HostLog. Each test clears the log after setting the start value, so only the knob's own begin,
 * value and end calls are counted. The tests cover drag rates, shift fine control, alt-click and
 * double-click resets, ignored input, a knob with no parameter, layout and theme colours.
 */
#include "editor/controls/Knob.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"

#include <gtest/gtest.h>

using testsupport::HostLog;
using Kind = HostLog::Kind;

namespace
{
constexpr int knobWidth = 76, knobHeight = 140;

// Where to press on a 76 x 140 knob: its face, its title and its read-only value box.
const juce::Point<float> onFace { 38.0f, 60.0f };
const juce::Point<float> onTitle { 38.0f, 20.0f };
const juce::Point<float> onValueBox { 38.0f, 117.0f };

struct KnobFixture : public ::testing::Test
{
    KnobFixture() = default;

    // Replaces any earlier knob, so each case starts with no drag state; the bounds and visibility
    // let layout run and mouse events reach it.
    Knob& makeKnob (const juce::String& id, const juce::String& title = "Knob")
    {
        knob = std::make_unique<Knob> (processor.parameters, id, title);
        knob->setBounds (0, 0, knobWidth, knobHeight);
        knob->setVisible (true);
        return *knob;
    }

    float valueOf (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setValue (const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Declared first, so it is built before the HostLog and Knob that refer to it and is destroyed
    // after them.
    TessalineProcessor processor;
    HostLog log { processor };
    std::unique_ptr<Knob> knob;
};

struct Move
{
    float dx, dy;
    bool shift;
};

struct DragCase
{
    const char* name;
    const char* paramId;
    float start;
    std::vector<Move> moves;
    float expected;
};
} // namespace

TEST_F (KnobFixture, DragsMoveTheValueByTheMotionSinceThePreviousEvent)
{
    // The full range takes 300 px, and up and right both add: Width goes from 0 to 2 after 300 px
    // up, 300 px right, or 150 px up plus 150 px right. With shift it takes 2400 px, so 300 px is
    // an eighth, 0.25. In the mid-drag case, 150 plain px give 1.0 and 300 shifted px add 0.25,
    // making 1.25. Up 50 adds 6 dB on Output and left 50 takes 6 dB back.
    const DragCase cases[] = {
        { "30 px up on Output", "output", 0.0f, { { 0, -30, false } }, 3.6f },
        { "300 px up covers Width", "width", 0.0f, { { 0, -300, false } }, 2.0f },
        { "300 px right covers Width", "width", 0.0f, { { 300, 0, false } }, 2.0f },
        { "150 up and 150 right cover Width", "width", 0.0f, { { 150, -150, false } }, 2.0f },
        { "300 px down covers Mono bass", "monoBass", 400.0f, { { 0, 300, false } }, 0.0f },
        { "Shift: 2400 px cover Width", "width", 0.0f, { { 0, -2400, true } }, 2.0f },
        { "Shift: 300 px are an eighth", "width", 0.0f, { { 0, -300, true } }, 0.25f },
        { "Shift pressed mid-drag changes only later steps", "width", 0.0f,
          { { 0, -150, false }, { 0, -300, true } }, 1.25f },
        { "up and left cancel", "output", -6.0f, { { 0, -50, false }, { -50, 0, false } }, -6.0f },
        { "motion past the end is not stored", "width", 1.0f, { { 0, -400, false }, { 0, 30, false } }, 1.8f },
        { "motion past the start is not stored", "output", 0.0f, { { 0, 500, false }, { 30, 0, false } }, -20.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& k = makeKnob (c.paramId);
        setValue (c.paramId, c.start);
        log.clear();

        testsupport::MouseDriver mouse (k);
        mouse.press (onFace);

        for (const auto& m : c.moves)
            mouse.drag (m.dx, m.dy, m.shift ? testsupport::leftShift : testsupport::left);

        mouse.release();

        // Overshoot is dropped: Width from 1 stops at 2, and the later 30 px down give 1.8. Output
        // from 0 stops at its lower end, and 30 px right then raise it by 3.6 to -20.4.
        EXPECT_NEAR (valueOf (c.paramId), c.expected, 1.0e-4f);
        // A single begin and end that open and close the log, with every value between them: each
        // drag is one host gesture, however many moves it has or however far it overshoots.
        EXPECT_EQ (log.count (Kind::begin), 1);
        EXPECT_EQ (log.count (Kind::end), 1);
        EXPECT_EQ (log.valuesOutsideGestures(), 0);
        EXPECT_EQ (log.entries.front().kind, Kind::begin);
        EXPECT_EQ (log.entries.back().kind, Kind::end);
    }
}

TEST_F (KnobFixture, DragsOnTheTitleAndTheValueBoxTurnTheKnob)
{
    for (auto where : { onTitle, onValueBox })
    {
        auto& k = makeKnob ("output");
        setValue ("output", 0.0f);
        log.clear();

        testsupport::MouseDriver mouse (k);
        mouse.press (where);
        mouse.drag (0, -30);
        mouse.release();

        // The title label must not take the mouse, so a press there turns the knob like the
        // read-only value box does: 30 px up give 3.6.
        EXPECT_NE (mouse.currentTarget(), &k.label);
        EXPECT_NEAR (valueOf ("output"), 3.6f, 1.0e-4f);
        EXPECT_EQ (log.count (Kind::begin), 1);
        EXPECT_EQ (log.count (Kind::end), 1);
    }
}

TEST_F (KnobFixture, RightButtonAndDisabledKnobsChangeNothing)
{
    auto& k = makeKnob ("width");
    setValue ("width", 1.0f);
    log.clear();

    testsupport::MouseDriver mouse (k);
    // Neither a right-button drag nor a left drag on the disabled knob may move Width or send the
    // host anything, not even an empty gesture.
    mouse.press (onFace, testsupport::right);
    mouse.drag (0, -100, testsupport::right);
    mouse.release (testsupport::right);

    k.setEnabled (false);
    mouse.press (onFace);
    mouse.drag (0, -100);
    mouse.release();

    EXPECT_FLOAT_EQ (valueOf ("width"), 1.0f);
    EXPECT_TRUE (log.entries.empty());
}

TEST_F (KnobFixture, AltClickResetsAsOneGestureAndTheFollowingMotionIsIgnored)
{
    auto& k = makeKnob ("output");
    setValue ("output", 6.0f);
    log.clear();

    testsupport::MouseDriver mouse (k);
    // The alt press resets Output from 6 to 0 at once, and the alt drag that follows must leave it
    // there.
    mouse.press (onFace, testsupport::leftAlt);
    mouse.drag (0, -30, testsupport::leftAlt);
    mouse.release (testsupport::leftAlt);

    EXPECT_FLOAT_EQ (valueOf ("output"), 0.0f);
    EXPECT_EQ (log.count (Kind::begin), 1);
    EXPECT_EQ (log.count (Kind::end), 1);
    EXPECT_EQ (log.valuesOutsideGestures(), 0);

    // The next ordinary drag starts from the default.
    log.clear();
    // A plain drag afterwards moves 30 px from 0 to 3.6, so the reset leaves no stale drag state
    // behind.
    mouse.press (onFace);
    mouse.drag (0, -30);
    mouse.release();
    EXPECT_NEAR (valueOf ("output"), 3.6f, 1.0e-4f);
    EXPECT_EQ (log.count (Kind::begin), 1);
}

TEST_F (KnobFixture, DoubleClickAnywhereOnTheKnobRestoresTheDefault)
{
    const struct
    {
        const char* paramId;
        float start;
        const char* defaultText;
    } cases[] = {
        { "monoBass", 200.0f, "Off" },
        { "width", 1.7f, "100 %" },
        { "output", -12.0f, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        for (auto where : { onFace, onTitle, onValueBox })
        {
            SCOPED_TRACE (juce::String (c.paramId) + " at " + where.toString());
            auto& k = makeKnob (c.paramId);
            setValue (c.paramId, c.start);
            log.clear();

            testsupport::MouseDriver (k).doubleClick (where);

            // Both the parameter text and the slider's own text must show the default, so the two
            // stay in step after the reset.
            EXPECT_EQ (processor.parameters.getParameter (c.paramId)->getCurrentValueAsText(), c.defaultText);
            EXPECT_EQ (k.slider.getTextFromValue (k.slider.getValue()), c.defaultText);
            // The reset reaches the host as exactly one gesture that carries values, and any begin
            // is matched by an end.
            EXPECT_EQ (log.gesturesWithValues(), 1);
            EXPECT_EQ (log.count (Kind::begin), log.count (Kind::end));
            EXPECT_EQ (log.valuesOutsideGestures(), 0);
        }
    }
}

TEST_F (KnobFixture, AKnobWithoutParameterTurnsButReachesNoHost)
{
    auto& k = makeKnob ("noSuchParameter");
    // With no such parameter, no attachment is made and double-click return is off.
    EXPECT_EQ (k.attachment, nullptr);
    EXPECT_FALSE (k.slider.isDoubleClickReturnEnabled());

    const auto before = k.slider.getValue();
    testsupport::MouseDriver mouse (k);
    mouse.press (onFace);
    mouse.drag (0, -60);
    mouse.release();

    // The slider still turns, but the empty log shows that nothing reached the processor.
    EXPECT_GT (k.slider.getValue(), before);
    EXPECT_TRUE (log.entries.empty());
}

TEST_F (KnobFixture, LayoutCentresTitleAndSliderAsOneBlock)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> title, slider;
    } cases[] = {
        { 76, 140, { 0, 13, 76, 17 }, { 0, 30, 76, 96 } },
        { 76, 10, { 0, 0, 76, 10 }, { 0, 10, 76, 0 } },
        { 60, 200, { 0, 51, 60, 17 }, { 0, 68, 60, 80 } },
    };

    // One knob goes through every size, so layout must follow from the current size alone.
    auto& k = makeKnob ("width");

    for (const auto& c : cases)
    {
        k.setSize (c.w, c.h);
        EXPECT_EQ (k.label.getBounds(), c.title);
        EXPECT_EQ (k.slider.getBounds(), c.slider);
    }
}

TEST_F (KnobFixture, ThemeChangeRecolours)
{
    const auto wasDark = Theme::current().isDark;
    auto& k = makeKnob ("width");

    // Switches to the other theme and back, which leaves the global theme as it was found.
    for (auto dark : { ! wasDark, wasDark })
    {
        Theme::select (dark);
        k.sendLookAndFeelChange();
        EXPECT_EQ (k.slider.findColour (juce::Slider::rotarySliderFillColourId), Theme::current().accent);
        EXPECT_EQ (k.slider.findColour (juce::Slider::textBoxTextColourId), Theme::current().text);
        EXPECT_EQ (k.label.findColour (juce::Label::textColourId), Theme::current().textDim);
    }
}
