#pragma once

#include "storage/SettingsChanges.h"

#include <functional>
#include <optional>

/*  What this process last read of each settings file, kept by the file's full path (as
    PendingSettings keeps changes) for the rest of the process: the entries of its last successful
    read, a missing file reading as empty, or of its last successful save, which leaves the file
    holding what it wrote. A change made while the file cannot be read saw what the file held
    then as far as this process can know: what it last read (see SettingsFile).

    Reads are made and recorded under the store's lock, so that of two reads on two threads the
    one recorded last is the one that read last. That lock is the innermost: nothing holding it
    takes a lock of ours. A save records what it wrote after renaming, while it still holds the
    file's lock (SettingsLock), so that no other save falls between; only a writer that takes no
    lock (an older version) can, and its write then counts as made after this process's last
    read, as one a moment later would. The store holds the few settings files' entries, a few
    hundred bytes each.

    Every function may be called on any thread but the audio thread.
*/
class LastReadSettings
{
public:
    using Entries = SettingsChanges::Entries;

    /** Calls read, which reads the file into entries and returns whether it could, and when it
        could, records the entries as this process's last read of the file; both under the store's
        lock. read must take no lock of ours. Returns what read returned. */
    static bool readAndRecord (const juce::File& file, Entries& entries, const std::function<bool (Entries&)>& read);

    /** Records entries as what the file holds now, which a save has just written; the caller
        still holds the file's lock. */
    static void recordWritten (const juce::File& file, const Entries& entries);

    /** The entries of this process's last read of the file; none when it never read the file. */
    static std::optional<Entries> get (const juce::File& file);

private:
    LastReadSettings() = delete;
};
