#include "editor/UserSettings.h"

#include <cmath>

namespace
{
    const char* const themeKey = "theme";
    const char* const windowScaleKey = "windowScale";
    const char* const badgeScaleKey = "badgeScale";

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Tessaline";
        options.filenameSuffix = "settings";
        options.folderName = "Larkhollow";
        options.osxLibrarySubFolder = "Application Support";
        return options;
    }

    void storeAndSave (const juce::String& key, const juce::var& value)
    {
        auto settings = openUserSettings();
        settings->setValue (key, value);

        const juce::ScopedLock lock (settings->getLock());

        if (settings->needsToBeSaved())
            settings->save();
    }

    double loadScale (const juce::String& key, double fallback)
    {
        auto settings = openUserSettings();

        if (! settings->containsKey (key))
            return fallback;

        // A text that is not a number, or an infinity or NaN written by hand, would otherwise
        // turn into a window of no size or of any size.
        const auto text = settings->getValue (key).trim();
        const auto value = text.getDoubleValue();

        if (text.isEmpty() || ! std::isfinite (value) || text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf"))
            return fallback;

        return value;
    }
}

juce::File userSettingsFile()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE's own rule would put the folder straight into the home folder on Linux.
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        base = juce::File (xdg);

    return base.getChildFile ("Larkhollow").getChildFile ("Tessaline.settings");
   #else
    return settingsOptions().getDefaultFile();
   #endif
}

std::unique_ptr<juce::PropertiesFile> openUserSettings()
{
    return std::make_unique<juce::PropertiesFile> (userSettingsFile(), settingsOptions());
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
