#include "storage/SettingsChanges.h"

#include <algorithm>
#include <atomic>

namespace
{
    juce::uint64 nextMoment() noexcept
    {
        static std::atomic<juce::uint64> moments { 0 };
        return ++moments;
    }
}

void SettingsChanges::set (const juce::String& key, const juce::String& value)
{
    record (key, { value, false, nextMoment() });
}

void SettingsChanges::remove (const juce::String& key)
{
    record (key, { {}, true, nextMoment() });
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

void SettingsChanges::applyTo (SettingsValues& values) const
{
    if (byKey.empty())
        return;

    std::unordered_map<juce::String, size_t> positions;
    positions.reserve (values.size());

    for (size_t i = 0; i < values.size(); ++i)
        positions.emplace (values[i].first, i);

    // In the order they were made, so that new keys follow in that order.
    std::vector<const std::pair<const juce::String, Change>*> ordered;
    ordered.reserve (byKey.size());

    for (const auto& entry : byKey)
        ordered.push_back (&entry);

    std::sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b) { return a->second.moment < b->second.moment; });

    std::vector<bool> removed (values.size(), false);

    for (const auto* entry : ordered)
    {
        const auto& [key, change] = *entry;
        const auto position = positions.find (key);

        if (position == positions.end())
        {
            if (! change.removed)
                values.emplace_back (key, change.value);
        }
        else if (change.removed)
        {
            removed[position->second] = true;
        }
        else
        {
            values[position->second].second = change.value;
        }
    }

    size_t kept = 0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i < removed.size() && removed[i])
            continue;

        if (kept != i)
            values[kept] = std::move (values[i]);

        ++kept;
    }

    values.resize (kept);
}
