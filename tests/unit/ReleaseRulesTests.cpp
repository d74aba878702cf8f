/*
 * Checks the update rules through tables of cases. parseVersion splits text into integer parts,
 * and compareVersions orders two version texts. isValidRelease and isNewerRelease judge a release
 * record, and isAllowedDownloadUrl judges a download address against the default update host or a
 * host passed in. Each row prints its input on failure.
 */
#include "update/ReleaseRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr auto intMax = std::numeric_limits<int>::max();
constexpr auto intMin = std::numeric_limits<int>::min();

// A well-formed release address on the default update host, used as the valid address in the
// release tables.
const juce::String downloadUrl ("https://updates.larkhollow.com/tessaline/1.0.2");

int sign (int x)
{
    // Reduces a comparison result to -1, 0 or 1, because only the sign of compareVersions is
    // checked: for 42 it gives 1 - 0 = 1.
    return (x > 0) - (x < 0);
}
} // namespace

// Empty parts read as 0 ("1..2" gives 1, 0, 2), surrounding whitespace is trimmed, and empty text
// gives no parts. Values past the int range clamp to its limits.
TEST (Versions, SplitIntoNumericParts)
{
    const struct
    {
        juce::String text;
        std::vector<int> parts;
    } cases[] {
        { "1.0.2", { 1, 0, 2 } },
        { "  1.0.2 \n", { 1, 0, 2 } },
        { "1..2", { 1, 0, 2 } },
        { "1.", { 1, 0 } },
        { ".5", { 0, 5 } },
        { "", {} },
        { "01.2", { 1, 2 } },
        { "1.2a.+3. -4", { 1, 2, 3, -4 } },                 // read as atoi reads them
        { "1.99999999999999999999", { 1, intMax } },         // too large for an int
        { "2147483647.2147483648.-2147483649", { intMax, intMax, intMin } },
        // Only the first 64 characters count: 32 times "1." and the empty part after the last dot.
        { juce::String::repeatedString ("1.", 100), [] { std::vector<int> v (32, 1); v.push_back (0); return v; }() },
    };

    for (const auto& c : cases)
    {
        const auto parts = LarkUpdate::parseVersion (c.text);
        EXPECT_EQ (std::vector<int> (parts.begin(), parts.end()), c.parts) << c.text;
    }
}

// Missing parts count as 0, so trailing zeros change nothing. Parts compare as numbers ("1.0.10"
// is above "1.0.9"), and a clamped part equals intMax exactly.
TEST (Versions, CompareNumerically)
{
    const struct
    {
        const char* a;
        const char* b;
        int expectedSign;
    } cases[] {
        { "1.0.2", "1.0.1", 1 },
        { "1.0.1", "1.1", -1 },
        { "1.0.1.0", "1.0.1", 0 },
        { "1.0", "1.0.0", 0 },
        { "1.0.10", "1.0.9", 1 },
        { "01.2", "1.2", 0 },
        { "1.", "1.0", 0 },
        { "", "0.0", 0 },
        { "1.99999999999999999999", "1.2147483647", 0 },
        { "1.99999999999999999999", "1.2147483646", 1 },
        { "1.-99999999999", "1.99999999999", -1 },   // the difference does not fit an int
        { "1.99999999999", "1.-99999999999", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sign (LarkUpdate::compareVersions (c.a, c.b)), c.expectedSign) << c.a << " vs " << c.b;
}

TEST (Versions, ValidityAndNewerThanTheRunningVersion)
{
    const auto longest = juce::String::repeatedString ("1.", 32);  // 64 characters
    // One character past the longest valid length. Read as numbers it would be newer than 1.0.1,
    // yet its row expects false, so an invalid release never counts as newer.
    const auto tooLong = longest + "1";

    // Versions with a single part, a letter, a dash or an inner space are invalid, and a release
    // is invalid whenever its address is not allowed.
    const struct
    {
        juce::String version;
        juce::String url;
        bool valid;
        bool newerThan101;
    } cases[] {
        { "1.0.2", downloadUrl, true, true },
        { "1.0.1.0", downloadUrl, true, false },
        { "1.0.0", downloadUrl, true, false },
        { "1..2", downloadUrl, true, true },
        { "1.", downloadUrl, true, false },
        { ".2", downloadUrl, true, false },
        { longest, downloadUrl, true, true },
        { tooLong, downloadUrl, false, false },
        { "2", downloadUrl, false, false },
        { "", downloadUrl, false, false },
        { "1.0.2-beta", downloadUrl, false, false },
        { "v1.0.2", downloadUrl, false, false },
        { "1.0 .2", downloadUrl, false, false },
        { "1.0.2", "https://example.com/tessaline", false, false },
        { "1.0.2", "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.version + " " + c.url).toStdString());
        const LarkUpdate::Release release { c.version, c.url, "notes" };
        EXPECT_EQ (LarkUpdate::isValidRelease (release), c.valid);
        EXPECT_EQ (LarkUpdate::isNewerRelease (release, "1.0.1"), c.newerThan101);
    }
}

// Allowed: lower-case https, the default host or any subdomain of it in any letter case, an
// optional numeric port, and paths of percent escapes and the listed punctuation. Refused: other
// schemes, look-alike hosts, user parts, empty or non-numeric ports, a second colon, the host
// appearing only in the path, query or fragment, whitespace, backslashes, non-ASCII text and '&'.
TEST (DownloadAddresses, OnlySafeAddressesOnTheMakersHostsPass)
{
    struct Case
    {
        juce::String address;
        bool allowed;
    };

    std::vector<Case> cases {
        { downloadUrl, true },
        { "https://updates.larkhollow.com", true },
        { "https://UPDATES.LarkHollow.COM/x", true },
        { "https://larkhollow.com/download?v=1.0.2#mac", true },
        { "https://www.larkhollow.com/x", true },
        { "https://cdn.eu.larkhollow.com/x", true },
        { "https://updates.larkhollow.com:8443/x", true },
        { "https://larkhollow.com:443", true },
        { "https://larkhollow.com/Tessaline%201.0.2%24%28x%29.zip", true },  // escaped space, "$", "(", ")"
        { "https://larkhollow.com/a!*+,=:@[b]~_-.c", true },

        { "", false },
        { "https:///x", false },
        { "https://:443/x", false },
        { "http://updates.larkhollow.com/x", false },
        { "HTTPS://updates.larkhollow.com/x", false },
        { "https://evillarkhollow.com/x", false },
        { "https://larkhollow.com.evil.com/x", false },
        { "https://user@updates.larkhollow.com/x", false },
        { "https://updates.larkhollow.com@evil.com/x", false },
        { "https://updates.larkhollow.com:/x", false },
        { "https://updates.larkhollow.com:84a3/x", false },
        // The host ends at the first colon: JUCE's URL would open evil.example here.
        { "https://evil.example:1.larkhollow.com:443/dl", false },
        { "https://evil.example:1.larkhollow.com/dl", false },
        { "https://updates.larkhollow.com:443:443/x", false },
        { "https://evil.com/updates.larkhollow.com", false },
        { "https://evil.com?u=updates.larkhollow.com", false },
        { "https://evil.com#updates.larkhollow.com", false },
        { "https://updates.larkhollow.com/a b", false },
        { "https://updates.larkhollow.com/a\\b", false },
        { "https://updates.larkhollow.com\\@evil.com/", false },
        { "https://updates.larkhollow.com/a\tb", false },
        { "https://updates.larkhollow.com/a\rb", false },
        { "https://updates.larkhollow.com/a\nb", false },
        { juce::String::fromUTF8 ("https://larkhollow.com/caf\xc3\xa9"), false },
        { "https://updates.larkhollow.com/dl/$(touch${IFS}/tmp/x)", false },
        { "https://larkhollow.com/download?v=1&os=linux", false },
    };

    // Adds one refused row for each character of the literal, placing it inside the path; the loop
    // stops at the literal's terminating zero.
    for (const auto* shell = "\"$`';|&<>(){}"; *shell != 0; ++shell)
        cases.push_back ({ "https://updates.larkhollow.com/dl/a" + juce::String::charToString (*shell) + "b", false });

    for (const auto& c : cases)
        EXPECT_EQ (LarkUpdate::isAllowedDownloadUrl (c.address), c.allowed) << c.address;
}

// When a replacement host is passed, that exact host is allowed with a port but no subdomain of it
// is, and subdomains of the default host stay allowed.
TEST (DownloadAddresses, UpdateHostCanBeReplacedButHasNoSubDomains)
{
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] {
        { "https://127.0.0.1:8443/feed", true },
        { "https://sub.127.0.0.1/feed", false },
        { "https://www.larkhollow.com/x", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LarkUpdate::isAllowedDownloadUrl (c.address, "127.0.0.1"), c.allowed) << c.address;

    // isValidRelease checks its address against the same host argument, so the IP address is valid
    // only when it is passed as the host.
    EXPECT_TRUE (LarkUpdate::isValidRelease ({ "1.0.2", "https://127.0.0.1/x", "" }, "127.0.0.1"));
    EXPECT_FALSE (LarkUpdate::isValidRelease ({ "1.0.2", "https://127.0.0.1/x", "" }));
}
