#pragma once

#include <juce_core/juce_core.h>

namespace LarkUpdate
{

// Release notes are cut to this many characters, white space trimmed before and after the cut.
inline constexpr int maxNotesLength = 400;

// One release as read from the update feed. Plain data: any thread may hold a copy. A
// default-made release (three empty texts) is what every failed read yields; it never passes
// isValidRelease, so it is never announced.
struct Release
{
    juce::String version;   // trimmed; usable only when isValidRelease holds
    juce::String url;       // trimmed; opened only when isAllowedDownloadUrl holds
    juce::String notes;     // cut to maxNotesLength characters, trimmed before and after the cut
};

} // namespace LarkUpdate
