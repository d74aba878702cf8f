// The update checker's user interface: the menu and its note lines, the choices, the alert, the
// update button and the title hotspot, and their wiring in the full window.

#include "editor/EditorContent.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "support/MouseTestSupport.h"
#include "support/UpdateTestSupport.h"
#include "update/UpdateKey.h"

#include <gtest/gtest.h>

#include "support/BareXvfb.h"   // after gtest: Xlib defines None

using namespace updatetest;

namespace
{
// Menus and alerts are real windows.
const bool xlibReady = []
{
    // Runs during static initialisation, before any test creates a menu or alert window.
    prepareXlibForBareXvfb();
    return true;
}();
} // namespace

namespace
{
// Each test starts and ends without a settings file; TearDown also closes open menus and pumps so
// their windows are gone before the next test, and clears the feed-origin variable that some tests
// set.
class UpdateMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (20);
        settingsFile().deleteFile();
        ::unsetenv ("LARKHOLLOW_TEST_FEED_ORIGIN");
    }

    // Keys are the product key plus a suffix such as ".latest", ".skipped" or ".auto".
    static void store (const juce::String& keySuffix, const juce::String& value)
    {
        LarkUpdate::openSettings()->setValue ("tessaline" + keySuffix, value);
    }

    static juce::String stored (const juce::String& keySuffix)
    {
        // "<absent>" lets a test tell a missing value apart from an empty one.
        return LarkUpdate::openSettings()->getValue ("tessaline" + keySuffix, "<absent>");
    }
};

// One menu entry as the user sees it.
struct Entry
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator;
};

// Reads the items through JUCE's menu iterator, so the tests see what the menu would show.
std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
    }

    return entries;
}

// One line per item: "---" for a separator, "# " and the text for a header, and otherwise the id,
// "(off)" when disabled and "[x]" when ticked. So a note line reads "-1 (off) ..." and the ticked
// automatic item reads "4 [x] ...".
juce::String describe (const std::vector<Entry>& entries)
{
    juce::StringArray lines;

    for (const auto& e : entries)
        lines.add (e.separator ? juce::String ("---")
                               : (e.header ? "# " : juce::String (e.id) + (e.enabled ? " " : " (off) ") + (e.ticked ? "[x] " : ""))
                                     + e.text);

    return lines.joinIntoString ("\n");
}

int countDesktopWindows()
{
    // Menus and alerts open as desktop components, so a rise in this count shows that one opened.
    return juce::Desktop::getInstance().getNumComponents();
}

juce::AlertWindow* findAlert()
{
    auto& desktop = juce::Desktop::getInstance();

    // Returns the first alert window on the desktop, or nullptr once all are closed.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return alert;

    return nullptr;
}
} // namespace

TEST (UpdateMenuNotes, Wrapping)
{
    const auto word = [] (int length, char c = 'a') { return juce::String::repeatedString (juce::String::charToString (c), length); };
    // words (8) is 8 × 7 - 1 = 55 characters; a ninth word would make 62, so eight words fill one
    // note line.
    const auto words = [] (int count) // "word01 word02 ...": 7 characters with the space
    {
        juce::StringArray w;

        for (int i = 1; i <= count; ++i)
            w.add ("word" + juce::String (i).paddedLeft ('0', 2));

        return w.joinIntoString (" ");
    };

    // From the cases: a line holds up to 58 characters, breaking only at single spaces. A longer
    // word is cut to 58 and its rest dropped. There are at most four lines; if text remains, the
    // fourth line is cut to 55 characters, or kept whole when shorter, and gets "...".
    const struct { const char* name; juce::String notes; juce::StringArray lines; } cases[] = {
        { "empty", "", {} },
        { "one short line", "Faster meters.", { "Faster meters." } },
        { "a 70-character word", word (70) + " then", { word (58), "then" } },
        { "two spaces give an empty word", "a  b", { "a  b" } },
        { "line breaks stay inside words", "one\ntwo three", { "one\ntwo three" } },
        { "exactly 58 characters", word (58), { word (58) } },
        { "59 characters with the space", word (29) + " " + word (29, 'b'), { word (29), word (29, 'b') } },
        { "58 characters with the space", word (29) + " " + word (28, 'b'), { word (29) + " " + word (28, 'b') } },
        { "a word that does not fit moves down", word (50) + " " + word (8, 'b'), { word (50), word (8, 'b') } },
        { "exactly four lines", words (32),
          { words (8), juce::String ("word09 word10 word11 word12 word13 word14 word15 word16"),
            juce::String ("word17 word18 word19 word20 word21 word22 word23 word24"),
            juce::String ("word25 word26 word27 word28 word29 word30 word31 word32") } },
        { "six lines: four, the fourth cut to 55 and ...", words (48),
          { words (8), juce::String ("word09 word10 word11 word12 word13 word14 word15 word16"),
            juce::String ("word17 word18 word19 word20 word21 word22 word23 word24"),
            juce::String ("word25 word26 word27 word28 word29 word30 word31 word32").substring (0, 55) + "..." } },
        { "a short fourth line keeps its text and gets ...", word (58) + " " + word (58, 'b') + " " + word (58, 'c') + " " + word (20, 'd') + " " + word (58, 'e'),
          { word (58), word (58, 'b'), word (58, 'c'), word (20, 'd') + "..." } },
    };

    for (const auto& c : cases)
    {
        const auto lines = LarkUpdate::Checker::wrapNotes (c.notes);
        EXPECT_EQ (lines.joinIntoString ("|"), c.lines.joinIntoString ("|")) << c.name;

        // The + 3 leaves room for the "..." that ends the last line.
        for (const auto& line : lines)
            EXPECT_LE (line.length(), LarkUpdate::Checker::noteLineLength + 3) << c.name;
    }
}

TEST_F (UpdateMenuTest, ItemsForEachState)
{
    // Long enough to wrap onto two note lines.
    const auto notes = "A much longer text of release notes that wraps onto a second line of the menu.";

    const struct
    {
        const char* name;
        const char* cachedVersion;
        const char* skipped;
        const char* autoCheck;
        // A nullptr field leaves that key unset. The expected cases show that an offer needs a
        // stored version newer than the running one that is not the skipped one; the header then
        // names both versions, and the disabled note lines with id -1 come before Download (1) and
        // Skip (2).
        const char* expected;
    } cases[] = {
        { "nothing known", nullptr, nullptr, nullptr,
          "# Tessaline 1.0.1\n3 Check for updates now\n4 [x] Check for updates automatically" },
        { "automatic checks off", nullptr, nullptr, "0",
          "# Tessaline 1.0.1\n3 Check for updates now\n4 Check for updates automatically" },
        { "running version held", "1.0.1", nullptr, nullptr,
          "# Tessaline 1.0.1\n3 Check for updates now\n4 [x] Check for updates automatically" },
        { "newer release", "1.2.0", nullptr, nullptr,
          "# Tessaline 1.2.0 is available (you have 1.0.1)\n"
          "-1 (off) A much longer text of release notes that wraps onto a\n"
          "-1 (off) second line of the menu.\n"
          "1 Download Tessaline 1.2.0\n2 Skip this version\n---\n"
          "3 Check for updates now\n4 [x] Check for updates automatically" },
        { "newer release skipped", "1.2.0", "1.2.0", nullptr,
          "# Tessaline 1.0.1\n3 Check for updates now\n4 [x] Check for updates automatically" },
        { "another version skipped", "1.2.0", "1.1.0", "0",
          "# Tessaline 1.2.0 is available (you have 1.0.1)\n"
          "-1 (off) A much longer text of release notes that wraps onto a\n"
          "-1 (off) second line of the menu.\n"
          "1 Download Tessaline 1.2.0\n2 Skip this version\n---\n"
          "3 Check for updates now\n4 Check for updates automatically" },
    };

    for (const auto& c : cases)
    {
        // Cleared before each case, so stored values from an earlier case do not leak into it.
        settingsFile().deleteFile();

        if (c.cachedVersion != nullptr) store (".latest", feed (c.cachedVersion, notes));
        if (c.skipped != nullptr)       store (".skipped", c.skipped);
        if (c.autoCheck != nullptr)     store (".auto", c.autoCheck);

        LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
        // start reads the stored release, skip and automatic flag before the menu is built.
        checker.start();
        EXPECT_EQ (describe (entriesOf (checker.buildMenu())), juce::String (c.expected)) << c.name;
    }

    // Empty notes: nothing between the header and "Download".
    settingsFile().deleteFile();
    store (".latest", feed ("1.2.0", ""));
    LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
    checker.start();
    // Index 0 is the header, so Download at index 1 shows that empty notes add no note lines.
    EXPECT_EQ (entriesOf (checker.buildMenu())[1].id, (int) LarkUpdate::Checker::downloadItem);
}

TEST_F (UpdateMenuTest, AutomaticTickToggles)
{
    LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
    // The automatic-check item is the last entry in every menu state.
    const auto ticked = [&] { return entriesOf (checker.buildMenu()).back().ticked; };

    EXPECT_TRUE (ticked());
    checker.handleMenuResult (LarkUpdate::Checker::autoCheckItem);
    EXPECT_FALSE (checker.isAutoCheckEnabled());
    EXPECT_FALSE (ticked());
    EXPECT_EQ (stored (".auto"), "0");
    checker.handleMenuResult (LarkUpdate::Checker::autoCheckItem);
    EXPECT_TRUE (ticked());
    EXPECT_EQ (stored (".auto"), "1");

    // A dismissed menu changes nothing.
    checker.handleMenuResult (0);
    EXPECT_TRUE (ticked());
}

TEST_F (UpdateMenuTest, ChoiceAfterTheCheckerHasGoneDoesNothing)
{
    LoopbackHttpServer server (answer (200, feed ("1.2.0")));
    store (".latest", feed ("1.2.0"));
    Recorder recorder;
    auto checker = makeChecker (server.getOrigin(), recorder);
    checker->start();
    // The callback outlives the checker it came from; each id is then sent to it after the checker
    // is destroyed.
    const auto callback = checker->makeMenuCallback();
    checker.reset();

    for (const auto id : { 1, 2, 3, 4 })
        callback (id);

    // Gives any deferred work time to run before the settings, the server count and the recorder
    // are checked for effects.
    pumpFor (300);
    EXPECT_EQ (stored (".skipped"), "<absent>");
    EXPECT_EQ (stored (".auto"), "<absent>");
    EXPECT_EQ (server.getRequestCount(), 0);
    EXPECT_EQ (recorder.noUpdates, 0);
}

TEST_F (UpdateMenuTest, SkipHidesTheButtonUntilAManualCheckFindsTheVersionAgain)
{
    LoopbackHttpServer server (answer (200, feed ("1.2.0")));
    ::setenv ("LARKHOLLOW_TEST_FEED_ORIGIN", server.getOrigin().toRawUTF8(), 1);
    store (".latest", feed ("1.2.0"));

    TessalineProcessor processor;
    {
        EditorContent content (processor);
        // The stored release is shown as soon as the editor is built, before any request.
        EXPECT_TRUE (content.updateButton.isVisible()) << "a stored newer release shows at once";
        EXPECT_EQ (content.updateButton.getButtonText(), "Update 1.2.0");
        EXPECT_EQ (content.updateButton.getBounds(), juce::Rectangle<int> (716, 14, 160, 34));
        EXPECT_EQ (content.updateButton.getTooltip(), "A new version is available: click for what is new and the download");

        // Skipping stores the version and hides the button at once.
        content.updateChecker.handleMenuResult (LarkUpdate::Checker::skipItem);
        EXPECT_FALSE (content.updateButton.isVisible());
        EXPECT_EQ (stored (".skipped"), "1.2.0");
    }

    {
        // The next editor, whose automatic check finds the skipped version again.
        AutomaticChecksAllowed allowed;
        EditorContent content (processor);
        // The new editor starts its automatic check on construction.
        EXPECT_TRUE (content.updateChecker.isCheckPending());
        EXPECT_TRUE (pumpUntil ([&] { return ! content.updateChecker.isCheckPending(); }, 10000));
        EXPECT_EQ (server.getRequestCount(), 1);
        // Exactly one request was made, and the automatic result leaves a skipped version hidden.
        EXPECT_FALSE (content.updateButton.isVisible());

        // The user's own check announces it and forgets the skip.
        content.updateChecker.handleMenuResult (LarkUpdate::Checker::checkNowItem);
        EXPECT_TRUE (pumpUntil ([&] { return ! content.updateChecker.isCheckPending(); }, 10000));
        EXPECT_TRUE (content.updateButton.isVisible());
        // The manual check shows the button again and deletes the stored skip.
        EXPECT_EQ (stored (".skipped"), "<absent>");
    }
}

TEST_F (UpdateMenuTest, ManualCheckWithoutNewsShowsAnAlertWithAWorkingOkButton)
{
    // One answer for a reachable server with no newer version and one for a failed request.
    const struct { bool reached; const char* message; } cases[] = {
        { true, "You have the latest version of Tessaline (1.0.1)." },
        { false, "Larkhollow could not be reached. Check your connection and try again." },
    };

    for (const auto& c : cases)
    {
        LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
        EXPECT_EQ (checker.manualAnswerText (c.reached), c.message);

        const auto options = LarkUpdate::Checker::makeAlertOptions ("Tessaline", c.message);
        EXPECT_EQ (options.getNumButtons(), 1);
        EXPECT_EQ (options.getButtonText (0), "OK");

        // The third argument marks the check as manual; an unreached server is passed an empty
        // body.
        checker.handleResult (c.reached ? feed ("1.0.1") : juce::String(), c.reached, true);
        ASSERT_TRUE (pumpUntil ([] { return findAlert() != nullptr; }, 2000));
        auto* alert = findAlert();
        EXPECT_EQ (alert->getName(), "Tessaline");
        EXPECT_EQ (alert->getNumButtons(), 1);
        // Clicking OK must close the alert; the loop would otherwise find the same window again.
        alert->triggerButtonClick ("OK");
        EXPECT_TRUE (pumpUntil ([] { return findAlert() == nullptr; }, 2000)) << "OK closes the alert";
    }

    // An automatic check without news shows nothing.
    LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
    // The same answer from an automatic check must open no alert.
    checker.handleResult (feed ("1.0.1"), true, false);
    pumpFor (100);
    EXPECT_EQ (findAlert(), nullptr);
}

// Hosts often keep plug-in windows above all others: the alert answering the check asked for
// from the editor's menu opens centred over that editor (JUCE's associated component), not in
// the middle of the screen where the plug-in window may hide it. Text, title and button as ever.
TEST_F (UpdateMenuTest, ManualCheckAlertOpensOverTheEditorThatAsked)
{
    LoopbackHttpServer server (answer (200, feed ("1.0.1")));
    ::setenv ("LARKHOLLOW_TEST_FEED_ORIGIN", server.getOrigin().toRawUTF8(), 1);

    TessalineProcessor processor;
    EditorContent content (processor);
    // Puts the editor far from the screen centre, so an alert centred on the screen would fail the
    // distance check.
    content.setTopLeftPosition (40, 60);   // well away from the centre of the screen
    content.addToDesktop (0);
    content.setVisible (true);

    // "Check for updates now" chosen from the menu shown at the version hotspot.
    content.updateChecker.makeMenuCallback (&content.versionHotspot) (LarkUpdate::Checker::checkNowItem);
    ASSERT_TRUE (pumpUntil ([] { return findAlert() != nullptr; }, 10000));
    auto* alert = findAlert();
    EXPECT_EQ (alert->getName(), "Tessaline");
    EXPECT_EQ (alert->getNumButtons(), 1);

    const auto editorCentre = content.getScreenBounds().getCentre();
    const auto alertCentre = alert->getScreenBounds().getCentre();
    // Two pixels allow for rounding of the centres.
    EXPECT_LE (alertCentre.getDistanceFrom (editorCentre), 2) << alertCentre.toString() << " vs " << editorCentre.toString();

    alert->triggerButtonClick ("OK");
    EXPECT_TRUE (pumpUntil ([] { return findAlert() == nullptr; }, 2000));
    content.removeFromDesktop();
}

TEST_F (UpdateMenuTest, UpdateButtonFollowsTheTheme)
{
    // The theme is global; the starting choice is restored at the end so later tests see it
    // unchanged.
    const auto wasDark = Theme::current().isDark;
    LarkLookAndFeel lookAndFeel;
    LarkUpdate::UpdateKey key;
    key.setLookAndFeel (&lookAndFeel);

    EXPECT_TRUE ((bool) key.getProperties()["led"]);
    EXPECT_TRUE (key.getToggleState());
    EXPECT_FALSE (key.isVisible());

    // Switching dark, light, dark checks that the colours follow in both directions and not only
    // on the first change.
    for (const auto dark : { true, false, true })
    {
        Theme::select (dark);
        // The key reads its colours again only when told of a look-and-feel change.
        key.sendLookAndFeelChange();
        const auto& theme = Theme::current();
        EXPECT_EQ (key.findColour (juce::TextButton::buttonColourId), theme.control);
        EXPECT_EQ (key.findColour (juce::TextButton::buttonOnColourId), theme.accent);
        EXPECT_EQ (key.findColour (juce::TextButton::textColourOffId), theme.textDim);
        EXPECT_EQ (key.findColour (juce::TextButton::textColourOnId), theme.onAccent);
    }

    key.setLookAndFeel (nullptr);
    Theme::select (wasDark);
}

TEST_F (UpdateMenuTest, TitleHotspotOpensTheMenuOnAClickButNotOnADrag)
{
    TessalineProcessor processor;
    EditorContent content (processor);
    content.addToDesktop (0);
    content.setVisible (true);

    auto& hotspot = content.versionHotspot;
    // The hotspot's bounds, tooltip and pointing-hand cursor are fixed by the editor's layout.
    EXPECT_EQ (hotspot.getBounds(), juce::Rectangle<int> (16, 8, 300, 46));
    EXPECT_TRUE (hotspot.isVisible());
    EXPECT_EQ (hotspot.getTooltip(), "Tessaline 1.0.1: version and updates");
    EXPECT_EQ (hotspot.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_FALSE (content.updateButton.isVisible());

    const auto windowsBefore = countDesktopWindows();
    const juce::Point<float> down { 80.0f, 20.0f };
    const auto left = testsupport::left;

    // A press, a release 40 pixels to the side and the same pair in place: only the second must
    // open the menu.
    hotspot.mouseDown (testsupport::mouseEvent (hotspot, down, left, down));
    hotspot.mouseDrag (testsupport::mouseEvent (hotspot, down + juce::Point<float> (40.0f, 0.0f), left, down, 1, true));
    hotspot.mouseUp (testsupport::mouseEvent (hotspot, down + juce::Point<float> (40.0f, 0.0f), left, down, 1, true));
    pumpFor (100);
    EXPECT_EQ (countDesktopWindows(), windowsBefore) << "a drag opens no menu";

    hotspot.mouseDown (testsupport::mouseEvent (hotspot, down, left, down));
    hotspot.mouseUp (testsupport::mouseEvent (hotspot, down, left, down));
    EXPECT_TRUE (pumpUntil ([&] { return countDesktopWindows() > windowsBefore; }, 2000)) << "a click opens the menu";

    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (50);
    content.removeFromDesktop();
}

TEST (UpdateBrowser, AddressReachesTheLauncherAsOneArgumentWithoutAShell)
{
   #if JUCE_LINUX || JUCE_BSD
    // Runs only on Linux and BSD, where the launcher is a program that can be replaced by a shell
    // script.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("launcher", {}, false);
    folder.createDirectory();
    const auto launcher = folder.getChildFile ("fake-open");
    const auto record = folder.getChildFile ("arguments");
    const auto marker = folder.getChildFile ("shell-ran");
    // The script records its argument count and first argument; the quoted "$1" passes the address
    // through without expanding it.
    launcher.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() + "'\n", false, false, "\n");
    launcher.setExecutePermission (true);

    // The address holds a space, a semicolon, a command substitution, an ampersand and backticks;
    // a shell given it would split it or create the marker file.
    const auto address = "https://larkhollow.com/a b;$(touch " + marker.getFullPathName() + ")&`id`";
    juce::ChildProcess process;
    ASSERT_TRUE (LarkUpdate::openInBrowser (address, process, launcher.getFullPathName()));
    EXPECT_TRUE (process.waitForProcessToFinish (5000));
    EXPECT_EQ (process.getExitCode(), 0u);

    // One argument equal to the whole address shows it was passed directly; an absent marker shows
    // no shell ran it.
    EXPECT_EQ (record.loadFileAsString(), "1\n" + address + "\n");
    EXPECT_FALSE (marker.exists());

    // The folder is removed only when the test passed, so the record stays on a failure.
    if (! HasFailure())
        folder.deleteRecursively();
   #endif
}

// Fails on a JUCE assertion when a look-and-feel is deleted while the menu window still uses it.
TEST_F (UpdateMenuTest, ClosingTheEditorWithItsMenuOpen)
{
    const auto windowsBefore = countDesktopWindows();
    {
        LarkLookAndFeel lookAndFeel;
        TessalineProcessor processor;
        auto content = std::make_unique<EditorContent> (processor);
        content->setLookAndFeel (&lookAndFeel);
        content->addToDesktop (0);
        content->setVisible (true);
        content->updateChecker.showMenu (&content->versionHotspot);
        // The editor is one desktop window and the menu another, so the count must rise by more
        // than one.
        ASSERT_TRUE (pumpUntil ([&] { return countDesktopWindows() > windowsBefore + 1; }, 2000));
        // The editor's look-and-feel is reset before the editor goes, and the local look-and-feel
        // goes at the end of the block while the menu may still be open.
        content->setLookAndFeel (nullptr);
        content.reset();
    }

    // The menu's window goes after the editor; its look-and-feel goes with the window.
    juce::PopupMenu::dismissAllActiveMenus();
    // Every window the test opened, menu included, must be gone within three seconds.
    EXPECT_TRUE (pumpUntil ([&] { return countDesktopWindows() == windowsBefore; }, 3000));
}
