#pragma once

#include "storage/SettingsFile.h"

#include <memory>

/*  The per-user settings file shared by every instance of the plug-in: the colour theme and the
    two window scales. Each operation opens (and reads) the file once, anew, and closes it before
    returning, and every write is saved at once (what cannot be written then is written later, see
    SettingsFile). Message thread only.
*/

/** The settings file "Tessaline.settings" in the folder "Larkhollow" of the user's application
    data folder ($XDG_CONFIG_HOME, else ~/.config, on Linux). */
juce::File userSettingsFile();

/** The user settings file, read now. */
std::unique_ptr<SettingsFile> openUserSettings();

/** What an opening editor reads: the theme and both window scales, as loadDarkTheme,
    loadWindowScale and loadBadgeScale give them, from one reading of the file. */
struct EditorSettings
{
    bool darkTheme;
    double windowScale;
    double badgeScale;
};

EditorSettings loadEditorSettings (double windowScaleFallback, double badgeScaleFallback);

/** Stores both window scales, as saveWindowScale and saveBadgeScale, with one reading and at
    most one writing of the file. */
void saveWindowScales (double windowScale, double badgeScale);

/** Whether the stored theme is the dark one: true only for the exact text "dark"; true when
    nothing is stored. */
bool loadDarkTheme();

/** Stores "dark" or "light" and saves at once. */
void saveDarkTheme (bool dark);

/** The stored scale of the full window (a factor of its design size), read as
    juce::String::getDoubleValue reads the text, so a text that is not a number reads as 0. The
    fallback when none is stored, the text is empty, or it reads as an infinity or NaN. Not
    clamped here. */
double loadWindowScale (double fallback);

/** Stores the scale of the full window and saves at once. */
void saveWindowScale (double scale);

/** The stored scale of the compact badge, or fallback; as loadWindowScale. */
double loadBadgeScale (double fallback);

/** Stores the scale of the compact badge and saves at once. */
void saveBadgeScale (double scale);
