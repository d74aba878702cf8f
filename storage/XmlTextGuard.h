#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>
#include <memory>

/*  Checks XML text before JUCE's XML reader sees it, makes the XML text we write, and checks
    number texts before JUCE's text-to-number conversions read them. JUCE 7.0.5's reader loops
    forever on some texts (a processing instruction followed by text inside an element), recurses
    once per nesting level, reads past the end of an unfinished character reference and raises
    debug assertions on names no XML allows; its number conversions overflow a signed integer on a
    long exponent.

    The check accepts only strict UTF-8, on which JUCE's reader decodes every character exactly as
    the check reads it, so the two always see the same text; and everything we write goes through
    toWritableText, so nothing we write fails our own reading. Everything here keeps no state and
    may be called on any thread.
*/
class XmlTextGuard
{
public:
    /** The deepest nesting of elements accepted by default: far more than any file of ours holds,
        far less than what would exhaust a host thread's stack. */
    static constexpr int defaultMaxDepth = 64;

    /** No limit on a count of attributes. */
    static constexpr int unlimited = std::numeric_limits<int>::max();

    /** How much a text may hold. Every attribute name JUCE's reader meets becomes an entry of
        JUCE's global string pool, which inserts each new name into one sorted array, and JUCE's
        XML and value-tree classes look attributes up one by one by name: a reader that takes
        unknown attributes bounds how many an element and the whole text may hold. By default
        only the nesting is bounded. */
    struct Limits
    {
        constexpr Limits (int depth = defaultMaxDepth, int attributesPerElement = unlimited,
                          int attributesInAll = unlimited) noexcept
            : maxDepth (depth), maxAttributesPerElement (attributesPerElement), maxAttributes (attributesInAll)
        {
        }

        int maxDepth;                  // elements nested in each other, the root included
        int maxAttributesPerElement;   // attributes of one tag
        int maxAttributes;             // attributes of all tags together
    };

    // The longest number texts JUCE's number readers convert without overflowing: whole numbers
    // of this many digits fit a 64-bit integer, and no double needs more exponent digits.
    static constexpr int maxWholeNumberDigits = 18;
    static constexpr int maxExponentDigits = 4;

    /** Whether the text is plain, well-formed XML that JUCE's reader handles safely: strict UTF-8
        (the shortest form of each character, no surrogates, nothing above U+10FFFF, no stray or
        missing continuation bytes);
        an optional XML declaration with a UTF encoding; comments and processing instructions only
        outside the root element; no document type; ASCII names that JUCE's reader reads whole
        and that XML allows; elements nested at most maxDepth deep with matching closing tags;
        attribute values quoted, without '<', and with only the five predefined entities and
        complete character references to Unicode scalar values other than 0; CDATA sections and comments
        closed. Attributes named "base64:..." (binary values of a value tree) must hold a size and
        no more data than that size. Elements nest at most limits.maxDepth deep, and tags hold at
        most limits.maxAttributesPerElement attributes each and limits.maxAttributes in all; the
        scan stops at the first one too many. What follows the root element is not looked at, as
        JUCE's reader does not read it. The text ends at numBytes or at its first zero byte; a
        UTF-8 byte-order mark at its start is allowed. */
    static bool isSafeToParse (const char* utf8, size_t numBytes, const Limits& limits = {}) noexcept;

    /** The document element of the text, or null when isSafeToParse refuses the text or JUCE's
        reader fails on it. */
    static std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes, const Limits& limits = {});

    /** The text JUCE's XML writer makes of the element in the given layout, for a file or a state:
        the characters of its attribute values and text that are not Unicode scalar values are
        replaced first (replaceInvalidCharacters), as the writer would turn them into character
        references that isSafeToParse refuses. The result is checked with isSafeToParse and the
        limits; when it still fails (a name isSafeToParse does not take, more than the limits
        allow) the text is empty, and nothing must be written. The text is ASCII: the writer
        writes every other character as a reference. The work grows with the text, and for each
        attribute also with the number of attributes on its element, which JUCE's element offers
        only by position or name. */
    static juce::String toWritableText (const juce::XmlElement& element,
                                        const juce::XmlElement::TextFormat& format = {},
                                        const Limits& limits = {});

    /** The text with each character that is not a Unicode scalar value replaced by U+FFFD: each
        byte of the string's storage that does not begin a strict UTF-8 sequence (overlong forms,
        stray or missing continuation bytes, code points above U+10FFFF), and each lone surrogate
        (three bytes, as JUCE stores one). A high surrogate
        followed by a low one (JUCE stores UTF-16 text and JSON's UTF-16 escapes so) becomes the
        character the pair stands for. A text with nothing to replace is returned as it is. */
    static juce::String replaceInvalidCharacters (const juce::String& text);

    /** A number text that means the same to JUCE's conversions (String::getDoubleValue,
        getIntValue, getLargeIntValue, var's conversions) but is safe for them: an exponent of more
        than four digits becomes 9999 with its sign (still beyond every double, so the value still
        reads as an infinity or zero), and a whole number of more than 18 digits becomes
        999999999999999999 with its sign. Any other text is returned as it is. */
    static juce::String limitNumberText (const juce::String& text);

    /** Whether limitNumberText would change the text. */
    static bool needsNumberLimit (const juce::String& text);

    /** What String::getFloatValue reads from the text, without its undefined behaviour: the text
        is limited first, and a finite number beyond a float's range becomes the largest float of
        its sign. */
    static float toFloat (const juce::String& text);

private:
    XmlTextGuard() = delete;
};
