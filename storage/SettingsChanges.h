#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>
#include <utility>
#include <vector>

/** The values of a settings file as read from it or to be written to it: keys and their texts, in
    the order of the file, each key once. */
using SettingsValues = std::vector<std::pair<juce::String, juce::String>>;

/*  Changes made to the values of one settings file, key by key: a value set or a key removed, each
    stamped with the moment it was made (a count that grows with every change in the process). Of
    two changes of one key, the later wins whichever way they are combined, so that what the user
    chose last is what stays; a value set back to what the file holds stays a change too.

    The work of every operation grows with the number of changes and values it is given, never
    with their product. Any thread; an object is used on one thread at a time.
*/
class SettingsChanges
{
public:
    SettingsChanges() = default;

    /** Records that the key was set to the value, now. */
    void set (const juce::String& key, const juce::String& value);

    /** Records that the key was removed, now. */
    void remove (const juce::String& key);

    /** Takes over every change of other that was made after this object's change of that key. */
    void include (const SettingsChanges& other);

    /** Drops every change that is one of written's (the same change, not merely the same value),
        as a later change of the key stays. */
    void forget (const SettingsChanges& written);

    bool isEmpty() const noexcept { return byKey.empty(); }

    /** Applies the changes to values: removed keys go, set ones take their new text in place, and
        keys new to the values follow at the end in the order they were set. */
    void applyTo (SettingsValues& values) const;

private:
    struct Change
    {
        juce::String value;
        bool removed = false;
        juce::uint64 moment = 0;
    };

    void record (const juce::String& key, Change change);

    // No leak detector: the process keeps objects of this class in static storage on purpose
    // (PendingSettings), which may outlive a detector's count.
    std::unordered_map<juce::String, Change> byKey;
};
