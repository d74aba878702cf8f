/*
 * Tests how LarkUpdate::parseFeed picks one product's release out of a JSON feed, how
 * withinNestingLimit scans bracket depth, and how feeds with invalid characters pass through a
 * checker into the stored settings. feedCases pairs feed bodies with the Release expected from
 * them. The bodies come from helpers that wrap members into a two-product feed, pad a feed to an
 * exact length, nest arrays, or splice raw bytes and UTF-16 units in before decoding them as a
 * received body would be. A seeded Mutator drives many random and mutated feeds and addresses
 * through parseFeed and isAllowedDownloadUrl. The last test serves invalid-character feeds from a
 * loopback server and checks the announcement, the notes and that the settings file stays
 * readable.
 */
#include "storage/XmlTextGuard.h"
#include "support/UpdateTestSupport.h"
#include "update/ReleaseRules.h"
#include "update/UpdateFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using LarkUpdate::Release;

// Matches the second entry name that feedWithEntry writes, so parseFeed reads that entry; the
// "other" entry written before it must be skipped by name.
const juce::String productKey ("tessaline");
const juce::String downloadUrl ("https://updates.larkhollow.com/tessaline/1.0.2");

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}

// A feed whose entry for the product holds the given members (JSON text without braces).
juce::String feedWithEntry (const juce::String& members)
{
    // The members are inserted verbatim, so a caller can build a deliberately broken entry; the
    // other product comes first so that a reader taking the first entry would fail the tests.
    return "{\"other\":{\"version\":\"9.9\",\"url\":\"https://larkhollow.com/other\"},"
           "\"tessaline\":{" + members + "}}";
}

// Produces exactly the fields of good below once parsed.
const juce::String validMembers ("\"version\":\"1.0.2\",\"url\":\"" + downloadUrl + "\",\"notes\":\"Faster meters.\"");

// The valid entry plus one more member; the release stays readable when the feed is accepted.
juce::String feedWithExtra (const juce::String& extraMembers)
{
    // Expecting good back shows an extra member was ignored, while expecting empty shows it made
    // the whole feed rejected, as the depth and number-overflow cases do.
    return feedWithEntry (validMembers + "," + extraMembers);
}

juce::String nestedArrays (int levels)
{
    // Opens and closes the given number of arrays around a 1, so nestedArrays (2) is "[[1]]".
    // Inside a product entry, the root object and the entry add two levels, so nestedArrays (4)
    // makes the "depth 6" case.
    return repeated ("[", levels) + "1" + repeated ("]", levels);
}

// A feed of exactly the given number of characters, padded in its notes with padding.
juce::String feedOfLength (int characters, const juce::String& padding)
{
    // The frame is the same feed with empty notes; its length tells how much padding reaches the
    // target. For 65,536 with "x", the notes get 65,536 minus the frame length, so the whole text
    // is exactly that long. With a one-character padding, each repeat adds one character whatever
    // its UTF-8 size.
    const auto frame = feedWithEntry ("\"version\":\"1.0.2\",\"url\":\"" + downloadUrl + "\",\"notes\":\"\"");
    return feedWithEntry ("\"version\":\"1.0.2\",\"url\":\"" + downloadUrl + "\",\"notes\":\""
                          + repeated (padding, characters - frame.length()) + "\"");
}

// The text with each '@' replaced by the given bytes.
std::string withBytes (const juce::String& text, const std::string& bytes)
{
    // Built as a std::string so that the inserted bytes need not form valid UTF-8, which a
    // juce::String could not keep.
    std::string result;

    // Only the ASCII '@' is matched; every other byte of the UTF-8 text is copied as it is.
    for (const auto c : text.toStdString())
        result += c == '@' ? bytes : std::string (1, c);

    return result;
}

// The ASCII text in UTF-16 (little-endian, with its byte-order mark), each '@' an unpaired
// surrogate.
std::string utf16WithLoneSurrogates (const juce::String& text)
{
    // Each input byte becomes one 16-bit unit, low byte first, so only ASCII text is encoded
    // correctly. The two bytes written for '@' form a unit in the surrogate range that has no
    // partner after it.
    std::string result ("\xff\xfe");

    for (const auto c : text.toStdString())
    {
        result += c == '@' ? '\x00' : c;
        result += c == '@' ? '\xd8' : '\x00';
    }

    return result;
}

// A body as the feed request makes it of the bytes it received.
juce::String bodyOf (const std::string& bytes)
{
    // Decodes the bytes the way a received body is turned into text, so the invalid sequences
    // reach parseFeed as that decoding leaves them rather than as the test wrote them.
    return juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
}

// The release every accepted variant of validMembers must produce.
const Release good { "1.0.2", downloadUrl, "Faster meters." };
// A default Release: each rejected feed yields this, so rejection shows as empty version, url and
// notes.
const Release empty {};

struct FeedCase
{
    // Label for SCOPED_TRACE, so a failing case names itself.
    const char* what;
    juce::String body;
    Release expected;
};

std::vector<FeedCase> feedCases()
{
    // Used as padding in the character-count case: 30,000 characters of text take far more than
    // 65,536 bytes, yet the feed is still accepted.
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac"); // three bytes in UTF-8
    // 500 characters, longer than the 400-character notes cut, so the cut is visible.
    const auto fiveHundred = repeated ("abcde", 100);
    const auto fffd = juce::String::charToString (0xfffd);
    const auto notesAt = feedWithEntry ("\"version\":\"1.0.2\",\"url\":\"" + downloadUrl + "\",\"notes\":\"a@b\"");

    // Worked cases: three leading spaces are trimmed before the 400-character cut, so the notes
    // are the first 400 of fiveHundred. In the retrim case the cut keeps 398 x's, a space and a
    // newline, and a second trim leaves the 398 x's. Non-string members come back as their text
    // form, so true reads as "1". Rejected cases include a root array, cut-off text and an entry
    // that is a string; the number cases stay within eighteen digits or sit inside strings when
    // expected to pass.
    std::vector<FeedCase> cases {
        { "valid feed, other products ignored", feedWithEntry (validMembers), good },
        { "unknown members ignored", feedWithExtra ("\"size\":[1,{\"a\":2}],\"beta\":false"), good },
        { "texts trimmed",
          feedWithEntry ("\"version\":\" 1.0.2\\n\",\"url\":\"\\t" + downloadUrl + " \",\"notes\":\"  Faster meters. \""),
          good },
        { "non-string members read in text form",
          feedWithEntry ("\"version\":1.5,\"url\":true,\"notes\":42"), { "1.5", "1", "42" } },
        { "missing members read as empty", feedWithEntry ("\"version\":\"1.0.2\""), { "1.0.2", "", "" } },
        { "notes cut to 400 characters after trimming",
          feedWithEntry ("\"version\":\"1.0.2\",\"notes\":\"   " + fiveHundred + "\""),
          { "1.0.2", "", fiveHundred.substring (0, 400) } },
        { "notes trimmed again where the cut falls after white space",
          feedWithEntry ("\"version\":\"1.0.2\",\"notes\":\"" + repeated ("x", 398) + " \\n " + fiveHundred + "\""),
          { "1.0.2", "", repeated ("x", 398) } },

        { "exactly 65,536 characters", feedOfLength (65536, "x"), { "1.0.2", downloadUrl, repeated ("x", 400) } },
        { "65,537 characters", feedOfLength (65537, "x"), empty },
        { "characters counted, not bytes", feedOfLength (30000, euro), { "1.0.2", downloadUrl, repeated (euro, 400) } },

        { "depth 6", feedWithExtra ("\"x\":" + nestedArrays (4)), good },
        { "depth 7", feedWithExtra ("\"x\":" + nestedArrays (5)), empty },
        { "brackets inside a string",
          feedWithEntry ("\"version\":\"1.0.2\",\"notes\":\"[[[[[[[[ {{{{{{{{ \\\"[[[[[[[[\\\" ]]\""),
          { "1.0.2", "", "[[[[[[[[ {{{{{{{{ \"[[[[[[[[\" ]]" } },
        { "single-quoted strings hide brackets and double quotes",
          feedWithEntry ("\"version\":\"1.0.2\",\"notes\":'say \"[[[[[[[[\" don\\'t {{{{{{{{'"),
          { "1.0.2", "", "say \"[[[[[[[[\" don't {{{{{{{{" } },
        { "negative numbers and exponents", feedWithExtra ("\"n\":[-12,- 3,1e-5,-0.5]"), good },
        { "empty strings as values", feedWithExtra ("\"e\":[\"\",''],\"f\":\"\""), good },

        { "root array", "[" + feedWithEntry (validMembers) + "]", empty },
        { "root number", "42", empty },
        { "not JSON", "version=1.0.2", empty },
        { "cut-off JSON", feedWithEntry (validMembers).dropLastCharacters (1), empty },
        { "empty text", "", empty },
        { "product missing", "{\"other\":{\"version\":\"9.9\"}}", empty },
        { "product entry not an object", "{\"tessaline\":\"1.0.2\"}", empty },

        // JUCE's reader asserts on these, and reads past the text's end for a trailing minus.
        { "minus sign before a letter", feedWithExtra ("\"n\":-x"), empty },
        { "minus sign at the end", feedWithExtra ("\"n\":- ").dropLastCharacters (2), empty },
        { "empty member name", "{\"\":1," + feedWithEntry (validMembers).substring (1), empty },

        // The reader's integer and exponent accumulators overflow on these (undefined behaviour).
        { "huge exponent", feedWithExtra ("\"n\":1e9999999999"), empty },
        { "huge negative exponent", feedWithExtra ("\"n\":-2.5E-99999999999"), empty },
        { "twenty-digit integer", feedWithExtra ("\"n\":99999999999999999999"), empty },
        { "twenty-digit integer with a fraction", feedWithExtra ("\"n\":[-99999999999999999999.5]"), empty },
        { "eighteen digits, long fraction, padded exponent",
          feedWithExtra ("\"n\":[999999999999999999,0.12345678901234567890123,1e+0000000000308]"), good },
        { "huge numbers inside strings", feedWithExtra ("\"s\":\"1e9999999999 99999999999999999999\""), good },

        // Characters that are not Unicode scalar values become U+FFFD, so that no release holds
        // text our settings could not write and read back; a pair of surrogates is its character.
        { "surrogate as UTF-8 bytes", bodyOf (withBytes (notesAt, "\xed\xa0\x80")), { "1.0.2", downloadUrl, "a" + fffd + "b" } },
        { "overlong form", bodyOf (withBytes (notesAt, "\xc0\xbc")), { "1.0.2", downloadUrl, "a" + fffd + fffd + "b" } },
        { "unpaired surrogate in a UTF-16 body", bodyOf (utf16WithLoneSurrogates (notesAt)), { "1.0.2", downloadUrl, "a" + fffd + "b" } },
        { "escaped lone surrogate", notesAt.replace ("@", "\\ud800"), { "1.0.2", downloadUrl, "a" + fffd + "b" } },
        { "escaped surrogate pair", notesAt.replace ("@", "\\ud83d\\ude00"),
          { "1.0.2", downloadUrl, "a" + juce::String::charToString (0x1f600) + "b" } },
    };

    // Runs each trick at a modest depth and at a very deep one. Every case hides brackets or
    // closers from a scan that knows only double-quoted strings or just counts, and expects empty,
    // so the depth limit must still catch the deep member.
    for (const auto depth : { 100, 20000 })
    {
        const auto deep = "\"pad\":" + nestedArrays (depth);
        const auto label = juce::String (depth);

        // A double quote in a single-quoted string, which a scan knowing only "..." takes for
        // an opened string that hides everything after it.
        cases.push_back ({ "single-quoted double quote before deep nesting",
                           feedWithExtra ("\"q\":'\"'," + deep), empty });
        // Closers that the reader never sees, cancelling as many openers in a naive count.
        cases.push_back ({ "closers in a string before deep nesting",
                           feedWithExtra ("\"q\":'" + repeated ("]", depth) + "'," + deep), empty });
        // Closers at depth 0 after the document, which the reader ignores.
        cases.push_back ({ "closers after the document, then openers",
                           feedWithEntry (validMembers) + repeated ("]", depth) + repeated ("[", depth), empty });
    }

    return cases;
}

// Compares field by field, so a failure reports which of version, url or notes differs.
void expectRelease (const Release& actual, const Release& expected)
{
    EXPECT_EQ (actual.version, expected.version);
    EXPECT_EQ (actual.url, expected.url);
    EXPECT_EQ (actual.notes, expected.notes);
}
} // namespace

TEST (UpdateFeed, ReadsTheProductsRelease)
{
    // feedCases rebuilds the whole table on every call; it is called once here.
    for (const auto& c : feedCases())
    {
        SCOPED_TRACE (c.what);
        expectRelease (LarkUpdate::parseFeed (c.body, productKey), c.expected);
    }
}

TEST (UpdateFeed, EmptyProductKeyReadsNothing)
{
    // An entry named "" must not be read when the product key is empty.
    expectRelease (LarkUpdate::parseFeed ("{\"\":{\"version\":\"1.0.2\"}}", {}), empty);
}

TEST (UpdateFeed, NestingScanFollowsTheReadersStrings)
{
    // within is what withinNestingLimit must return: true for the empty text and up to six levels,
    // false at seven.
    const struct
    {
        juce::String text;
        bool within;
    } cases[] {
        { "", true },
        { "{\"a\":" + nestedArrays (5) + "}", true },
        { "{\"a\":" + nestedArrays (6) + "}", false },
        { "[\"\\\"[[[[[[[[\"]", true },       // escaped double quote
        { "['\\'[[[[[[[[']", true },           // escaped single quote
        { "[\"'[[[[[[[[\"]", true },           // single quote inside a double-quoted string
        { "['\"'," + nestedArrays (6) + "]", false },
        { "[\"\\\\\"," + nestedArrays (6) + "]", false }, // escaped backslash ends no string
        { "]", false },
        { "{}]", false },
        { "]]]][[[[1]]]]", false },
    };

    // Only the first 60 characters go into the failure message, which keeps deep inputs readable.
    for (const auto& c : cases)
        EXPECT_EQ (LarkUpdate::withinNestingLimit (c.text), c.within) << c.text.substring (0, 60);
}

//==============================================================================
namespace
{
using Text = std::basic_string<juce::juce_wchar>;

// Splits the text into code points, so mutations insert, erase and cut whole characters and never
// split a multi-byte UTF-8 sequence.
Text toText (const juce::String& s)
{
    Text t;

    for (auto p = s.getCharPointer(); ! p.isEmpty();)
        t.push_back (p.getAndAdvance());

    return t;
}

juce::String fromText (const Text& t)
{
    // The text is read up to its first zero; character() never returns 0 and the seed texts hold
    // none, so the whole text is kept.
    return juce::String (juce::CharPointer_UTF32 (t.c_str()));
}

// Characters that must never reach a shell, and anything outside printable ASCII.
bool hasForbiddenCharacter (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // c <= ' ' is tested first, which also rejects a zero character that strchr would
        // otherwise find at the terminator of its set; everything from 127 up is non-ASCII or DEL.
        if (c <= ' ' || c >= 127 || std::strchr ("\"$`';|&<>(){}\\", (int) c) != nullptr)
            return true;
    }

    return false;
}

// Produces random edits from a fixed seed, so every run sees the same sequence and a failure can
// be reproduced.
class Mutator
{
public:
    explicit Mutator (unsigned seed) : random (seed) {}

    // Uniform in 0 to n - 1; n must be at least 1, which the callers' + 1 and non-empty tables
    // ensure.
    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

    juce::juce_wchar character()
    {
        // Built once: JSON punctuation, number characters, the letters of the JSON literals,
        // shell-special characters and a few multi-byte characters.
        static const Text interesting = toText (juce::String::fromUTF8 (
            "{}[]\"'\\-,:.0123456789eE+ \t\nabtrufl$`;|&<>()@%#?/=!*~_"
            "\xc3\xa9\xe2\x82\xac\xe2\x80\x83\xf0\x9f\x98\x80"));

        // Seven draws in eight come from the interesting set; the rest can be any code point.
        if (below (8) != 0)
            return interesting[(size_t) below ((int) interesting.size())];

        // Any code point a juce::String can hold.
        for (;;)
        {
            const auto c = (juce::juce_wchar) std::uniform_int_distribution<int> (1, 0x10ffff) (random);

            // Surrogate code points are drawn again, so every result is a code point a
            // juce::String can hold.
            if (c < 0xd800 || c > 0xdfff)
                return c;
        }
    }

    Text mutate (Text t)
    {
        // One to six edits. at may equal the size, so insertion at the end is possible; the edits
        // that read or change a character check at < size first.
        for (int n = 1 + below (6); --n >= 0;)
        {
            const auto at = (size_t) below ((int) t.size() + 1);

            switch (below (6))
            {
                case 0: t.insert (at, 1, character()); break;
                case 1: if (at < t.size()) t.erase (at, 1 + (size_t) below (4)); break;
                case 2: if (at < t.size()) t[at] = character(); break;
                // Inserts 1 to 40 '[' or '{' at once, which pushes a feed over the nesting limit
                // more often than single characters would.
                case 3: t.insert (at, (size_t) (1 + below (40)), below (2) == 0 ? '[' : '{'); break;
                // Duplicates up to 29 characters in place; substr stops at the end of the text.
                case 4: if (at < t.size()) t.insert (at, t.substr (at, (size_t) below (30))); break;
                // Truncates the text at the chosen position, one edit in six.
                default: t.resize (at); break;
            }
        }

        return t;
    }

    // Builds up to 59 pieces, three in four of them feed tokens and the rest random characters,
    // giving JSON-like texts that are seldom well formed.
    Text soup()
    {
        static const std::vector<Text> tokens {
            toText ("{"), toText ("}"), toText ("["), toText ("]"), toText (","), toText (":"),
            toText ("\"tessaline\""), toText ("\"version\""), toText ("\"url\""), toText ("\"notes\""),
            toText ("\"1.0.2\""), toText ("'"), toText ("\""), toText ("\\"), toText ("-"), toText ("\"\""),
            toText ("\"https://updates.larkhollow.com/dl\""), toText ("true"), toText ("12")
        };

        Text t;

        for (int n = below (60); --n >= 0;)
        {
            if (below (4) == 0)
                t.push_back (character());
            else
                t += tokens[(size_t) below ((int) tokens.size())];
        }

        return t;
    }

private:
    std::mt19937 random;
};
} // namespace

TEST (UpdateFeed, SurvivesRandomAndMutatedFeeds)
{
    // Seed feeds: a plain one, one with single quotes, nested arrays and mixed numbers, and one
    // with escapes in its notes.
    const std::vector<Text> feeds {
        toText ("{\"tessaline\":{\"version\":\"1.0.2\",\"url\":\"https://updates.larkhollow.com/d\",\"notes\":\"n\"}}"),
        toText ("{\"a\":[[[1]]],\"tessaline\":{\"version\":'1.0.2',\"url\":\"https://larkhollow.com/x?y#z\","
                "\"q\":'it\\'s \"[[\"',\"n\":[-1,2.5e-3,null,false]}}"),
        toText ("{\"tessaline\":{\"version\":\"1.0.2\",\"url\":\"https://www.larkhollow.com:443/a\","
                "\"notes\":\"\\u00e9\\n\\\"x\\\"\"}}"),
    };
    // Seed addresses the download rule is meant to accept: with a port, a path, a query and a
    // fragment, and with punctuation outside the forbidden set.
    const std::vector<Text> addresses {
        toText (downloadUrl),
        toText ("https://www.larkhollow.com:8443/dl/Tessaline%201.0.2.zip?v=2#top"),
        toText ("https://larkhollow.com/a/b!*+,=:@[c]~_-.d"),
    };

    Mutator mutator (20261212);
    int acceptedFromFeeds = 0, acceptedAddresses = 0;

    // One feed in four is a random soup and the rest are mutated seed feeds; each iteration also
    // mutates one seed address.
    for (int i = 0; i < 100000; ++i)
    {
        const auto feed = fromText (i % 4 == 0 ? mutator.soup()
                                               : mutator.mutate (feeds[(size_t) mutator.below ((int) feeds.size())]));
        const auto release = LarkUpdate::parseFeed (feed, productKey);
        // Whatever the feed holds, the notes never exceed maxNotesLength.
        EXPECT_LE (release.notes.length(), LarkUpdate::maxNotesLength);

        if (LarkUpdate::isAllowedDownloadUrl (release.url))
        {
            ++acceptedFromFeeds;
            // ASSERT stops the test at the first forbidden address, so one bad case does not flood
            // the output.
            ASSERT_FALSE (hasForbiddenCharacter (release.url)) << release.url;
        }

        const auto address = fromText (mutator.mutate (addresses[(size_t) mutator.below ((int) addresses.size())]));

        if (LarkUpdate::isAllowedDownloadUrl (address))
        {
            ++acceptedAddresses;
            ASSERT_FALSE (hasForbiddenCharacter (address)) << address;
        }
    }

    // The mutations must leave enough addresses intact for the check above to mean something.
    EXPECT_GT (acceptedFromFeeds, 1000);
    // Both counters must pass 1,000: with too few accepted addresses the assertions in the loop
    // would check almost nothing.
    EXPECT_GT (acceptedAddresses, 1000);
}

// A feed whose texts hold characters that are not Unicode scalar values is announced, and the
// update settings it is stored in stay readable: later changes are saved too.
TEST (UpdateFeed, InvalidCharactersInAFeedLeaveTheSettingsReadable)
{
    using namespace updatetest;
    // The notes hold an '@' that each case replaces with a character that is not a scalar value;
    // the expected notes have U+FFFD in its place.
    const auto fffd = juce::String::charToString (0xfffd);
    const auto feedAt = feed ("1.2.0", "Faster@meters.");

    // The body is kept as bytes, so invalid UTF-8 and UTF-16 reach the server as written.
    struct Case { const char* name; std::string body; };
    const Case cases[] = {
        { "surrogate as UTF-8 bytes", withBytes (feedAt, "\xed\xa0\x80") },
        { "unpaired surrogate in a UTF-16 body", utf16WithLoneSurrogates (feedAt) },
        { "escaped lone surrogate", feedAt.replace ("@", "\\ud800").toStdString() },
    };

    // Opens the settings afresh each time, so it checks what is on disk, not what a checker holds.
    const auto fileIsReadable = []
    {
        const SettingsFile settings (settingsFile());
        return settingsFile().existsAsFile() && settings.wasReadable();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with no stored settings, so nothing from an earlier case can mask a
        // failed write.
        settingsFile().deleteFile();

        LoopbackHttpServer::Answer served;
        served.body = juce::MemoryBlock (c.body.data(), c.body.size());
        LoopbackHttpServer server (served);
        Recorder recorder;
        auto checker = makeChecker (server.getOrigin(), recorder);

        checker->checkNow();
        // Waits up to 15 seconds for the check to finish, then pumps a little longer so the result
        // is stored.
        EXPECT_TRUE (pumpUntil ([&] { return ! checker->isCheckPending(); }, 15000));
        pumpFor (20);

        EXPECT_EQ (recorder.announcements, 1);
        EXPECT_EQ (recorder.announced, "1.2.0");
        EXPECT_EQ (checker->getLatest().notes, "Faster" + fffd + "meters.");
        EXPECT_TRUE (fileIsReadable());

        // Turning automatic checks off writes the settings again; the file must stay readable and
        // hold the new "0", so that write was not lost.
        checker->setAutoCheck (false);
        EXPECT_TRUE (fileIsReadable());
        EXPECT_EQ (SettingsFile (settingsFile()).getValue ("tessaline.auto"), "0");

        // A later run reads the stored feed back as the same release.
        Recorder laterRecorder;
        // A new checker on the same settings must read the stored feed back to the same notes.
        auto later = makeChecker (server.getOrigin(), laterRecorder);
        later->start();
        EXPECT_EQ (later->getLatest().notes, "Faster" + fffd + "meters.");
    }

    // Leaves no settings file for later tests.
    settingsFile().deleteFile();
}
