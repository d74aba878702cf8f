#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  Makes one save of a settings file (reading what is on disk, taking the changes the process
    keeps for it, merging, writing and renaming, and recording what stays kept) a single step for
    every process and thread of the user: whoever holds the lock is the only writer of that file. The system releases it when its holder dies, so a killed writer
    never blocks the others.

    On Linux it is an flock on the hidden file ".<name>.lock" beside the settings file, created at
    the first save and kept (removing it would let two writers lock two different files); each
    object opens the file anew, so objects on two threads of one process exclude each other too.
    On Windows it is a named mutex (JUCE's InterProcessLock), which leaves nothing on disk; it
    belongs to a thread, and the thread holding it would take it again, which a save never does.
    The folder of the settings file must exist.

    Waits at most the given time and then gives up, so a stuck writer elsewhere never holds up the
    caller for long. Any thread; an object belongs to the thread that made it.
*/
class SettingsLock
{
public:
    /** Tries to take the lock of settingsFile for up to maxWaitMs milliseconds. */
    SettingsLock (const juce::File& settingsFile, int maxWaitMs);

    /** Releases the lock, if it was taken. */
    ~SettingsLock();

    /** Whether the lock was taken. */
    bool isLocked() const noexcept { return locked; }

private:
    bool locked = false;

   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> mutex;
   #else
    int descriptor = -1;
   #endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsLock)
};
