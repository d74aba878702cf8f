/*
 * Keeps one process-wide map from full path to entries behind a single lock, made on first use.
 * readAndRecord and recordWritten overwrite a path's entry, and get copies it out.
 */
#include "storage/LastReadSettings.h"

#include <map>

namespace
{
    // By full path. Any thread may open or save a settings file, so the record has its own lock.
    struct LastReads
    {
        juce::CriticalSection lock;
        std::map<juce::String, SettingsChanges::Entries> byPath;
    };

    LastReads& lastReads()
    {
        // A function-local static, so it is built thread-safely on first call.
        static LastReads record;
        return record;
    }
}

bool LastReadSettings::readAndRecord (const juce::File& file, Entries& entries, const std::function<bool (Entries&)>& read)
{
    auto& record = lastReads();
    const juce::ScopedLock lock (record.lock);

    // A failed read leaves the record untouched, so get still returns the last successful read or
    // save.
    if (! read (entries))
        return false;

    record.byPath[file.getFullPathName()] = entries;
    return true;
}

void LastReadSettings::recordWritten (const juce::File& file, const Entries& entries)
{
    auto& record = lastReads();
    const juce::ScopedLock lock (record.lock);
    record.byPath[file.getFullPathName()] = entries;
}

std::optional<LastReadSettings::Entries> LastReadSettings::get (const juce::File& file)
{
    auto& record = lastReads();
    const juce::ScopedLock lock (record.lock);
    const auto found = record.byPath.find (file.getFullPathName());

    if (found == record.byPath.end())
        return std::nullopt;

    return found->second;
}
