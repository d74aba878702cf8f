#include "storage/XmlTextGuard.h"
#include "tests/support/RawBytes.h"

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
bool isSafe (const std::string& text, const XmlTextGuard::Limits& limits = {})
{
    return XmlTextGuard::isSafeToParse (text.data(), text.size(), limits);
}

std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// A random string of the characters that make escaping hard: markup, quotes, control
// characters, line breaks, letters beyond ASCII and beyond the basic plane.
juce::String awkwardText (juce::Random& random)
{
    static const juce::juce_wchar characters[] = { 'a', 'Z', '0', ' ', '<', '>', '&', '"', '\'', ';', '#', '=', '/', '?', '!',
                                                   '\t', '\n', '\r', 1, 31, 0x7f, 0xe9, 0x2212, 0xfeff, 0xfffd, 0x1f50a };
    juce::String text;
    const int length = random.nextInt (12);

    for (int i = 0; i < length; ++i)
        text += juce::String::charToString (characters[random.nextInt (static_cast<int> (std::size (characters)))]);

    return text;
}

// Whether JUCE's decoder reads the bytes as the characters they encode in UTF-8's strict sense:
// each character it decodes is a Unicode scalar value whose shortest form is exactly the bytes
// the decoder consumed for it.
bool decodesAsWritten (const std::string& bytes)
{
    for (auto p = juce::CharPointer_UTF8 (bytes.c_str()); ! p.isEmpty();)
    {
        const auto* start = p.getAddress();
        const auto c = p.getAndAdvance();

        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;

        char encoded[8] = {};
        juce::CharPointer_UTF8 out (encoded);
        out.write (c);
        const auto consumed = static_cast<size_t> (p.getAddress() - start);

        if (std::strlen (encoded) != consumed || std::memcmp (encoded, start, consumed) != 0)
            return false;
    }

    return true;
}

// A string of characters that are not Unicode scalar values, as they reach a juce::String: made
// from code points (surrogates, beyond U+10FFFF), from raw bytes (an overlong '<', a stray
// continuation byte) or from UTF-16 units.
juce::String invalidText (juce::Random& random)
{
    switch (random.nextInt (5))
    {
        case 0:  return juce::String::charToString (static_cast<juce::juce_wchar> (0xd800 + random.nextInt (0x800)));
        case 1:  return juce::String::charToString (static_cast<juce::juce_wchar> (0x110000 + random.nextInt (0x1000)));
        case 2:  return rawText ("\xc0\xbc");
        case 3:  return rawText ("\x80");
        default: return juce::String::charToString (0xd83d) + juce::String::charToString (0xde00);
    }
}

std::unique_ptr<juce::XmlElement> randomElement (juce::Random& random, int depth, bool withText)
{
    static const char* const names[] = { "PROPERTIES", "VALUE", "Tessaline", "PARAM", "a", "_x", "ns:tag", "b-c.d9" };
    auto element = std::make_unique<juce::XmlElement> (names[random.nextInt (static_cast<int> (std::size (names)))]);
    const int attributes = random.nextInt (4);

    for (int i = 0; i < attributes; ++i)
        element->setAttribute (juce::String (names[random.nextInt (static_cast<int> (std::size (names)))]) + juce::String (i),
                               awkwardText (random));

    const int children = depth > 0 ? random.nextInt (4) : 0;

    for (int i = 0; i < children; ++i)
    {
        if (withText && random.nextInt (3) == 0)
            element->addTextElement (awkwardText (random));
        else
            element->addChildElement (randomElement (random, depth - 1, withText).release());
    }

    return element;
}
} // namespace

// Whatever JUCE's XML writer produces, in each of its layouts, must pass and read back the same
// (text content aside, whose white space the writer's layout changes): our settings and states
// are written by it.
TEST (XmlTextGuard, AcceptsEverythingJucesWriterProduces)
{
    juce::Random random (1311);

    for (int round = 0; round < 400; ++round)
    {
        const bool withText = round % 2 == 1;
        const auto element = randomElement (random, 4, withText);

        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                    juce::XmlElement::TextFormat().withoutHeader() })
        {
            // JUCE's single-line writer crashes on an element after text when its attributes
            // would wrap; states (value trees) hold no text.
            if (withText && format.newLineChars == nullptr)
                continue;

            const auto text = element->toString (format);
            const auto* utf8 = text.toRawUTF8();
            ASSERT_TRUE (XmlTextGuard::isSafeToParse (utf8, text.getNumBytesAsUTF8())) << text;

            const auto parsed = XmlTextGuard::parse (utf8, text.getNumBytesAsUTF8());
            ASSERT_NE (parsed, nullptr) << text;

            if (! withText)
            {
                EXPECT_TRUE (parsed->isEquivalentTo (element.get(), false)) << text << "\nread back as\n" << parsed->toString();
            }
        }
    }

    // A value tree's binary property, as "base64:" attribute.
    juce::ValueTree tree ("Tessaline");
    juce::MemoryBlock binary;

    for (int size : { 0, 1, 2, 3, 4, 100 })
    {
        binary.setSize (static_cast<size_t> (size));
        random.fillBitsRandomly (binary.getData(), binary.getSize());
        tree.setProperty ("blob" + juce::String (size), binary, nullptr);
    }

    const auto text = tree.toXmlString();
    EXPECT_TRUE (XmlTextGuard::isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8())) << text;
}

TEST (XmlTextGuard, RefusesWhatJucesReaderMishandles)
{
    struct Case { const char* name; std::string text; XmlTextGuard::Limits limits = {}; };
    const Case cases[] = {
        { "empty", "" },
        { "only white space", " \n " },
        { "text before the root", "x<a/>" },
        { "instruction then text in an element", "<a><?p?>x</a>" },
        { "instruction after a child", "<a><b/><?p?></a>" },
        { "instruction inside a tag", "<a <?p?> b=\"1\"/>" },
        { "comment inside a tag", "<a <!--c--> b=\"1\"/>" },
        { "document type", "<!DOCTYPE a><a/>" },
        { "declaration in an element", "<a><!ELEMENT b></a>" },
        { "nested one level too deep", nested (XmlTextGuard::defaultMaxDepth + 1) },
        { "unclosed root", "<a>" },
        { "unclosed comment", "<a><!-- x</a>" },
        { "comment closed only by its own opening", "<a><!--></a>" },
        { "unclosed instruction before the root", "<?xml version=\"1.0\"<a/>" },
        { "unclosed CDATA", "<a><![CDATA[x</a>" },
        { "other closing tag", "<a><b></c></a>" },
        { "closing tag without a name", "<a></>" },
        { "unquoted attribute", "<a b=1/>" },
        { "attribute without value", "<a b/>" },
        { "attributes without space between", "<a b=\"1\"c=\"2\"/>" },
        { "attribute given twice", "<a b=\"1\" c=\"2\" b=\"3\"/>" },
        { "attribute given twice in an open tag", "<a><b c=\"0\" c=\"2\"></b></a>" },
        { "'<' in an attribute", "<a b=\"<\"/>" },
        { "unfinished attribute", "<a b=\"1" },
        { "unknown entity", "<a b=\"&nbsp;\"/>" },
        { "entity without end", "<a b=\"&amp\"/>" },
        { "bare ampersand", "<a>R&B</a>" },
        { "reference to nothing", "<a>&#0;</a>" },
        { "reference beyond unicode", "<a>&#x110000;</a>" },
        { "reference to a surrogate", "<a>&#55296;</a>" },
        { "empty reference", "<a>&#;</a>" },
        { "hexadecimal reference at the very end", "<a b=\"&#x" },
        { "reference with too many digits", "<a>&#x000000041;</a>" },
        { "name starting with a digit", "<9a/>" },
        { "attribute name starting with a hyphen", "<a -b=\"1\"/>" },
        { "name running into a letter beyond ASCII", "<a\xc3\xa9/>" },
        { "space before the tag name", "< a/>" },
        { "attribute named only base64:", "<a base64:=\"0.\"/>" },
        { "binary value of negative size", "<a base64:b=\"-1.AB\"/>" },
        { "binary value larger than its data", "<a base64:b=\"1000000.AB\"/>" },
        { "binary value with a reference", "<a base64:b=\"1.&amp;B\"/>" },
        { "truncated UTF-8 at the end", "<a>\xe2\x88" },
        { "invalid UTF-8", "<a b=\"\xff\"/>" },
        // JUCE's reader decodes overlong forms as the character they spell, here a '<' that
        // would open markup no check saw: a processing instruction after text, which never ends.
        { "overlong '<' opening an instruction", "<Tessaline version=\"1\">x\xc0\xbc?p?>x</Tessaline>" },
        { "overlong '<' nesting 60,000 deep",
          "<Tessaline>" + repeatedBytes ("\xc0\xbc" "b>", 60000) + "</Tessaline>" },
        { "overlong '<' in three bytes", "<a>\xe0\x80\xbc?p?>x</a>" },
        { "overlong '<' in four bytes", "<a>\xf0\x80\x80\xbc?p?>x</a>" },
        { "overlong U+007F", "<a>\xc1\xbf</a>" },
        { "overlong U+07FF", "<a>\xe0\x9f\xbf</a>" },
        { "overlong U+FFFF", "<a>\xf0\x8f\xbf\xbf</a>" },
        { "first surrogate", "<a>\xed\xa0\x80</a>" },
        { "last surrogate", "<a b=\"\xed\xbf\xbf\"/>" },
        { "surrogate pair in six bytes", "<a>\xed\xa0\xbd\xed\xb8\x80</a>" },
        { "U+110000", "<a>\xf4\x90\x80\x80</a>" },
        { "lead byte F5", "<a>\xf5\x80\x80\x80</a>" },
        { "five-byte form", "<a>\xf8\x88\x80\x80\x80</a>" },
        { "stray continuation byte", "<a>x\x80</a>" },
        { "continuation byte after a whole character", "<a>\xc3\xa9\xa9</a>" },
        { "sequence cut short by markup", "<a>\xe2\x88</a>" },
        { "invalid bytes after the root", "<a/>\xc0\xbc" },
        // The size's digits were added up in a 64-bit integer before their count was checked.
        { "binary size of twenty digits", "<Tessaline base64:x=\"99999999999999999999.A\"/>" },
        { "binary size of ten digits", "<a base64:b=\"1000000000.A\"/>" },
        // Beyond limits on attributes, in a closed and in an open tag.
        { "one attribute more than a tag may hold", "<a><b c=\"1\" d=\"2\" e=\"3\"/></a>", { XmlTextGuard::defaultMaxDepth, 2 } },
        { "one attribute more than an open tag may hold", "<a b='1' c='2'></a>", { XmlTextGuard::defaultMaxDepth, 1 } },
        { "one attribute more than all tags may hold", "<a b=\"1\"><c d=\"2\"/><e f=\"3\" g=\"4\"/></a>",
          { XmlTextGuard::defaultMaxDepth, 2, 3 } },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (isSafe (c.text, c.limits)) << c.name;

    // Refused texts are not read at all.
    EXPECT_EQ (XmlTextGuard::parse ("<a><?p?>x</a>", 13), nullptr);
}

TEST (XmlTextGuard, AcceptsPlainXmlAsWrittenByHand)
{
    const std::string cases[] = {
        "<a/>",
        "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- c --><?pi data?>\n<a b='1' c = \"2\" >text &lt;&gt;&amp;&quot;&apos; &#233;&#xE9;<![CDATA[<&>]]><!-- --><b/></a >\n",
        "<a>\xe2\x88\x92 \xf0\x9f\x94\x8a</a>",
        // The first and last character of each length, and those around the surrogates.
        "<a b=\"\xc2\x80\xdf\xbf\xe0\xa0\x80\">\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf</a>",
        "<a>&#xD7FF;&#xE000;&#xFFFF;&#x10FFFF;&#1114111;</a>",
        "<a/>trailing text is not read<?p?>x",
        "<ns:a xmlns:ns=\"u\" _b.c-d=\"\"/>",
        nested (XmlTextGuard::defaultMaxDepth),
    };

    for (const auto& text : cases)
    {
        EXPECT_TRUE (isSafe (text)) << text;
        EXPECT_NE (XmlTextGuard::parse (text.data(), text.size()), nullptr) << text;
    }

    EXPECT_TRUE (isSafe (nested (3), 3));
    EXPECT_FALSE (isSafe (nested (4), 3));

    // Attributes up to the limits; what only looks like one (in text, a comment, CDATA, after the
    // root) is not counted.
    EXPECT_TRUE (isSafe ("<a b=\"1\"><c d=\"2\" e=\"3\"/></a>", { XmlTextGuard::defaultMaxDepth, 2, 3 }));
    EXPECT_TRUE (isSafe ("<a b=\"1\">c=\"2\"<!-- d=\"3\" --><![CDATA[ e=\"4\" ]]></a><f g=\"5\"/>",
                         { XmlTextGuard::defaultMaxDepth, 1, 1 }));

    // The text ends at its first zero byte, as JUCE's reader sees it.
    EXPECT_TRUE (isSafe (std::string ("<a/>\0<", 6)));
    EXPECT_FALSE (isSafe (std::string ("<a>\0</a>", 8)));
}

TEST (XmlTextGuard, LimitsNumberTextsThatOverflowJucesConversions)
{
    struct Case { const char* text; const char* limited; };
    const Case cases[] = {
        { "1e9999999999", "1e9999" },
        { " -2.5E+000099999999999 ", " -2.5E+9999 " },
        { "1e-9999999999", "1e-9999" },
        { ".5e12345", ".5e9999" },
        { "99999999999999999999", "999999999999999999" },
        { "-000099999999999999999999 ", "-999999999999999999 " },
        // Left alone: what JUCE reads safely, and texts that are not plain numbers.
        { "1e300", "1e300" },
        { "1e0000000000000000005", "1e0000000000000000005" },
        { "999999999999999999", "999999999999999999" },
        { "99999999999999999999.5", "99999999999999999999.5" },
        { "0.8333333333333334", "0.8333333333333334" },
        { "nan", "nan" },
        { "dark", "dark" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const auto limited = XmlTextGuard::limitNumberText (c.text);
        EXPECT_EQ (limited, c.limited) << c.text;
        EXPECT_EQ (XmlTextGuard::needsNumberLimit (c.text), juce::String (c.text) != c.limited) << c.text;

        // The meaning survives: the same infinity, zero or sign.
        const auto value = limited.getDoubleValue();
        EXPECT_FALSE (std::isnan (value) && juce::String (c.text) != "nan") << c.text;
    }

    testing::internal::CaptureStderr();
    EXPECT_EQ (XmlTextGuard::limitNumberText ("1e9999999999").getDoubleValue(), std::numeric_limits<double>::infinity());
    EXPECT_EQ (XmlTextGuard::limitNumberText ("-1e9999999999").getDoubleValue(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (XmlTextGuard::limitNumberText ("1e-9999999999").getDoubleValue(), 0.0);
    EXPECT_GT (XmlTextGuard::limitNumberText ("99999999999999999999").getLargeIntValue(), 0);
    const auto messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ (messages.find ("runtime error"), std::string::npos) << messages;
}

// The check and JUCE's reader must see the same characters: random bytes, most of them parts of
// UTF-8 sequences, in an attribute and in text. The text is accepted exactly when JUCE decodes
// every byte as strict UTF-8 says.
TEST (XmlTextGuard, AcceptsTextExactlyWhenJucesDecoderReadsItAsWritten)
{
    static const unsigned char bytes[] = { 'x', ' ', 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbc, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf,
                                           0xe0, 0xed, 0xee, 0xef, 0xf0, 0xf4, 0xf5, 0xf8, 0xff };
    juce::Random random (4242);
    int accepted = 0;
    constexpr int rounds = 20000;

    for (int round = 0; round < rounds; ++round)
    {
        std::string parts[2];

        for (auto& part : parts)
            for (int i = random.nextInt (7); --i >= 0;)
                part += static_cast<char> (bytes[random.nextInt (static_cast<int> (std::size (bytes)))]);

        const auto text = "<a b=\"" + parts[0] + "\">" + parts[1] + "</a>";
        const auto safe = isSafe (text);
        ASSERT_EQ (safe, decodesAsWritten (text)) << juce::String::toHexString (text.data(), static_cast<int> (text.size()));
        accepted += safe ? 1 : 0;
    }

    // Both answers were given often.
    EXPECT_GT (accepted, rounds / 100);
    EXPECT_LT (accepted, rounds - rounds / 100);
}

TEST (XmlTextGuard, ReplacesWhatIsNotAUnicodeScalarValue)
{
    const auto fffd = juce::String::charToString (0xfffd);

    struct Case { const char* name; juce::String text; juce::String expected; };
    const Case cases[] = {
        { "plain text kept", juce::CharPointer_UTF8 ("a\xc3\xa9\xf0\x9f\x94\x8a"), juce::CharPointer_UTF8 ("a\xc3\xa9\xf0\x9f\x94\x8a") },
        { "empty", "", "" },
        { "lone high surrogate", "a" + juce::String::charToString (0xd800) + "b", "a" + fffd + "b" },
        { "lone low surrogate at the end", "a" + juce::String::charToString (0xdfff), "a" + fffd },
        { "low before high", juce::String::charToString (0xdc00) + juce::String::charToString (0xd800), fffd + fffd },
        { "pair as two surrogates", juce::String::charToString (0xd83d) + juce::String::charToString (0xde00),
          juce::String::charToString (0x1f600) },
        { "beyond U+10FFFF", juce::String::charToString (0x110000), fffd + fffd + fffd + fffd },
        { "overlong '<' as bytes", rawText ("x\xc0\xbcy"), "x" + fffd + fffd + "y" },
        { "stray continuation byte", rawText ("\x80z"), fffd + "z" },
        { "cut-short sequence", rawText ("\xe2\x88!"), fffd + fffd + "!" },
        { "surrogate as raw bytes", rawText ("\xed\xa0\x80"), fffd },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto replaced = XmlTextGuard::replaceInvalidCharacters (c.text);
        EXPECT_EQ (std::string (replaced.toRawUTF8()), std::string (c.expected.toRawUTF8()));
    }

    // An element holding such characters: JUCE's writer makes character references of them
    // that the check refuses (and reads them back as other characters); ours writes them as U+FFFD.
    juce::XmlElement element ("Tessaline");
    element.setAttribute ("surrogate", "a" + juce::String::charToString (0xd800));
    element.setAttribute ("beyond", juce::String::charToString (0x10ffff + 1));
    element.setAttribute ("pair", juce::String::charToString (0xd83d) + juce::String::charToString (0xde00));
    element.setAttribute ("overlong", rawText ("\xc0\xbc"));
    element.addTextElement (juce::String::charToString (0xdbff));

    const auto jucesText = element.toString();
    EXPECT_FALSE (isSafe (jucesText.toStdString())) << jucesText;

    const auto text = XmlTextGuard::toWritableText (element);
    ASSERT_TRUE (isSafe (text.toStdString())) << text;

    const auto parsed = XmlTextGuard::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("surrogate"), "a" + fffd);
    EXPECT_EQ (parsed->getStringAttribute ("beyond"), fffd + fffd + fffd + fffd);
    EXPECT_EQ (parsed->getStringAttribute ("pair"), juce::String::charToString (0x1f600));
    EXPECT_EQ (parsed->getStringAttribute ("overlong"), fffd + fffd);
    EXPECT_EQ (parsed->getAllSubText(), fffd);
}

// Whatever an element holds, the text we write passes our own reading and reads back as the
// element with its invalid characters replaced; a text that cannot is not handed out at all.
TEST (XmlTextGuard, WritableTextAlwaysReadsBack)
{
    juce::Random random (977);

    for (int round = 0; round < 300; ++round)
    {
        const auto element = randomElement (random, 3, false);

        for (int i = random.nextInt (4); --i >= 0;)
            element->setAttribute ("bad" + juce::String (i), awkwardText (random) + invalidText (random) + awkwardText (random));

        auto expected = std::make_unique<juce::XmlElement> (*element);

        for (int i = 0; i < expected->getNumAttributes(); ++i)
            expected->setAttribute (expected->getAttributeName (i), XmlTextGuard::replaceInvalidCharacters (expected->getAttributeValue (i)));

        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto text = XmlTextGuard::toWritableText (*element, format);
            ASSERT_TRUE (isSafe (text.toStdString())) << text;

            const auto parsed = XmlTextGuard::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
            ASSERT_NE (parsed, nullptr) << text;
            EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false)) << text;
        }
    }

    // Deeper than the reading allows, or a name it does not take: nothing to write.
    auto deep = std::make_unique<juce::XmlElement> ("a");
    deep->createNewChildElement ("b")->createNewChildElement ("c");
    EXPECT_TRUE (XmlTextGuard::toWritableText (*deep, {}, 3).isNotEmpty());
    EXPECT_TRUE (XmlTextGuard::toWritableText (*deep, {}, 2).isEmpty());

    const juce::XmlElement beyondAscii (juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_TRUE (XmlTextGuard::toWritableText (beyondAscii).isEmpty());

    // More attributes than the reading allows on a tag or in all: nothing to write.
    juce::XmlElement wide ("a");
    wide.setAttribute ("b", 1);
    wide.setAttribute ("c", 2);
    wide.createNewChildElement ("d")->setAttribute ("e", 3);
    EXPECT_TRUE (XmlTextGuard::toWritableText (wide, {}, { XmlTextGuard::defaultMaxDepth, 2, 3 }).isNotEmpty());
    EXPECT_TRUE (XmlTextGuard::toWritableText (wide, {}, { XmlTextGuard::defaultMaxDepth, 1 }).isEmpty());
    EXPECT_TRUE (XmlTextGuard::toWritableText (wide, {}, { XmlTextGuard::defaultMaxDepth, 2, 2 }).isEmpty());
}
