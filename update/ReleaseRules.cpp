#include "update/ReleaseRules.h"

#include <limits>

namespace LarkUpdate
{
namespace
{
// Reads one version part the way C's atoi does (leading white space, an optional sign, then
// digits up to the first other character), except that it saturates at the int range, where
// atoi's behaviour is undefined.
class VersionPartReader
{
public:
    void add (juce::juce_wchar c) noexcept
    {
        if (stage == Stage::leading)
        {
            if (c == ' ' || (c >= '\t' && c <= '\r'))
                return;

            stage = Stage::digits;

            if (c == '+' || c == '-')
            {
                negative = c == '-';
                return;
            }
        }

        if (stage == Stage::digits)
        {
            if (c >= '0' && c <= '9')
                magnitude = juce::jmin (magnitude * 10 + (c - '0'), saturatedMagnitude);
            else
                stage = Stage::done;
        }
    }

    // Returns the part read so far and starts the next one.
    int take() noexcept
    {
        const auto value = negative ? juce::jmax (-magnitude, (juce::int64) std::numeric_limits<int>::min())
                                    : juce::jmin (magnitude, (juce::int64) std::numeric_limits<int>::max());
        *this = {};
        return (int) value;
    }

private:
    enum class Stage { leading, digits, done };

    // One past the largest int, enough to saturate both signs without overflowing the int64.
    static constexpr juce::int64 saturatedMagnitude = (juce::int64) std::numeric_limits<int>::max() + 1;

    Stage stage = Stage::leading;
    bool negative = false;
    juce::int64 magnitude = 0;
};

bool isUrlCharacterSafeInShell (juce::juce_wchar c) noexcept
{
    // RFC 3986's unreserved characters, "%" for escapes, and the reserved characters that mean
    // nothing to a shell inside double quotes. JUCE opens addresses on Linux through /bin/sh -c
    // with the address in double quotes, so "$", "`", quotes, ";", "&", "(", ")" and the like
    // must never reach it; a URL can carry them percent-encoded.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    for (auto* allowed = "-._~%:/?#[]@!*+,="; *allowed != 0; ++allowed)
        if (c == (juce::juce_wchar) *allowed)
            return true;

    return false;
}

bool followsVersionRule (const juce::String& version)
{
    return version.isNotEmpty()
        && version.length() <= maxVersionLength
        && version.containsOnly ("0123456789.")
        && version.containsChar ('.');
}
} // namespace

juce::Array<int> parseVersion (const juce::String& version)
{
    juce::Array<int> parts;
    const auto text = version.trim();

    if (text.isEmpty())
        return parts;

    VersionPartReader reader;
    auto p = text.getCharPointer();

    for (int i = 0; i < maxVersionLength && ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();

        if (c == '.')
            parts.add (reader.take());
        else
            reader.add (c);
    }

    parts.add (reader.take());
    return parts;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto pa = parseVersion (a);
    const auto pb = parseVersion (b);

    for (int i = 0; i < juce::jmax (pa.size(), pb.size()); ++i)
    {
        const juce::int64 x = i < pa.size() ? pa.getUnchecked (i) : 0;
        const juce::int64 y = i < pb.size() ? pb.getUnchecked (i) : 0;

        if (x != y)
            return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                       (juce::int64) std::numeric_limits<int>::max(),
                                       x - y);
    }

    return 0;
}

bool isAllowedDownloadUrl (const juce::String& address, juce::StringRef updateHostName)
{
    if (! address.startsWith ("https://"))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty();)
        if (! isUrlCharacterSafeInShell (p.getAndAdvance()))
            return false;

    const auto authority = address.substring (8)
                                  .upToFirstOccurrenceOf ("/", false, false)
                                  .upToFirstOccurrenceOf ("?", false, false)
                                  .upToFirstOccurrenceOf ("#", false, false);

    if (authority.containsChar ('@'))
        return false;

    // The host ends at the first colon, as JUCE's URL and browsers read it; everything after it
    // is the port, so a second colon fails the digits-only test.
    auto host = authority;
    const auto colon = authority.indexOfChar (':');

    if (colon >= 0)
    {
        const auto port = authority.substring (colon + 1);

        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;

        host = authority.substring (0, colon);
    }

    host = host.toLowerCase();
    const juce::String domain (webDomain);

    return host.isNotEmpty() && (host == juce::String (updateHostName).toLowerCase()
                                  || host == domain
                                  || host.endsWith ("." + domain));
}

bool isValidRelease (const Release& release, juce::StringRef updateHostName)
{
    return followsVersionRule (release.version) && isAllowedDownloadUrl (release.url, updateHostName);
}

bool isNewerRelease (const Release& release, const juce::String& runningVersion, juce::StringRef updateHostName)
{
    return isValidRelease (release, updateHostName) && compareVersions (release.version, runningVersion) > 0;
}

} // namespace LarkUpdate
