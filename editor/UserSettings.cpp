/*
 * Stores the theme and both window scales under fixed keys in a SettingsFile, opening a fresh one
 * for each call so that every read sees what other editors wrote last. Writers set values and save
 * before the file object goes out of scope. Readers check the stored text and leave clamping to
 * the caller.
 */
#include "editor/UserSettings.h"

#include <cmath>

namespace
{
    const char* const themeKey = "theme";
    const char* const windowScaleKey = "windowScale";
    const char* const badgeScaleKey = "badgeScale";

    // PropertySet raises no change when the value equals the stored one, so saveIfNeeded then
    // writes nothing to disk.
    void storeAndSave (const juce::String& key, const juce::var& value)
    {
        auto settings = openUserSettings();
        settings->setValue (key, value);
        settings->saveIfNeeded();
    }

    bool readDarkTheme (const SettingsFile& settings)
    {
        // Any other text, such as "light", "Dark" or garbage, selects the light theme; the default
        // covers a missing key.
        return settings.getValue (themeKey, "dark") == "dark";
    }

    double readScale (const SettingsFile& settings, const juce::String& key, double fallback)
    {
        if (! settings.containsKey (key))
            return fallback;

        // An empty text counts as none stored, and so does an infinity or NaN written by hand (a
        // NaN would pass the caller's clamp untouched). Any other text that is not a number
        // reads as 0, which the caller's clamp turns into the smallest scale.
        const auto text = settings.getValue (key).trim();
        // For example, " 1.5 " trims to "1.5" and reads as 1.5, while "abc" reads as 0.
        const auto value = text.getDoubleValue();

        if (text.isEmpty() || ! std::isfinite (value) || text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf"))
            return fallback;

        return value;
    }
}

juce::File userSettingsFile()
{
    return SettingsFile::makerFolder().getChildFile ("Tessaline.settings");
}

std::unique_ptr<SettingsFile> openUserSettings()
{
    return std::make_unique<SettingsFile> (userSettingsFile());
}

EditorSettings loadEditorSettings (double windowScaleFallback, double badgeScaleFallback)
{
    const auto settings = openUserSettings();
    // The fields are filled in declaration order: theme, window scale, badge scale.
    return { readDarkTheme (*settings),
             readScale (*settings, windowScaleKey, windowScaleFallback),
             readScale (*settings, badgeScaleKey, badgeScaleFallback) };
}

void saveWindowScales (double windowScale, double badgeScale)
{
    auto settings = openUserSettings();
    settings->setValue (windowScaleKey, windowScale);
    settings->setValue (badgeScaleKey, badgeScale);
    // Both values go into one in-memory set first, so the file is read once and written at most
    // once.
    settings->saveIfNeeded();
}

bool loadDarkTheme()
{
    return readDarkTheme (*openUserSettings());
}

void saveDarkTheme (bool dark)
{
    storeAndSave (themeKey, dark ? "dark" : "light");
}

double loadWindowScale (double fallback)
{
    return readScale (*openUserSettings(), windowScaleKey, fallback);
}

void saveWindowScale (double scale)
{
    storeAndSave (windowScaleKey, scale);
}

double loadBadgeScale (double fallback)
{
    return readScale (*openUserSettings(), badgeScaleKey, fallback);
}

void saveBadgeScale (double scale)
{
    storeAndSave (badgeScaleKey, scale);
}
