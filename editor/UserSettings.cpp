#include "editor/UserSettings.h"

#include <cmath>

namespace
{
    const char* const themeKey = "theme";
    const char* const windowScaleKey = "windowScale";
    const char* const badgeScaleKey = "badgeScale";

    void storeAndSave (const juce::String& key, const juce::var& value)
    {
        auto settings = openUserSettings();
        settings->setValue (key, value);
        settings->saveIfNeeded();
    }

    double loadScale (const juce::String& key, double fallback)
    {
        auto settings = openUserSettings();

        if (! settings->containsKey (key))
            return fallback;

        // An empty text counts as none stored, and so does an infinity or NaN written by hand (a
        // NaN would pass the caller's clamp untouched). Any other text that is not a number
        // reads as 0, which the caller's clamp turns into the smallest scale.
        const auto text = settings->getValue (key).trim();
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

bool loadDarkTheme()
{
    return openUserSettings()->getValue (themeKey, "dark") == "dark";
}

void saveDarkTheme (bool dark)
{
    storeAndSave (themeKey, dark ? "dark" : "light");
}

double loadWindowScale (double fallback)
{
    return loadScale (windowScaleKey, fallback);
}

void saveWindowScale (double scale)
{
    storeAndSave (windowScaleKey, scale);
}

double loadBadgeScale (double fallback)
{
    return loadScale (badgeScaleKey, fallback);
}

void saveBadgeScale (double scale)
{
    storeAndSave (badgeScaleKey, scale);
}
