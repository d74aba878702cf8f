#pragma once

#include <juce_core/juce_core.h>

/*  One user of the settings files of this process for as long as it exists: each plug-in instance
    holds one. When the last one of the process ends, the changes that saves could not write yet
    (see PendingSettings) are written, waiting at most finalWaitMs for other writers in all, so
    that they are not lost when the host quits while another process holds a file; those whose
    key another process wrote meanwhile give way to that later choice. Made and
    destroyed on any thread but the audio thread.
*/
class SettingsUser
{
public:
    SettingsUser();
    ~SettingsUser();

    /** The longest the last user's end waits for other writers, in milliseconds. */
    static constexpr int finalWaitMs = 2000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsUser)
};
