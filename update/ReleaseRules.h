#pragma once

#include "update/Release.h"
#include "update/UpdateHosts.h"

namespace LarkUpdate
{

// Versions longer than this many characters are invalid, and only this many characters of a
// version take part in a comparison, so a hostile feed cannot make comparing expensive.
inline constexpr int maxVersionLength = 64;

// The version's numeric parts: the trimmed text split at every ".", empty parts included (an
// empty text gives none), each part read as C's atoi would read it (an empty part is 0), except
// that a part too large for an int reads as the largest int (the smallest, when negative).
// Any thread may call it.
juce::Array<int> parseVersion (const juce::String& version);

// Positive when a is the newer version, 0 when both are equal, negative when a is older.
// Missing parts count as 0, so 1.0 equals 1.0.0. The result is the difference of the first
// parts that differ, clamped to the int range. Any thread may call it.
int compareVersions (const juce::String& a, const juce::String& b);

// The download-address rule: an "https://" address whose every character a URL may carry
// unescaped and a shell leaves alone inside double quotes (letters, digits, "-._~%:/?#[]@!*+,="),
// without a user part, whose host (compared in lower case, optionally followed by a port of
// digits) is updateHostName, the web domain or a sub-domain of the web domain.
// updateHostName is a host name without port; tests point it at a local server.
// Any thread may call it.
bool isAllowedDownloadUrl (const juce::String& address, juce::StringRef updateHostName = updateHost);

// The version rule (only digits and dots, at least one dot, at most maxVersionLength
// characters) and the address rule together. Any thread may call it.
bool isValidRelease (const Release& release, juce::StringRef updateHostName = updateHost);

// True when the release is valid and its version is newer than runningVersion; an invalid
// release is never newer. Any thread may call it.
bool isNewerRelease (const Release& release,
                     const juce::String& runningVersion,
                     juce::StringRef updateHostName = updateHost);

} // namespace LarkUpdate
