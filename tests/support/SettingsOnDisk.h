#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The value of a key as the settings file on disk holds it, read without SettingsFile (whose
    openings add the changes the process keeps): nothing when the key is absent. */
inline std::optional<juce::String> valueOnDisk (const juce::File& file, const juce::String& key)
{
    const auto xml = juce::parseXML (file);

    if (xml != nullptr)
        for (auto* entry : xml->getChildWithTagNameIterator ("VALUE"))
            if (entry->getStringAttribute ("name") == key)
                return entry->getStringAttribute ("val");

    return std::nullopt;
}
