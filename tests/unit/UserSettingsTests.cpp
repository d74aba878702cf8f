/*
 * Checks where the editor's settings file lives, how the theme and the two scales are written as
 * text, and what the loaders make of that text, including fallbacks for absent or unusable values.
 * The fixture deletes the settings file before and after each test, so every test starts with
 * nothing stored. storedText reads the raw attribute text straight from the XML file without going
 * through any loader. storeText writes arbitrary text through openUserSettings, so tests can plant
 * values the save functions never produce. Most tests therefore check both the stored text and the
 * value loaded back from it.
 */
#include "editor/UserSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class UserSettings : public ::testing::Test
{
protected:
    // Deleting in both SetUp and TearDown keeps one test's values from reaching the next, since
    // every load and save in these tests uses the same file.
    void SetUp() override { userSettingsFile().deleteFile(); }
    void TearDown() override { userSettingsFile().deleteFile(); }

    static juce::String storedText (const juce::String& key)
    {
        // The file is an XML document whose VALUE children carry a name and a val attribute; a
        // missing or unparsable file gives null here.
        auto xml = juce::parseXML (userSettingsFile());

        // The two marker strings let a failure message tell a missing file apart from a missing
        // key.
        if (xml == nullptr)
            return "<no file>";

        for (auto* entry : xml->getChildWithTagNameIterator ("VALUE"))
            if (entry->getStringAttribute ("name") == key)
                return entry->getStringAttribute ("val");

        return "<absent>";
    }

    static void storeText (const juce::String& key, const juce::String& text)
    {
        auto settings = openUserSettings();
        settings->setValue (key, text);
        // saveIfNeeded writes the change to disk at once, so the next storedText or load call sees
        // the planted text.
        settings->saveIfNeeded();
    }
};

TEST_F (UserSettings, LiveInTheLarkhollowFolderOfTheConfigurationHome)
{
    // The test depends on XDG_CONFIG_HOME naming an existing directory; if it is unset, the path
    // is empty and the assertion stops the test.
    const juce::File configHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    ASSERT_TRUE (configHome.isDirectory());

    // Any save creates the file, which is what lets its location be checked.
    saveDarkTheme (false);

    const auto expected = configHome.getChildFile ("Larkhollow").getChildFile ("Tessaline.settings");
    EXPECT_EQ (userSettingsFile(), expected);
    EXPECT_TRUE (expected.existsAsFile());
    // Guards against the folder being created under a literal home-relative path instead of under
    // the configuration home.
    EXPECT_FALSE (juce::File ("~/Larkhollow").exists());
}

TEST_F (UserSettings, ThemeIsDarkOnlyForTheExactTextDark)
{
    // With no file at all, the theme loads as dark.
    EXPECT_TRUE (loadDarkTheme()) << "nothing stored";

    saveDarkTheme (false);
    EXPECT_EQ (storedText ("theme"), "light");
    EXPECT_FALSE (loadDarkTheme());

    saveDarkTheme (true);
    EXPECT_EQ (storedText ("theme"), "dark");
    EXPECT_TRUE (loadDarkTheme());

    // Only the exact lower-case text reads as dark: a capital letter, empty text or a leading
    // space all load as light.
    for (auto text : { "Dark", "", " dark" })
    {
        storeText ("theme", text);
        EXPECT_FALSE (loadDarkTheme()) << "'" << text << "'";
    }
}

TEST_F (UserSettings, ScalesAreSavedAtOnceAsTheirShortestText)
{
    // Each expected text is the shortest decimal that reads back as the same double, with a
    // trailing .0 for whole numbers; 900/1080 needs 16 significant digits to round-trip.
    const struct { double scale; const char* text; } cases[] = {
        { 0.85, "0.85" },
        { 1.0, "1.0" },
        { 2.0, "2.0" },
        { 900.0 / 1080.0, "0.8333333333333334" },
    };

    for (const auto& c : cases)
    {
        // There is no explicit flush between these saves and storedText, so each save must already
        // have written the file.
        saveWindowScale (c.scale);
        saveBadgeScale (c.scale);
        EXPECT_EQ (storedText ("windowScale"), c.text);
        EXPECT_EQ (storedText ("badgeScale"), c.text);
        // A fallback of -1.0 never equals any case's scale, so a match proves the stored text was
        // read rather than the fallback returned.
        EXPECT_DOUBLE_EQ (loadWindowScale (-1.0), c.scale);
        EXPECT_DOUBLE_EQ (loadBadgeScale (-1.0), c.scale);
    }
}

TEST_F (UserSettings, WritesKeepTheOtherKeys)
{
    // Three separate saves each rewrite the file, and each must keep the keys the other two wrote.
    saveDarkTheme (false);
    saveWindowScale (1.5);
    saveBadgeScale (0.75);

    EXPECT_FALSE (loadDarkTheme());
    EXPECT_DOUBLE_EQ (loadWindowScale (1.0), 1.5);
    EXPECT_DOUBLE_EQ (loadBadgeScale (1.0), 0.75);
}

TEST_F (UserSettings, AbsentOrNonFiniteScalesGiveTheFallback)
{
    EXPECT_DOUBLE_EQ (loadWindowScale (0.9), 0.9);
    EXPECT_DOUBLE_EQ (loadBadgeScale (1.0), 1.0);

    // Every spelling of NaN and infinity, empty text, and exponents beyond the range of a double
    // must give the fallback, never a non-finite scale.
    for (auto text : { "nan", "NaN", "-nan", "inf", "-inf", "", "1e9999999999", "-1e99999999999999999999" })
    {
        storeText ("windowScale", text);
        storeText ("badgeScale", text);
        EXPECT_DOUBLE_EQ (loadWindowScale (0.9), 0.9) << "'" << text << "'";
        EXPECT_DOUBLE_EQ (loadBadgeScale (1.0), 1.0) << "'" << text << "'";
    }

    // Out-of-range numbers are returned as stored; the editor clamps them to its limits.
    storeText ("windowScale", "5");
    EXPECT_DOUBLE_EQ (loadWindowScale (1.0), 5.0);

    // Long numbers are limited before JUCE's conversion reads them.
    testing::internal::CaptureStderr();
    storeText ("windowScale", "99999999999999999999");
    storeText ("badgeScale", "1e-9999999999");
    // A long run of nines comes back as a shorter run, so the text is cut to a fixed number of
    // digits before conversion. A huge negative exponent gives 0.0 rather than the fallback.
    EXPECT_DOUBLE_EQ (loadWindowScale (1.0), 999999999999999999.0);
    EXPECT_DOUBLE_EQ (loadBadgeScale (1.0), 0.0);
    const auto messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ (messages.find ("runtime error"), std::string::npos) << messages;
}

// An opening and a closing of the editor each read the file once: the combined operations give
// what the single ones give.
TEST_F (UserSettings, TheEditorsCombinedOperationsMatchTheSingleOnes)
{
    // loadEditorSettings takes the window fallback and then the badge fallback, and on an empty
    // file it gives the same defaults as the single loaders.
    const auto empty = loadEditorSettings (0.9, 1.0);
    EXPECT_TRUE (empty.darkTheme);
    EXPECT_DOUBLE_EQ (empty.windowScale, 0.9);
    EXPECT_DOUBLE_EQ (empty.badgeScale, 1.0);

    saveDarkTheme (false);
    // saveWindowScales writes both scales in one call, using the same shortest-text format, and
    // keeps the theme written just before it.
    saveWindowScales (900.0 / 1080.0, 1.5);
    EXPECT_EQ (storedText ("windowScale"), "0.8333333333333334");
    EXPECT_EQ (storedText ("badgeScale"), "1.5");
    EXPECT_EQ (storedText ("theme"), "light");

    const auto stored = loadEditorSettings (0.9, 1.0);
    EXPECT_EQ (stored.darkTheme, loadDarkTheme());
    EXPECT_DOUBLE_EQ (stored.windowScale, loadWindowScale (0.9));
    EXPECT_DOUBLE_EQ (stored.badgeScale, loadBadgeScale (1.0));
    EXPECT_FALSE (stored.darkTheme);
}
} // namespace
