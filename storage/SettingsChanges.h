#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

/** The values of a settings file as read from it or to be written to it: keys and their texts, in
    the order of the file, each key once. */
using SettingsValues = std::vector<std::pair<juce::String, juce::String>>;

/*  Changes made to the values of one settings file, key by key: a value set or a key removed, each
    stamped with the moment it was made (a count that grows with every change in the process) and
    with what the file held for its key at that moment. No wall clock is read: system time may
    jump, and the order of changes never depends on it.

    A save writes each change it applies with a write mark: text that no other save, in this
    process or another, ever writes, and from which this process alone can tell the moment of its
    own changes. A change is still applied only while the file holds for its key what the change
    saw; when anything else is there, someone wrote the key after the change was made, and that
    later choice stays (also when it set the key back to what it was). The one exception is a
    mark of this process's own, written for a change made earlier than this one: of two changes
    of one process, the later wins however their saves are ordered. Files written by a version
    that sets no marks (it rewrites the whole file without them) are judged by presence and value
    alone. Of two changes of one key combined into one object, the later wins.

    What a change saw is what the file held when it was made or, when the file could not be read
    then, what this process last read of it (see LastReadSettings): a write after that read is the
    later choice. A change of a file this process never read saw nothing; nothing tells whether
    another process wrote its key before or after it, so it is the only choice known and gives
    way only to a later change of this process.

    The work of every operation grows with the number of changes and entries it is given, never
    with their product. Any thread but the audio thread; an object is used on one thread at a
    time.
*/
class SettingsChanges
{
public:
    /** What a settings file holds for one key: a value or none, and the write mark of the save
        that wrote it (empty when none did: a key never written, or a file of an older version).
        An entry without a value but with a mark says that a save removed the key. */
    struct Entry
    {
        juce::String value;
        juce::String mark;
        bool present = false;
    };

    /** The entries of a file, in the file's order, each key once. */
    using Entries = std::vector<std::pair<juce::String, Entry>>;

    SettingsChanges() = default;

    /** Records that the key was set to the value, now, when the file held seen for the key, as
        far as this process knows (see above); null when the process never read the file. */
    void set (const juce::String& key, const juce::String& value, const Entry* seen);

    /** Records that the key was removed, now, when the file held seen for the key, as far as this
        process knows (see above); null when the process never read the file. */
    void remove (const juce::String& key, const Entry* seen);

    /** Takes over every change of other that was made after this object's change of that key. */
    void include (const SettingsChanges& other);

    /** Drops every change that is one of written's (the same change, not merely the same value),
        as a later change of the key stays. */
    void forget (const SettingsChanges& written);

    bool isEmpty() const noexcept { return byKey.empty(); }

    /** Takes out, and returns, the changes whose key the file was written at since the change was
        made (see above), given what the file holds now. A change that saw nothing of the file
        gives way only to a mark of this process's for a later change. */
    SettingsChanges takeOutdated (const Entries& fileNow);

    /** Applies the changes to entries, each with its write mark: set keys take their new value in
        place, removed keys stay as entries without a value, and keys new to the entries follow at
        the end in the order their changes were made. */
    void applyTo (Entries& entries) const;

    /** The values of the entries that hold one, in their order. */
    static SettingsValues valuesOf (const Entries& entries);

private:
    struct Change
    {
        juce::String value;
        bool removed = false;
        juce::uint64 moment = 0;
        std::optional<Entry> seen;   // none: the process never read the file
    };

    void record (const juce::String& key, Change change);
    static bool stillHolds (const Change& change, const Entry& now);

    // No leak detector: the process keeps objects of this class in static storage on purpose
    // (PendingSettings), which may outlive a detector's count.
    std::unordered_map<juce::String, Change> byKey;
};
