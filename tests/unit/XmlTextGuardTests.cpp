#include "storage/XmlTextGuard.h"

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace
{
bool isSafe (const std::string& text, int maxDepth = XmlTextGuard::defaultMaxDepth)
{
    return XmlTextGuard::isSafeToParse (text.data(), text.size(), maxDepth);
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
    struct Case { const char* name; std::string text; };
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
    };

    for (const auto& c : cases)
        EXPECT_FALSE (isSafe (c.text)) << c.name;

    // Refused texts are not read at all.
    EXPECT_EQ (XmlTextGuard::parse ("<a><?p?>x</a>", 13), nullptr);
}

TEST (XmlTextGuard, AcceptsPlainXmlAsWrittenByHand)
{
    const std::string cases[] = {
        "<a/>",
        "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- c --><?pi data?>\n<a b='1' c = \"2\" >text &lt;&gt;&amp;&quot;&apos; &#233;&#xE9;<![CDATA[<&>]]><!-- --><b/></a >\n",
        "<a>\xe2\x88\x92 \xf0\x9f\x94\x8a</a>",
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
