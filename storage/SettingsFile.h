#pragma once

#include "storage/SettingsChanges.h"

#include <juce_core/juce_core.h>

#include <unordered_map>

/*  One per-user settings file in JUCE's XML properties format, opened for one access and closed
    again (several editors, in this process or others, share the file). The values are a
    juce::PropertySet; a change is written by save() or saveIfNeeded(), and at the latest by the
    destructor. The editor uses it on the message thread; one object is used on one thread at a
    time, and objects on different threads or in different processes may share one file.

    Only a regular file is read, and finding that out never waits: a pipe, a socket, a device, a
    directory or a symbolic link that loops is not read. The file is read once per opening, and
    once more whenever values are changed, through XmlTextGuard (never JUCE's file reader), and
    only up to maxFileBytes: a larger file, one that is not a regular file or cannot be read, one
    that does not parse, one that may hold more than maxEntries elements (no file of ours holds
    more than a handful) and one of more attributes than maxAttributesPerElement and
    maxAttributes allow count as unreadable. Nothing at the path, or a link to nothing, reads as
    empty. The work of an opening, a change or a save grows with the size of the file, never
    faster.

    Every value set and every key removed through the object is recorded as a change of its own,
    at the moment it is made, together with what the file holds for the key at that moment: a
    value set back to what the file holds is a change too, only setting the value the object
    already shows is none. While the file cannot be read, what it holds is taken to be what this
    process last read of it, what its own last save left there included (see LastReadSettings),
    and the change gives way to a write of its key made after that read; where the process never
    read the file, nothing is known of it, and the change is written once the file can be read,
    unless a later change of this process wrote the key meanwhile. A save is one step for every
    process of the user (see SettingsLock): it reads the file anew, applies the changes of this
    process that are not written yet, then this object's, the later of two changes of one key
    winning, and writes the result, so keys that others changed meanwhile stay as they left them;
    the object then holds what a new opening reads. A change whose key another process or thread
    wrote after the change was made is not applied but dropped: the later choice stays (see
    SettingsChanges for how that is told without a clock). It waits at most maxLockWaitMs for
    another writer. A file unreadable at that moment is never replaced, a read-only one never
    written and never made writable; a text that would not read back as written (more than
    maxFileBytes or maxEntries) is not written either. Changes that could not be written, for these
    reasons or because the wait ran out, are kept for the rest of the process (PendingSettings):
    every later opening of the file reads them over what is on disk, every later save writes them
    along, the message thread tries again on its own, and the end of the process's last
    SettingsUser writes them with a bounded wait, all without a word to the user, and all under the
    same rule.

    The format stays the one every older reader reads: each value is a VALUE element with the
    attributes name and val. A save adds the attribute mark, the write mark of the change, to each
    entry it changes, and records a removed key as a REMOVED element with its name and mark; older
    readers and JUCE's PropertiesFile read past both. Entries that a save does not change keep
    their marks, and those of files written without marks have none.

    A symbolic link is written through to its target (created when missing). A save writes a new
    file beside the target and renames it over the target, keeping its permissions, so that a
    reader or a second writer never sees a half-written file; readers take no lock. Temporary
    files that writers killed during a save left behind are removed by the next save.
*/
class SettingsFile : public juce::PropertySet
{
public:
    /** Reads the file now, with the changes this process keeps for it over it; a missing or
        unreadable file reads as empty. */
    explicit SettingsFile (juce::File fileToUse);

    /** Writes what is still unsaved. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes the changes now, merged into the file as it is by then, together with those this
        process kept for the file; those whose key was written since they were made are dropped
        instead. Returns false when they could not be written, or were not because the file is
        unreadable or read-only or another writer held it too long (they are then kept for the
        process, see above). Waits at most maxLockWaitMs for another writer. */
    bool save();

    /** Saves when this object changed something since it read or saved the file. */
    bool saveIfNeeded();

    /** The folder "Larkhollow" in the user's application data folder ($XDG_CONFIG_HOME, else
        ~/.config, on Linux), where every settings file of the maker's plug-ins lives. */
    static juce::File makerFolder();

    /** False when, the last time it was read (at the opening or by a save), something was at the
        path that could not be read or parsed (it will not be replaced). */
    bool wasReadable() const noexcept { return readable; }

    /** Writes the changes this process keeps for the file (see PendingSettings), waiting at most
        maxWaitMs milliseconds for another writer; a missing folder is not created. Those whose key
        was written since they were made are dropped instead. Returns true when none is kept any
        more. Any thread but the audio thread. */
    static bool writeKept (const juce::File& fileToWrite, int maxWaitMs);

    /** The largest file read, in bytes; a settings file holds a few hundred. */
    static constexpr juce::int64 maxFileBytes = 1 << 20;

    /** The most elements besides the root that a file read may hold, counted without parsing as
        the '<' that no '/', '?' or '!' follows (in comments too); a settings file holds a
        handful. Records of removed keys count too, and a save drops them first when they would
        make a file too many. */
    static constexpr int maxEntries = 256;

    /** The most attributes one element of a file read may hold (an entry of ours holds three at
        most: its name, its value and its write mark). Every attribute name JUCE's reader meets
        enters its global string pool, which takes longer for each new name the more it holds. */
    static constexpr int maxAttributesPerElement = 8;

    /** The most attributes a whole file read may hold: room for maxEntries entries of one
        attribute more than ours hold. */
    static constexpr int maxAttributes = 4 * maxEntries;

    /** The longest a save waits for another writer, in milliseconds: a save of a few hundred
        bytes holds the lock for milliseconds, and the message thread must not stall for long
        behind a stuck one. */
    static constexpr int maxLockWaitMs = 250;

    /** Called by a save, when one is set, after it wrote and closed its temporary file and before
        it renames that over the settings file, with the temporary file. For tests that need a
        writer stopped there; null unless a test sets it. Any thread. */
    using TemporaryFileHook = void (*) (const juce::File& temporaryFile);
    static void setHookBeforeRenaming (TemporaryFileHook hook) noexcept;

protected:
    void propertyChanged() override;

private:
    void show (SettingsChanges::Entries entries, bool entriesAreTheFile);
    void recordChanges();

    juce::File file;
    SettingsChanges changes;                                  // made since the last save
    std::unordered_map<juce::String, juce::String> shown;     // the values as changes last saw them
    bool readable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
