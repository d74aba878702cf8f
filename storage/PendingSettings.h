#pragma once

#include "storage/SettingsChanges.h"

/*  The changes to settings files that a save could not write (another writer held the file too
    long, the file is unreadable or read-only, writing failed), kept for the rest of the process by
    the file's full path, each with what the file held for its key when it was made. Every opening
    of such a file in this process reads them over what is on disk, and every save of it writes
    them along (see SettingsFile), each save taking them while it holds the file's lock. A change
    whose key another process or thread wrote after the change was made is neither shown nor
    written: it is dropped at the next save, so that the later choice stays (see
    SettingsChanges).

    They are written without waiting for another save: while any is kept, the message thread
    tries again, taking the lock only when no other writer holds it, first after a second and then
    less and less often, up to every half a minute; and when the last SettingsUser of the process
    ends, with a bounded wait. These writes never create a missing folder. Every function may be
    called on any thread but the audio thread.
*/
class PendingSettings
{
public:
    /** The changes kept for the file; empty when none is. A save takes them while it holds the
        file's lock, so that no other save of this process writes them meanwhile. */
    static SettingsChanges get (const juce::File& file);

    /** Keeps the changes for the file, over those already kept (later changes win), and makes sure
        the message thread tries to write them. */
    static void keep (const juce::File& file, const SettingsChanges& changes);

    /** Drops the changes a save wrote, or found that their key was written since: those of
        written still kept unchanged for the file. */
    static void forget (const juce::File& file, const SettingsChanges& written);

    /** Whether any change is kept. */
    static bool isEmpty();

    /** Tries to write every file that changes are kept for, waiting at most maxWaitMs
        milliseconds in all for other writers. Returns true when nothing is kept any more. */
    static bool writeAll (int maxWaitMs);

    /** Makes sure the message thread tries to write what is kept, if anything is. */
    static void retrySoon();

    /** The first wait of the message thread's retries and the longest, in milliseconds. */
    static constexpr int firstRetryMs = 1000;
    static constexpr int longestRetryMs = 30000;

private:
    PendingSettings() = delete;
};
