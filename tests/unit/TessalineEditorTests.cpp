/*
 * Drives TessalineEditor against a real TessalineProcessor. It covers the initial scale from the
 * display's work area, each mode's size limits, scales read from and written back to user
 * settings, and the switch between full view and badge with what the host is told of it. It also
 * covers the stored theme and which editor is registered as the meter listener. EditorFixture
 * deletes the settings file before and after each test and counts the processor's non-parameter
 * change notices. The theme is process-wide, so tests that change it put it back.
 */
#include "editor/TessalineEditor.h"
#include "editor/UserSettings.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Counts what the host hears of non-parameter state changes (the badge flag).
struct StateChangeCounter final : public juce::AudioProcessorListener
{
    // Parameter changes are ignored; only non-parameter notices are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    int count = 0;
};

// Deleting the file makes every stored key absent, so an editor opened next falls back to its
// defaults.
void forgetUserSettings()
{
    openUserSettings()->getFile().deleteFile();
}

void storeSetting (const juce::String& key, const juce::var& value)
{
    auto settings = openUserSettings();
    settings->setValue (key, value);
    settings->saveIfNeeded();
}

// The stored var as text, which shows the exact digits that were written.
juce::String storedText (const juce::String& key)
{
    return openUserSettings()->getValue (key);
}

// The scale a first opening takes on this machine's main display (none: 1.0).
double displayScale()
{
    // Without a primary display this takes the same fallback as initialFullScale (std::nullopt).
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return TessalineEditor::initialFullScale (display->userArea.getHeight());

    return TessalineEditor::initialFullScale (std::nullopt);
}

// Saves the state of a separate processor whose only change is the badge flag, as bytes a test can
// feed to setStateInformation.
std::vector<char> stateWithBadge (bool badge)
{
    TessalineProcessor source;
    source.badgeMode = badge;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    return { static_cast<const char*> (blob.getData()), static_cast<const char*> (blob.getData()) + blob.getSize() };
}

struct EditorFixture : public ::testing::Test
{
    EditorFixture()
    {
        forgetUserSettings();
        // The listener is removed in the destructor body, before hostSide, the later member, is
        // destroyed ahead of processor.
        processor.addListener (&hostSide);
    }

    ~EditorFixture() override
    {
        processor.removeListener (&hostSide);
        forgetUserSettings();
    }

    std::unique_ptr<TessalineEditor> open()
    {
        // Each call makes a new editor on the same processor, and destroying it runs the editor's
        // close path, which stores the scales.
        return std::make_unique<TessalineEditor> (processor);
    }

    TessalineProcessor processor;
    StateChangeCounter hostSide;
};
} // namespace

//==============================================================================================
TEST (EditorScales, InitialFullScaleLeavesRoomOnTheWorkArea)
{
    // The cases fit (workArea - 90) / 764 held within 0.7 to 1.0: 854 gives exactly 1.0 and 700
    // gives about 0.798.
    const struct { std::optional<int> workArea; double scale; } cases[] = {
        { 1080, 1.0 },                         // (1080 - 90) / 764 is above the design size
        { 854, 1.0 },
        { 700, (700.0 - 90.0) / 764.0 },
        { 600, 0.7 },                          // (600 - 90) / 764 = 0.667, held at the minimum
        { 0, 0.7 },
        { std::nullopt, 1.0 },                 // no main display
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TessalineEditor::initialFullScale (c.workArea), c.scale)
            << (c.workArea ? *c.workArea : -1);
}

TEST_F (EditorFixture, SizeLimitsOfEachModeAreTruncatedFromTheDesignSize)
{
    auto editor = open();

    // Limits are the design size times 0.7 and 2, truncated: 0.7 x 764 = 534.8 → 534 and 2 x 764 =
    // 1528. The badge's 300 x 120 gives 210 x 84 to 600 x 240 at a fixed 2.5 ratio.
    const struct { bool compact; int minW, minH, maxW, maxH; double aspect; } cases[] = {
        { false, 756, 534, 2160, 1528, 1080.0 / 764.0 },
        { true, 210, 84, 600, 240, 2.5 },
    };

    for (const auto& c : cases)
    {
        // showMode switches the visible view as well as the constrainer: content shows only in
        // full mode, and badge only in compact mode.
        editor->showMode (c.compact);
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minW);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minH);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxW);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxH);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), c.aspect);
        EXPECT_EQ (editor->content.isVisible(), ! c.compact);
        EXPECT_EQ (editor->badge.isVisible(), c.compact);
    }
}

TEST_F (EditorFixture, OpensAtTheStoredScalesClampedAndAtTheDisplayScaleWithoutOne)
{
    const auto display = displayScale();

    // Stored scales apply held within 0.7 to 2. An absent or non-finite full scale falls back to
    // the display scale, but the badge falls back to 1.0, which gives 300 x 120.
    const struct { const char* name; juce::var windowScale, badgeScale; int fullW, fullH, badgeW, badgeH; } cases[] = {
        { "within range", 1.25, 1.5, 1350, 955, 450, 180 },
        { "too large", 5.0, 5.0, 2160, 1528, 600, 240 },
        { "too small", 0.1, 0.1, 756, 535, 210, 84 },    // 764 x 0.7 = 534.8 rounds to 535
        { "negative", -3.0, -1.0, 756, 535, 210, 84 },
        { "text", "big", "small", 756, 535, 210, 84 },     // a text reads as 0
        { "absent", {}, {}, (int) std::nearbyint (1080 * display), (int) std::nearbyint (764 * display), 300, 120 },
        { "not finite", "inf", "nan", (int) std::nearbyint (1080 * display), (int) std::nearbyint (764 * display), 300, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty settings file and stores only the keys it gives.
        forgetUserSettings();

        if (! c.windowScale.isVoid())
            storeSetting ("windowScale", c.windowScale);
        if (! c.badgeScale.isVoid())
            storeSetting ("badgeScale", c.badgeScale);

        auto editor = open();
        EXPECT_EQ (editor->getWidth(), c.fullW);
        EXPECT_EQ (editor->getHeight(), c.fullH);
        // Whatever was stored, the full scale that results must be finite.
        EXPECT_TRUE (std::isfinite (editor->getFullScale()));

        editor->showMode (true);
        EXPECT_EQ (editor->getWidth(), c.badgeW);
        EXPECT_EQ (editor->getHeight(), c.badgeH);
        editor->showMode (false);
    }
}

TEST_F (EditorFixture, EachModeKeepsItsOwnScaleAndTheScalesAreStoredOnClose)
{
    {
        auto editor = open();
        // 900 wide is 900 / 1080 of the design width, and the view is scaled by that same factor
        // through its transform.
        editor->setSize (900, 637);
        EXPECT_DOUBLE_EQ (editor->getFullScale(), 900.0 / 1080.0);
        EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale ((float) (900.0 / 1080.0)));

        editor->setCompact (true);
        EXPECT_EQ (editor->getWidth(), 300);
        // 450 x 180 is 1.5 times the badge's 300 x 120, so the badge scale becomes 1.5 while the
        // full scale keeps 0.8333.
        editor->setSize (450, 180);
        EXPECT_DOUBLE_EQ (editor->getBadgeScale(), 1.5);

        editor->setCompact (false);
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 637);   // 764 x 0.8333 = 636.67

        editor->setCompact (true);
        EXPECT_EQ (editor->getWidth(), 450);
        editor->setCompact (false);
    }

    // The editor was destroyed at the end of the block above, which stored both scales; the full
    // scale keeps every digit of 900 / 1080.
    EXPECT_EQ (storedText ("windowScale"), "0.8333333333333334");
    EXPECT_EQ (storedText ("badgeScale"), "1.5");
}

TEST_F (EditorFixture, AnEmptyHostSizeLeavesTheScaleAlone)
{
    {
        auto editor = open();
        editor->setSize (1350, 955);

        // Zero-width sizes from the host leave the scale at 1.25 rather than dividing it down to
        // 0, which would make the view's transform singular.
        for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 400) })
        {
            editor->setSize (size.x, size.y);
            EXPECT_DOUBLE_EQ (editor->getFullScale(), 1.25);
            EXPECT_FALSE (editor->content.getTransform().isSingularity());
        }

        editor->setCompact (true);
        editor->setSize (0, 0);
        EXPECT_DOUBLE_EQ (editor->getBadgeScale(), 1.0);
        EXPECT_FALSE (editor->badge.getTransform().isSingularity());
    }

    EXPECT_EQ (storedText ("windowScale"), "1.25");
    EXPECT_EQ (storedText ("badgeScale"), "1.0");
}

//==============================================================================================
TEST_F (EditorFixture, TheUsersSwitchTellsTheHostOnceAndALoadedFlagIsFollowedSilently)
{
    auto editor = open();
    ASSERT_FALSE (editor->isCompact());

    // Switching to the badge sets the processor's badgeMode and sends exactly one non-parameter
    // notice.
    editor->setCompact (true);
    EXPECT_TRUE (editor->isCompact());
    EXPECT_TRUE (processor.badgeMode.load());
    EXPECT_EQ (hostSide.count, 1);

    editor->setCompact (true);   // no change, nothing to tell
    EXPECT_EQ (hostSide.count, 1);

    // The button on the badge switches back, telling the host once more.
    testsupport::MouseDriver mouse (editor->badge);
    // A press and release at (258, 58) in the badge's own coordinates.
    mouse.press ({ 258.0f, 58.0f });
    mouse.release();
    EXPECT_FALSE (editor->isCompact());
    EXPECT_FALSE (processor.badgeMode.load());
    EXPECT_EQ (hostSide.count, 2);

    // The host restores a project saved in the badge: the next tick follows it, without telling.
    const auto blob = stateWithBadge (true);
    // Loading sets badgeMode but leaves the editor as it is. The count is reset after loading, so
    // only what follows is counted.
    processor.setStateInformation (blob.data(), (int) blob.size());
    hostSide.count = 0;
    EXPECT_FALSE (editor->isCompact());

    // The processor's timer tick carries the loaded flag to the editor, which resizes to the
    // badge's 300 width and sends no notice.
    processor.timerCallback();
    EXPECT_TRUE (editor->isCompact());
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (hostSide.count, 0);
}

TEST_F (EditorFixture, AnEditorOpensInTheModeSavedWithThePlugIn)
{
    // badgeMode is set before the editor exists, so the editor opens straight into the badge
    // without telling the host.
    processor.badgeMode = true;
    auto editor = open();
    EXPECT_TRUE (editor->isCompact());
    EXPECT_TRUE (editor->badge.isVisible());
    EXPECT_FALSE (editor->content.isVisible());
    EXPECT_EQ (editor->getWidth(), 300);
    EXPECT_EQ (hostSide.count, 0);
}

TEST_F (EditorFixture, OpensInTheStoredTheme)
{
    const auto wasDark = Theme::current().isDark;

    // Nothing stored and exactly "dark" select dark; any other text, including "Dark", selects
    // light.
    const struct { const char* stored; bool dark; } cases[] = {
        { "light", false },
        { "dark", true },
        { nullptr, true },    // nothing stored
        { "Dark", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "nothing stored");
        forgetUserSettings();

        if (c.stored != nullptr)
            storeSetting ("theme", c.stored);

        // The process starts in the other theme, so only the stored text can select this one.
        Theme::select (! c.dark);
        auto editor = open();
        const auto& expected = c.dark ? darkTheme : lightTheme;

        EXPECT_EQ (Theme::current().isDark, c.dark);
        // The look-and-feel colours must follow the theme chosen on opening.
        EXPECT_EQ (editor->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), expected.background);
        EXPECT_EQ (editor->lookAndFeel.findColour (juce::TextButton::buttonColourId), expected.control);
    }

    Theme::select (wasDark);
}

TEST_F (EditorFixture, TwoEditorsShareAThemeChangeWithinOneTick)
{
    // The second processor has its own timer, so its editor only learns of a theme change on that
    // processor's tick.
    TessalineProcessor otherProcessor;
    auto first = open();
    auto second = std::make_unique<TessalineEditor> (otherProcessor);
    const auto wasDark = Theme::current().isDark;

    // setTheme switches the process-wide theme and the first editor's colours at once, while the
    // second editor still shows the old colours.
    setTheme (first->content, ! wasDark);
    ASSERT_EQ (Theme::current().isDark, ! wasDark);
    EXPECT_EQ (first->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), Theme::current().background);
    EXPECT_NE (second->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), Theme::current().background);

    otherProcessor.timerCallback();
    EXPECT_EQ (second->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), Theme::current().background);
    EXPECT_EQ (second->lookAndFeel.findColour (juce::TextButton::buttonColourId), Theme::current().control);

    // Put the process back as the other tests expect it.
    setTheme (first->content, wasDark);
    otherProcessor.timerCallback();
}

TEST_F (EditorFixture, OnlyTheRegisteredEditorWithdrawsTheRegistration)
{
    auto first = open();
    // Opening registers the editor as the processor's meterListener, and the latest editor opened
    // replaces the earlier one.
    EXPECT_EQ (processor.meterListener, first.get());

    auto second = open();
    EXPECT_EQ (processor.meterListener, second.get());

    // Destroying an editor that is no longer registered leaves the registration alone; only the
    // registered editor clears it to nullptr.
    first.reset();
    EXPECT_EQ (processor.meterListener, second.get());

    second.reset();
    EXPECT_EQ (processor.meterListener, nullptr);
}
