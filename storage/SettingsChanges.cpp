#include "storage/SettingsChanges.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#if JUCE_WINDOWS
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace
{
    constexpr int hexDigitsOf64Bits = 16;
    const char* const hexDigits = "0123456789abcdef";

    juce::uint64 nextMoment() noexcept
    {
        static std::atomic<juce::uint64> moments { 0 };
        return ++moments;
    }

    juce::int64 currentProcessId() noexcept
    {
       #if JUCE_WINDOWS
        return static_cast<juce::int64> (::_getpid());
       #else
        return static_cast<juce::int64> (::getpid());
       #endif
    }

    // One step of SplitMix64: spreads the bits of what the fallback below mixes.
    juce::uint64 mixBits (juce::uint64 x) noexcept
    {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }

    juce::uint64 randomBits (juce::int64 processId)
    {
        try
        {
            std::random_device source;
            return (static_cast<juce::uint64> (source()) << 32) ^ static_cast<juce::uint64> (source());
        }
        catch (...)
        {
            // No source of the system's: what differs between two processes started at once (the
            // process id, where this process's memory lies) and a steady clock's count, which
            // orders nothing here.
            const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
            const int local = 0;
            return mixBits (mixBits (static_cast<juce::uint64> (processId) ^ static_cast<juce::uint64> (ticks))
                            ^ static_cast<juce::uint64> (reinterpret_cast<juce::pointer_sized_uint> (&local)));
        }
    }

    // What begins every write mark of this process: 64 random bits and the process id, in hex.
    // Made anew in a child that a fork made, which would otherwise share its parent's marks. Kept
    // in plain numbers, which no destructor at the process's exit takes away from a late save.
    juce::String processToken()
    {
        static std::mutex guard;
        static juce::uint64 bits = 0;
        static juce::int64 owner = -1;

        juce::uint64 tokenBits = 0;
        const auto processId = currentProcessId();
        {
            const std::lock_guard<std::mutex> lock (guard);

            if (owner != processId)
            {
                bits = randomBits (processId);
                owner = processId;
            }

            tokenBits = bits;
        }

        return juce::String::toHexString (static_cast<juce::int64> (tokenBits)).paddedLeft ('0', hexDigitsOf64Bits)
             + "-" + juce::String::toHexString (processId);
    }

    // The mark of the write of a change of this process, made at the given moment: unique, as
    // every change is written at most once.
    juce::String markOf (juce::uint64 moment)
    {
        return processToken() + "." + juce::String::toHexString (static_cast<juce::int64> (moment));
    }

    // The moment of the change that this process wrote with the mark; none for another
    // process's mark.
    std::optional<juce::uint64> ownMoment (const juce::String& mark)
    {
        const auto prefix = processToken() + ".";

        if (! mark.startsWith (prefix))
            return std::nullopt;

        const auto digits = mark.substring (prefix.length());

        if (digits.isEmpty() || digits.length() > hexDigitsOf64Bits || ! digits.containsOnly (hexDigits))
            return std::nullopt;

        return static_cast<juce::uint64> (digits.getHexValue64());
    }
}

void SettingsChanges::set (const juce::String& key, const juce::String& value, const Entry* seen)
{
    record (key, { value, false, nextMoment(), seen != nullptr ? std::optional<Entry> (*seen) : std::nullopt });
}

void SettingsChanges::remove (const juce::String& key, const Entry* seen)
{
    record (key, { {}, true, nextMoment(), seen != nullptr ? std::optional<Entry> (*seen) : std::nullopt });
}

void SettingsChanges::record (const juce::String& key, Change change)
{
    auto& slot = byKey[key];

    if (change.moment > slot.moment)
        slot = std::move (change);
}

void SettingsChanges::include (const SettingsChanges& other)
{
    for (const auto& [key, change] : other.byKey)
        record (key, change);
}

void SettingsChanges::forget (const SettingsChanges& written)
{
    for (const auto& [key, change] : written.byKey)
    {
        const auto ours = byKey.find (key);

        if (ours != byKey.end() && ours->second.moment == change.moment)
            byKey.erase (ours);
    }
}

bool SettingsChanges::stillHolds (const Change& change, const Entry& now)
{
    if (now.mark.isNotEmpty())
    {
        // A mark is never written twice: the same one means the same write.
        if (change.seen.has_value() && change.seen->mark == now.mark)
            return true;

        // Of two changes of this process, the later wins. Another process's mark is a write the
        // change did not see, so a later one, unless the change saw nothing of the file: then
        // nothing tells which came first, and the change is the only choice known.
        if (const auto writtenAt = ownMoment (now.mark))
            return *writtenAt < change.moment;

        return ! change.seen.has_value();
    }

    // A writer that sets no marks drops those of every key, so only the entry itself can tell
    // whether the key was written since: set back to what the change saw, it cannot.
    if (! change.seen.has_value())
        return true;

    return change.seen->present == now.present && (! now.present || change.seen->value == now.value);
}

SettingsChanges SettingsChanges::takeOutdated (const Entries& fileNow)
{
    SettingsChanges outdated;

    if (byKey.empty())
        return outdated;

    std::unordered_map<juce::String, const Entry*> entries;
    entries.reserve (fileNow.size());

    for (const auto& [key, entry] : fileNow)
        entries[key] = &entry;

    const Entry absent;

    for (auto change = byKey.begin(); change != byKey.end();)
    {
        const auto found = entries.find (change->first);

        if (stillHolds (change->second, found != entries.end() ? *found->second : absent))
        {
            ++change;
            continue;
        }

        outdated.byKey.emplace (change->first, std::move (change->second));
        change = byKey.erase (change);
    }

    return outdated;
}

void SettingsChanges::applyTo (Entries& entries) const
{
    if (byKey.empty())
        return;

    std::unordered_map<juce::String, size_t> positions;
    positions.reserve (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        positions.emplace (entries[i].first, i);

    // In the order they were made, so that new keys follow in that order.
    std::vector<const std::pair<const juce::String, Change>*> ordered;
    ordered.reserve (byKey.size());

    for (const auto& entry : byKey)
        ordered.push_back (&entry);

    std::sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->second.moment < b->second.moment; });

    for (const auto* change : ordered)
    {
        const auto& [key, what] = *change;
        Entry written { what.removed ? juce::String() : what.value, markOf (what.moment), ! what.removed };
        const auto position = positions.find (key);

        if (position == positions.end())
            entries.emplace_back (key, std::move (written));
        else
            entries[position->second].second = std::move (written);
    }
}

SettingsValues SettingsChanges::valuesOf (const Entries& entries)
{
    SettingsValues values;
    values.reserve (entries.size());

    for (const auto& [key, entry] : entries)
        if (entry.present)
            values.emplace_back (key, entry.value);

    return values;
}
