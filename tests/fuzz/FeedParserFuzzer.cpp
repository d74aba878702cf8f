// The update feed's reader and the release rules on any body a feed server (or whoever answers in
// its place) may send. The body is decoded as the update check decodes it; reading it returns
// (libFuzzer's time-out bounds it), and the release read from it keeps the reader's promises: its
// texts trimmed, its notes cut, nothing read from a feed too long or nested too deep. A release
// that passes the rules has a plain version and an https address that a shell takes as it is,
// and comparing versions is consistent.

#include "storage/XmlTextGuard.h"
#include "tests/fuzz/FuzzEnvironment.h"

#include "update/ReleaseRules.h"
#include "update/UpdateFeed.h"

#include <limits>

namespace
{
const juce::String productKey ("tessaline");
const juce::String runningVersion ("1.0.1");

int sign (int value) noexcept
{
    return (value > 0) - (value < 0);
}

void requireTrimmed (const juce::String& text, const char* member)
{
    if (text != text.trim())
        FuzzEnvironment::fail (juce::String ("the release's ") + member + " is not trimmed: \"" + text.substring (0, 200) + "\"");
}

// Characters that mean something to a shell inside double quotes, white space and controls:
// an address handed to the system's opener must hold none of them.
bool isSafeInShell (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c <= ' ' || c >= 0x7f || c == '"' || c == '$' || c == '`' || c == '\\' || c == '\'' || c == ';' || c == '&'
            || c == '|' || c == '<' || c == '>' || c == '(' || c == ')')
            return false;
    }

    return true;
}

void requireConsistentComparison (const juce::String& a, const juce::String& b)
{
    if (LarkUpdate::compareVersions (a, a) != 0)
        FuzzEnvironment::fail ("a version compares unequal to itself: \"" + a.substring (0, 200) + "\"");

    if (sign (LarkUpdate::compareVersions (a, b)) != -sign (LarkUpdate::compareVersions (b, a)))
        FuzzEnvironment::fail ("comparing \"" + a.substring (0, 200) + "\" and \"" + b.substring (0, 200) + "\" depends on the order");

    // Only maxVersionLength characters take part, the dots between them included.
    if (LarkUpdate::parseVersion (a).size() > LarkUpdate::maxVersionLength + 1)
        FuzzEnvironment::fail ("a version reads as too many parts: \"" + a.substring (0, 200) + "\"");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return -1;

    // As the update check turns the bytes it received into text: collected in a memory stream,
    // whose block ends in a zero byte when it has room. JUCE's createStringFromData reads one byte
    // past a body that is only a UTF-8 byte-order mark; the stream's zero byte is what it reads.
    juce::MemoryOutputStream bytes;
    bytes.write (data, size);
    const auto body = juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getDataSize()));
    const auto release = LarkUpdate::parseFeed (body, productKey);

    requireTrimmed (release.version, "version");
    requireTrimmed (release.url, "address");
    requireTrimmed (release.notes, "notes");

    if (release.notes.length() > LarkUpdate::maxNotesLength)
        FuzzEnvironment::fail ("the release notes are " + juce::String (release.notes.length()) + " characters long");

    const auto readSomething = release.version.isNotEmpty() || release.url.isNotEmpty() || release.notes.isNotEmpty();

    // The reader judges the text it reads: the body with what is not a character replaced.
    const auto text = XmlTextGuard::replaceInvalidCharacters (body);

    if (readSomething && (body.length() > LarkUpdate::maxFeedLength || text.length() > LarkUpdate::maxFeedLength
                          || ! LarkUpdate::withinNestingLimit (text)))
        FuzzEnvironment::fail ("a release was read from a feed that is too long or nested too deeply");

    if (LarkUpdate::isValidRelease (release))
    {
        if (release.version.length() > LarkUpdate::maxVersionLength || ! release.version.containsOnly ("0123456789.")
            || ! release.version.containsChar ('.'))
            FuzzEnvironment::fail ("a release with the version \"" + release.version.substring (0, 200) + "\" passes the rules");

        if (! release.url.startsWith ("https://") || ! isSafeInShell (release.url))
            FuzzEnvironment::fail ("a release with the address \"" + release.url.substring (0, 200) + "\" passes the rules");
    }

    if (LarkUpdate::isNewerRelease (release, runningVersion)
        && (! LarkUpdate::isValidRelease (release) || LarkUpdate::compareVersions (release.version, runningVersion) <= 0))
        FuzzEnvironment::fail ("a release is announced as newer that is not: \"" + release.version.substring (0, 200) + "\"");

    requireConsistentComparison (release.version, runningVersion);
    requireConsistentComparison (release.version, release.notes);
    requireConsistentComparison (body, release.url);
    return 0;
}
