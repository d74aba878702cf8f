#pragma once

#include "update/Release.h"

namespace LarkUpdate
{

// Texts longer than this many characters (code points, not bytes) are not parsed as a feed.
inline constexpr int maxFeedLength = 65536;

// Deepest bracket nesting a feed may have. JUCE's JSON reader recurses once per level on the
// calling thread's stack, so a deeper document is refused before it reaches the reader.
inline constexpr int maxFeedNesting = 6;

// Reads the release of one product (the feed's member named productKey) out of an update feed.
// Never fails: a text that is too long, nested too deeply, not JSON, without an object root or
// without the product gives the empty release, and so does one with a minus sign that leads no
// digit or with an empty member name, which JUCE's JSON reader mishandles. Applies neither the version nor the address
// rule; callers do (isValidRelease). A member that is not a JSON string is taken in its text
// form (juce::var::toString); a missing one reads as "". Characters that are not Unicode scalar
// values, in the body's bytes or spelled by JSON's escapes, become U+FFFD before the release holds
// them (XmlTextGuard::replaceInvalidCharacters).
// Keeps no state: any thread may call it.
Release parseFeed (const juce::String& body, const juce::String& productKey);

// The nesting scan of parseFeed on its own: true when the bracket depth never exceeds
// maxFeedNesting and no bracket is closed that was not opened. Brackets inside string literals do
// not count; string literals follow JUCE's JSON reader, which accepts both '...' and "...".
// A single pass that allocates nothing. Any thread may call it.
bool withinNestingLimit (const juce::String& text);

} // namespace LarkUpdate
