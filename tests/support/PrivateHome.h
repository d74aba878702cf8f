#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

inline void setTestEnvironmentVariable (const char* name, const juce::String& value)
{
   #if JUCE_WINDOWS
    ::_putenv_s (name, value.toRawUTF8());
   #else
    ::setenv (name, value.toRawUTF8(), 1);
   #endif
}

inline void unsetTestEnvironmentVariable (const char* name)
{
   #if JUCE_WINDOWS
    ::_putenv_s (name, "");   // an empty value removes the variable
   #else
    ::unsetenv (name);
   #endif
}

// Every test program runs with a private home, configuration, cache and data folder, so settings
// and caches written by the code under test or the libraries it uses (GLib's dconf cache, say)
// never reach the real user's files, whatever XDG_* folders the user has set; and with automatic
// update checks off.
// Returns the folder; the caller deletes it at exit.
inline juce::File makePrivateHome (const juce::String& folderName)
{
    // The process id keeps test programs that ctest runs side by side out of each other's folders
    // (two of them could otherwise both pick the same free name).
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile (folderName + "-" + juce::String ((int) ::getpid()), {}, false);
    home.createDirectory();
    home.getChildFile (".config").createDirectory();
    setTestEnvironmentVariable ("HOME", home.getFullPathName());
    setTestEnvironmentVariable ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    setTestEnvironmentVariable ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName());
    setTestEnvironmentVariable ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName());
    setTestEnvironmentVariable ("LARKHOLLOW_NO_UPDATE_CHECK", "1");
    return home;
}
