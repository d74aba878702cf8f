/*
 * Drives the editor's content component against a real TessalineProcessor: its fixed layout and
 * cards, that no component takes keyboard focus, the parameter gestures its buttons report to the
 * host, the meter readouts it builds on each update, how often it repaints the history graph, and
 * that the vectorscope draws only the newest points. Host traffic is captured by GestureLog, an
 * AudioProcessorListener attached only around a click so that setup writes go unrecorded. The
 * refresh tests write the processor's meter state directly, call update once per tick and count
 * repaints with RepaintCounter. TearDown detaches the log and restores the theme, which is global.
 */
#include "editor/EditorContent.h"
#include "editor/UserSettings.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "support/ComponentTesting.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// NaN marks an empty history slot in these tests.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Records the change gestures and values the processor reports to the host, in order.
struct GestureLog final : juce::AudioProcessorListener
{
    juce::StringArray events;

    // Values arrive normalised to 0..1 and are written with four decimals, so listen set to 0 logs
    // as value listen 0.0000.
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        events.add ("value " + idOf (p, index) + " " + juce::String (value, 4));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        events.add ("begin " + idOf (p, index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        events.add ("end " + idOf (p, index));
    }

    // Only the per-parameter callbacks matter here; processor-wide changes are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Names a parameter by its ID when it has one, and by its index otherwise.
    static juce::String idOf (juce::AudioProcessor* p, int index)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[index]))
            return withId->paramID;

        return juce::String (index);
    }
};

class EditorContentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The listener comes off before the members are destroyed, so the processor never holds a
        // pointer to log once it is gone; log is declared last and is therefore destroyed first.
        processor.removeListener (&log);
        // Restores the theme that was current when the fixture was built, so a test that switches
        // it leaves no trace for the tests after it.
        Theme::select (wasDark);
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Takes a plain value such as 150 Hz, converts it into the parameter's 0..1 range and
        // sends it as a host-notified change, which an attached GestureLog records.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float parameterValue (const char* id)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The reverse direction: the stored 0..1 value, back in plain units.
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void startLogging() { processor.addListener (&log); }

    // Read before processor and content are built, since members are initialised in declaration
    // order.
    const bool wasDark = Theme::current().isDark;
    TessalineProcessor processor;
    // Built from processor, which is declared earlier and so is already constructed.
    EditorContent content { processor };
    GestureLog log;
};

TEST_F (EditorContentTest, EveryChildAndCardAtItsPlace)
{
    // The content has a fixed size of 1080 by 764.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1080, 764));

    const struct { juce::Component* child; juce::Rectangle<int> bounds; } children[] = {
        { &content.backdrop,           { 0, 0, 1080, 764 } },
        { &content.themeButton,        { 980, 15, 84, 32 } },
        { &content.compactButton,      { 886, 15, 84, 32 } },
        { &content.verdictBar,         { 16, 62, 1048, 54 } },
        { &content.listenSelector,     { 30, 160, 744, 58 } },
        { &content.swapTile,           { 790, 160, 126, 58 } },
        { &content.flipTile,           { 924, 160, 126, 58 } },
        { &content.warningStrip,       { 30, 224, 1020, 28 } },
        { &content.goniometer,         { 37, 298, 254, 254 } },
        { &content.correlationReadout, { 336, 298, 170, 254 } },
        { &content.historyGraph,       { 516, 298, 532, 254 } },
        { &content.bandMeters,         { 32, 606, 312, 132 } },
        { &content.monoDropView,       { 384, 604, 186, 134 } },
        { &content.balanceView,        { 610, 604, 186, 134 } },
        { &content.monoBassKnob,       { 828, 602, 76, 140 } },
        { &content.widthKnob,          { 904, 602, 76, 140 } },
        { &content.outputKnob,         { 980, 602, 76, 140 } },
    };

    for (const auto& c : children)
    {
        // Each child sits directly inside content, is visible and has exactly the listed bounds.
        EXPECT_EQ (c.child->getParentComponent(), &content) << c.child->getName();
        EXPECT_TRUE (c.child->isVisible()) << c.bounds.toString();
        EXPECT_EQ (c.child->getBounds(), c.bounds);
    }

    EXPECT_EQ (content.getIndexOfChildComponent (&content.backdrop), 0) << "the backdrop lies behind everything";

    // Cards are the titled panels the backdrop draws around the children, e.g. the Fix card (820,
    // 572, 244 x 176) holds the three knobs that run from x 828 to 1056.
    const std::vector<Backdrop::Card> cards {
        { { 16, 62, 1048, 58 },   "", "" },
        { { 16, 128, 1048, 128 }, "Listen", "For checking by ear: offline exports always get your mix" },
        { { 16, 264, 296, 300 },  "Vectorscope", "" },
        { { 320, 264, 744, 300 }, "Correlation", "Last 8 seconds: full mix and low band" },
        { { 16, 572, 344, 176 },  "Correlation by band", "Clubs play the low end in mono" },
        { { 368, 572, 218, 176 }, "Mono drop", "" },
        { { 594, 572, 218, 176 }, "Balance and peaks", "" },
        { { 820, 572, 244, 176 }, "Fix", "Printed to the output" },
    };

    // Laid out twice: the card list is rebuilt, not appended to.
    content.resized();
    ASSERT_EQ (content.backdrop.cards.size(), cards.size());

    for (size_t i = 0; i < cards.size(); ++i)
    {
        EXPECT_EQ (content.backdrop.cards[i].bounds, cards[i].bounds) << i;
        EXPECT_EQ (content.backdrop.cards[i].title, cards[i].title) << i;
        EXPECT_EQ (content.backdrop.cards[i].subtitle, cards[i].subtitle) << i;
    }

    EXPECT_EQ (content.swapTile.getButtonText(), "Swap");
    EXPECT_EQ (content.flipTile.caption, "Right polarity");
    EXPECT_EQ (content.compactButton.getButtonText(), "Compact");
    EXPECT_TRUE (content.monoBassKnob.slider.getTooltip().startsWith ("Everything below this frequency"));
}

TEST_F (EditorContentTest, NoComponentTakesTheKeyboardFocus)
{
    // A std::function captured by reference lets the lambda call itself on every descendant,
    // however deep.
    std::function<void (juce::Component&)> check = [&check] (juce::Component& c)
    {
        // Both checks run on every component, content included, and print its name and type when
        // they fail.
        EXPECT_FALSE (c.getWantsKeyboardFocus()) << c.getName() << " " << typeid (c).name();
        EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << c.getName() << " " << typeid (c).name();

        for (auto* child : c.getChildren())
            check (*child);
    };

    check (content);
}

TEST_F (EditorContentTest, FixButtonSetsMonoBassInOneGesture)
{
    // Mono bass below 30 Hz counts as off, so the button picks 120 Hz; when it is on, the button
    // moves the cutoff to the low band split, e.g. 80 with a split of 150 becomes 150.
    const struct { float monoBass, lowSplit, expected; } cases[] = {
        { 0.0f, 150.0f, 120.0f },    // off: the suggested 120 Hz
        { 20.0f, 200.0f, 120.0f },   // below 30 Hz counts as off
        { 80.0f, 150.0f, 150.0f },   // on: up to the low band split
        { 60.0f, 220.0f, 220.0f },
    };

    for (const auto& c : cases)
    {
        setParameter ("monoBass", c.monoBass);
        setParameter ("lowSplit", c.lowSplit);
        // Cleared and attached only after the setup writes, so only the click's own events are
        // logged.
        log.events.clear();
        startLogging();

        content.verdictBar.fixButton.onClick();

        // Detached at once so that the next case's setup writes are not logged.
        processor.removeListener (&log);
        EXPECT_NEAR (parameterValue ("monoBass"), c.expected, 0.5f) << c.monoBass << " " << c.lowSplit;
        // Exactly one gesture, begin, one value, end; an extra value event would mean the button
        // wrote the parameter more than once.
        ASSERT_EQ (log.events.size(), 3) << log.events.joinIntoString (", ");
        EXPECT_EQ (log.events[0], "begin monoBass");
        EXPECT_TRUE (log.events[1].startsWith ("value monoBass"));
        EXPECT_EQ (log.events[2], "end monoBass");
    }
}

TEST_F (EditorContentTest, BackToStereoMakesThreeGesturesInOrder)
{
    // Listen 3 with swap and flip both on: all three differ from plain Stereo, so the back button
    // has three parameters to reset.
    setParameter ("listen", 3.0f);
    setParameter ("swap", 1.0f);
    setParameter ("flip", 1.0f);
    startLogging();

    content.warningStrip.backButton.onClick();

    // The order is listen, swap, flip, each a complete begin, value, end gesture before the next
    // one starts.
    const juce::StringArray expected { "begin listen", "value listen 0.0000", "end listen",
                                       "begin swap", "value swap 0.0000", "end swap",
                                       "begin flip", "value flip 0.0000", "end flip" };
    EXPECT_EQ (log.events.joinIntoString (", "), expected.joinIntoString (", "));

    // The snapshot the engine is given sees all three reset.
    const auto snapshot = processor.getParameterSnapshot();
    EXPECT_EQ (snapshot.listen, 0);
    EXPECT_FALSE (snapshot.swap);
    EXPECT_FALSE (snapshot.flip);
}

TEST_F (EditorContentTest, ResetShowsWorstZeroBeforeTheAudioThreadTakesIt)
{
    // The current drop is -2 dB but the stored worst is -6 dB, and the key text shows the worst,
    // 6.0.
    processor.meters.latest.hasSignal = true;
    processor.meters.latest.monoDropDb = -2.0f;
    processor.engine.lowestMonoDrop.store (-6.0f);
    content.update();
    ASSERT_TRUE (content.monoDropView.getKeyText().contains (juce::String::fromUTF8 ("\xe2\x88\x92") + "6.0"));

    // The click only raises a request flag for the audio thread and shows zero at once.
    content.monoDropView.resetButton.onClick();

    EXPECT_TRUE (processor.engine.resetLowestRequested.load());
    EXPECT_FALSE (content.monoDropView.getKeyText().contains ("6.0")) << content.monoDropView.getKeyText();

    // Still waiting for the audio thread: the next refresh keeps showing 0.
    content.update();
    EXPECT_FALSE (content.monoDropView.getKeyText().contains ("6.0")) << content.monoDropView.getKeyText();
}

TEST_F (EditorContentTest, BalanceClickClearsBothClipLatches)
{
    processor.meters.clipLeft = true;
    processor.meters.clipRight = true;

    // One click clears the latches of both channels.
    content.balanceView.onClick();

    EXPECT_FALSE (processor.meters.clipLeft);
    EXPECT_FALSE (processor.meters.clipRight);
}

TEST_F (EditorContentTest, CompactButtonCallsItsCallbackWhenSet)
{
    content.compactButton.onClick();   // nothing set: nothing happens

    int calls = 0;
    // Once a callback is set, each click calls it exactly once.
    content.onCompact = [&calls] { ++calls; };
    content.compactButton.onClick();
    EXPECT_EQ (calls, 1);
}

TEST_F (EditorContentTest, ThemeButtonSwitchesStoresAndRenamesItself)
{
    // The content is put inside a component that uses the look-and-feel, so the effect of a theme
    // switch can be read back through findColour.
    LarkLookAndFeel lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.addChildComponent (content);

    // Starting from dark, the button names the theme a click switches to, so it reads Light.
    setTheme (content, true);
    EXPECT_EQ (content.themeButton.getButtonText(), "Light");

    content.themeButton.onClick();
    EXPECT_FALSE (Theme::current().isDark);
    // loadDarkTheme reads the stored setting, so this checks that the choice was saved as well as
    // applied.
    EXPECT_FALSE (loadDarkTheme());
    EXPECT_EQ (content.themeButton.getButtonText(), "Dark");
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), lightTheme.background)
        << "the look-and-feel took the new colours";

    content.themeButton.onClick();
    EXPECT_TRUE (Theme::current().isDark);
    EXPECT_TRUE (loadDarkTheme());
    EXPECT_EQ (content.themeButton.getButtonText(), "Light");

    // content is a fixture member and outlives editor, so it is taken out before editor goes, and
    // the look-and-feel is cleared before both locals are destroyed.
    editor.removeChildComponent (&content);
    editor.setLookAndFeel (nullptr);
}

//==============================================================================
class EditorContentRefresh : public EditorContentTest
{
protected:
    void SetUp() override
    {
        // Every slot starts empty, so each refresh test begins with no history data, no frames
        // this tick and no pending refresh.
        std::fill (std::begin (meters().fullHistory), std::end (meters().fullHistory), nan);
        std::fill (std::begin (meters().lowHistory), std::end (meters().lowHistory), nan);
        meters().framesThisTick = 0;
        content.refreshPending = false;
    }

    MeterState& meters() { return processor.meters; }

    // Runs the editor's tick the given number of times; one digit a tick, how often each
    // repainted the counted view.
    juce::String repaintPattern (RepaintCounter& repaints, int ticks)
    {
        // One digit per tick, e.g. 110101 for six ticks where the first, second, fourth and sixth
        // repainted.
        juce::String pattern;

        for (int tick = 0; tick < ticks; ++tick)
        {
            repaints.reset();
            content.update();
            pattern << repaints.count();
        }

        return pattern;
    }
};

TEST_F (EditorContentRefresh, ReadoutGetsTheLowestOfTheHistory)
{
    meters().latest.hasSignal = true;
    meters().latest.corrFull = 0.5f;

    content.update();
    EXPECT_EQ (content.correlationReadout.getKeyText(), "1+0.50" + juce::String ("0+2.00")) << "no value: lowest 2, invalid";

    // With two values in the history the readout shows the lowest, -0.3, rather than the higher
    // 0.9 or the latest correlation.
    meters().fullHistory[17] = -0.3f;
    meters().fullHistory[300] = 0.9f;
    content.update();
    EXPECT_EQ (content.correlationReadout.getKeyText(),
               "1+0.501" + juce::String::fromUTF8 ("\xe2\x88\x92") + "0.30");
}

TEST_F (EditorContentRefresh, BandsAreActiveAboveMinus70AndWithin40DbOfTheMix)
{
    // A band counts as active when its level is above -70 dB and less than 40 dB below the full
    // mix: -69.9 passes and -70 does not; with the mix at -5, -44.9 passes and -45, exactly 40
    // below, does not; without signal no band is active.
    const struct { bool signal; float full, band; bool active; } cases[] = {
        { true,  -40.0f, -69.9f, true },
        { true,  -40.0f, -70.0f, false },
        { true,  -5.0f,  -45.0f, false },
        { true,  -5.0f,  -44.9f, true },
        { false, -5.0f,  -10.0f, false },
    };

    for (const auto& c : cases)
    {
        auto& latest = meters().latest;
        latest.hasSignal = c.signal;
        latest.levelFullDb = c.full;
        latest.levelLowDb = latest.levelMidDb = latest.levelHighDb = c.band;
        // Only active bands show their correlation, +0.25 here.
        latest.corrLow = latest.corrMid = latest.corrHigh = 0.25f;

        content.update();

        for (int b = 0; b < BandMeters::numBands; ++b)
            EXPECT_EQ (content.bandMeters.valueText (b) == "+0.25", c.active)
                << "full " << c.full << " band " << c.band << " signal " << c.signal << " -> " << content.bandMeters.valueText (b);
    }
}

TEST_F (EditorContentRefresh, BalanceIsRightMinusLeft)
{
    meters().latest.hasSignal = true;
    meters().latest.loudnessRightDb = -18.0f;
    // Right at -18 dB and left at -20 dB give a balance of +2 dB; after the swap below it is -2
    // dB.
    meters().latest.loudnessLeftDb = -20.0f;
    content.update();
    EXPECT_TRUE (content.balanceView.getKeyText().startsWith ("12.0")) << content.balanceView.getKeyText();

    std::swap (meters().latest.loudnessRightDb, meters().latest.loudnessLeftDb);
    content.update();
    EXPECT_TRUE (content.balanceView.getKeyText().startsWith ("1-2.0")) << content.balanceView.getKeyText();
}

TEST_F (EditorContentRefresh, HistoryRepaintsOnEverySecondTickWithFramesAndWhenItEmpties)
{
    // Counts repaints of the history graph only.
    auto& repaints = RepaintCounter::attach (content.historyGraph);

    // Ticks without frames never repaint.
    content.update();
    EXPECT_EQ (repaints.count(), 0);

    // Data arrives: the first tick with data repaints (data appeared), then every second one.
    meters().framesThisTick = 1;
    meters().fullHistory[0] = 0.5f;
    // The first tick repaints because data appeared; after that only every second tick with frames
    // repaints, giving 110101.
    EXPECT_EQ (repaintPattern (repaints, 6), "110101");

    // The last value leaves the history: one more repaint, then none while it stays empty.
    meters().fullHistory[0] = nan;
    // The tick that finds the history empty repaints once to clear the graph; later empty ticks do
    // nothing.
    EXPECT_EQ (repaintPattern (repaints, 3), "100");

    // Shown again with data in the history: repainted at once, even without frames.
    meters().fullHistory[3] = 0.2f;
    meters().framesThisTick = 0;
    // A pending refresh forces a repaint even with no new frames, is cleared by the update and
    // brings the graph's head to the processor's write position.
    content.refreshPending = true;
    repaints.reset();
    content.update();
    EXPECT_EQ (repaints.count(), 1);
    EXPECT_FALSE (content.refreshPending);
    EXPECT_EQ (content.historyGraph.getHead(), meters().historyWritePos);
}

TEST_F (EditorContentRefresh, TheEverySecondTickRhythmSurvivesTheCounterWrapping)
{
    // A window left open for years: the count of ticks runs past its largest value. It wraps
    // (no overflow for the sanitizer to catch) and every second tick still repaints.
    auto& repaints = RepaintCounter::attach (content.historyGraph);
    meters().framesThisTick = 1;
    meters().fullHistory[0] = 0.5f;
    content.update();   // data appeared: repainted whatever the count

    // Two below the largest value, so the six ticks cross the wrap, and the alternation must go on
    // without a doubled or a missing repaint at the crossing.
    content.tickCount = std::numeric_limits<decltype (content.tickCount)>::max() - 2;
    EXPECT_EQ (repaintPattern (repaints, 6), "101010");
}

TEST_F (EditorContentRefresh, VectorscopeDrawsOnlyTheNewest8192Points)
{
    constexpr double sampleRate = 48000.0;
    constexpr int numSamples = 12000;
    // At 48 kHz the decimation is 1, so each sample becomes one scope point and the counts below
    // are exact.
    processor.prepareToPlay (sampleRate, numSamples);
    ASSERT_EQ (processor.engine.getScopeDecimation(), 1);
    // Drops any points left over, so the FIFO holds only this block's.
    processor.engine.discardScopePoints();

    // Left only first, then right only: the two land on different diagonals of the scope.
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = 0.5f * (float) std::sin (0.05 * i);
        // The first 12000 - 8192 = 3808 samples go to the left channel only and the last 8192 to
        // the right only, so an older point drawn by mistake would light a cell the reference
        // leaves dark.
        buffer.setSample (i < numSamples - EditorContent::maxScopePointsPerTick ? 0 : 1, i, s);
    }

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The reference gets exactly the last 8192 points of what was analysed (the output, in Stereo).
    Goniometer reference;
    reference.setBounds (content.goniometer.getBounds());
    std::vector<ScopePoint> newest;

    for (int i = numSamples - EditorContent::maxScopePointsPerTick; i < numSamples; ++i)
        newest.push_back ({ buffer.getSample (0, i), buffer.getSample (1, i) });

    // The reference gets the same 8192 points in the same order and then one fade, mirroring the
    // single update below.
    reference.addPoints (newest.data(), (int) newest.size());
    reference.fade();

    content.update();

    ASSERT_EQ (content.goniometer.getGridWidth(), reference.getGridWidth());
    const auto cells = content.goniometer.getGridWidth() * content.goniometer.getGridHeight();
    int differing = 0, lit = 0;

    for (int i = 0; i < cells; ++i)
    {
        // Cells count as differing only when they are more than 1e-4 apart, which leaves room for
        // float rounding.
        differing += std::abs (content.goniometer.cellAt (i % reference.getGridWidth(), i / reference.getGridWidth())
                               - reference.cellAt (i % reference.getGridWidth(), i / reference.getGridWidth())) > 1.0e-4f;
        lit += reference.cellAt (i % reference.getGridWidth(), i / reference.getGridWidth()) > 0.0f;
    }

    // A reference with no lit cells would match trivially, so at least one cell must be lit.
    EXPECT_GT (lit, 0);
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (processor.engine.readScopePoints (nullptr, 0), 0) << "the FIFO was drained";
}
} // namespace
