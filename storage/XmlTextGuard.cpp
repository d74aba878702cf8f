#include "storage/XmlTextGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int maxHexReferenceDigits = 8;        // as many as JUCE's reader takes
constexpr int maxDecimalReferenceDigits = 12;   // as many as JUCE's reader takes
constexpr juce::int64 maxCodePoint = 0x10ffff;
constexpr int maxBinarySizeDigits = 9;          // a binary value's size stays below 1e9 bytes
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

bool isSurrogate (juce::juce_wchar c) noexcept     { return c >= 0xd800 && c <= 0xdfff; }
bool isHighSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate (juce::juce_wchar c) noexcept  { return c >= 0xdc00 && c <= 0xdfff; }

bool isAsciiLetter (char c) noexcept  { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit (char c) noexcept   { return c >= '0' && c <= '9'; }
bool isNameStart (char c) noexcept    { return isAsciiLetter (c) || c == '_' || c == ':'; }
bool isNameBody (char c) noexcept     { return isNameStart (c) || isAsciiDigit (c) || c == '-' || c == '.'; }

// The bytes JUCE's reader skips as white space between markup.
bool isSpace (char c) noexcept        { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexValue (char c) noexcept
{
    if (isAsciiDigit (c))       return c - '0';
    if (c >= 'a' && c <= 'f')   return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')   return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 sequence at bytes, with the character it encodes in c, when it is one
// in the strict sense: the shortest form of a Unicode scalar value (no surrogate, nothing above
// U+10FFFF). 0 when it is not, or when it runs past available bytes. JUCE's decoder reads every
// strict sequence as the same character and consumes exactly its bytes, so on strict text it and
// a reader of raw bytes see the same characters at the same places.
size_t decodeStrictUtf8 (const unsigned char* bytes, size_t available, juce::juce_wchar& c) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
    {
        c = lead;
        return 1;
    }

    size_t length = 0;
    juce::juce_wchar smallest = 0;

    if (lead >= 0xc2 && lead <= 0xdf)       { length = 2; c = lead & 0x1fu; smallest = 0x80; }
    else if (lead >= 0xe0 && lead <= 0xef)  { length = 3; c = lead & 0x0fu; smallest = 0x800; }
    else if (lead >= 0xf0 && lead <= 0xf4)  { length = 4; c = lead & 0x07u; smallest = 0x10000; }
    else                                    { return 0; }

    if (length > available)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (bytes[i] & 0x3fu);
    }

    return c < smallest || c > maxCodePoint || isSurrogate (c) ? 0 : length;
}

bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t pos = 0; pos < numBytes;)
    {
        juce::juce_wchar c = 0;
        const auto length = decodeStrictUtf8 (bytes + pos, numBytes - pos, c);

        if (length == 0)
            return false;

        pos += length;
    }

    return true;
}

// A surrogate as JUCE stores one in a string, in the three bytes UTF-8 would give it; 0 when
// the bytes are not one.
juce::juce_wchar encodedSurrogate (const unsigned char* bytes, size_t available) noexcept
{
    if (available < 3 || bytes[0] != 0xed || bytes[1] < 0xa0 || bytes[1] > 0xbf || (bytes[2] & 0xc0) != 0x80)
        return 0;

    return 0xd000u | ((bytes[1] & 0x3fu) << 6) | (bytes[2] & 0x3fu);
}

void replaceInvalidCharactersIn (juce::XmlElement& element)
{
    // A text element holds its text as an attribute too. The element finds an attribute by
    // walking its list, so the count is taken once.
    for (int i = 0, numAttributes = element.getNumAttributes(); i < numAttributes; ++i)
    {
        const auto& value = element.getAttributeValue (i);
        const auto valid = XmlTextGuard::replaceInvalidCharacters (value);

        if (valid.getCharPointer().getAddress() != value.getCharPointer().getAddress())
            element.setAttribute (element.getAttributeName (i), valid);
    }

    for (auto* child : element.getChildIterator())
        replaceInvalidCharactersIn (*child);
}

// JUCE's MemoryBlock::fromBase64Encoding reserves as many bytes as the text before the dot says,
// whatever follows: a value must say a plain size and carry exactly the characters that size
// needs, in JUCE's own alphabet.
bool isSafeBinaryValue (const char* value, size_t length) noexcept
{
    static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    size_t digits = 0;
    juce::int64 numBytes = 0;

    // The digits are counted before they are added up, so that a long size cannot overflow.
    for (; digits < length && isAsciiDigit (value[digits]); ++digits)
    {
        if (digits >= maxBinarySizeDigits)
            return false;

        numBytes = numBytes * 10 + (value[digits] - '0');
    }

    if (digits == 0 || digits >= length || value[digits] != '.')
        return false;

    const auto numChars = static_cast<juce::int64> (length - digits - 1);

    for (size_t i = digits + 1; i < length; ++i)
        if (value[i] == 0 || std::strchr (alphabet, value[i]) == nullptr)
            return false;

    return numChars == (numBytes * 8 + 5) / 6;
}

/*  One pass over the text along the path JUCE's reader takes, refusing at the first point where
    the text leaves the plain XML that the reader handles safely. */
class Scanner
{
public:
    Scanner (const char* textToScan, size_t numBytes, const XmlTextGuard::Limits& textLimits) noexcept
        : text (textToScan), size (numBytes), limits (textLimits) {}

    bool isSafe()
    {
        if (limits.maxDepth < 1)
            return false;

        if (isAt ("\xef\xbb\xbf"))
            pos += 3;

        // Before the root: white space, comments and processing instructions (the XML
        // declaration is one), all of which JUCE's reader skips.
        for (;;)
        {
            skipSpaces();

            if (isAt ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (isAt ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        if (! isAt ("<") || ! readStartTag())
            return false;

        // Element content, until the root closes.
        while (! openElements.empty())
        {
            if (atEnd())
                return false;

            const char c = text[pos];

            if (c == '&')
            {
                if (! readReference())
                    return false;
            }
            else if (c != '<')
            {
                ++pos;
            }
            else if (isAt ("</"))
            {
                if (! readEndTag())
                    return false;
            }
            else if (isAt ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (isAt ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (isAt ("<?") || isAt ("<!"))
            {
                // JUCE's reader never gets past a processing instruction followed by text inside
                // an element; declarations have no place here.
                return false;
            }
            else if (static_cast<int> (openElements.size()) >= limits.maxDepth || ! readStartTag())
            {
                return false;
            }
        }

        return true;
    }

private:
    struct Span { size_t start, length; };

    bool atEnd() const noexcept { return pos >= size; }

    bool isAt (const char* marker) const noexcept
    {
        const auto length = std::strlen (marker);
        return length <= size - pos && std::memcmp (text + pos, marker, length) == 0;
    }

    // Skips the opening of the given length and everything up to and past the closing, which
    // is looked for only after the opening (as JUCE's reader does: "<!-->" opens a comment).
    bool skipPast (size_t openingLength, const char* closing) noexcept
    {
        pos += openingLength;

        for (; ! atEnd(); ++pos)
        {
            if (isAt (closing))
            {
                pos += std::strlen (closing);
                return true;
            }
        }

        return false;
    }

    void skipSpaces() noexcept
    {
        while (! atEnd() && isSpace (text[pos]))
            ++pos;
    }

    // A name as JUCE's reader takes it, which XML must allow too: JUCE's reader would also take
    // letters beyond ASCII (by the locale's rules), so a name running into one is refused.
    bool readName (Span& name) noexcept
    {
        name.start = pos;

        if (atEnd() || ! isNameStart (text[pos]))
            return false;

        while (! atEnd() && isNameBody (text[pos]))
            ++pos;

        name.length = pos - name.start;
        return atEnd() || static_cast<unsigned char> (text[pos]) < 0x80;
    }

    bool nameStartsWith (const Span& name, const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        return name.length >= length && std::memcmp (text + name.start, prefix, length) == 0;
    }

    // At '<': the tag's name and attributes, up to "/>" or '>'; an element left open is pushed.
    bool readStartTag()
    {
        ++pos;
        Span name {};

        if (! readName (name))
            return false;

        tagAttributes.clear();

        for (;;)
        {
            const auto before = pos;
            skipSpaces();

            if (isAt ("/>"))
            {
                pos += 2;
                return ! hasRepeatedAttribute();
            }

            if (isAt (">"))
            {
                ++pos;
                openElements.push_back (name);
                return ! hasRepeatedAttribute();
            }

            if (pos == before || ! readAttribute())
                return false;

            // Refused at the first attribute too many, before more of them are sorted or read.
            if (static_cast<int> (tagAttributes.size()) > limits.maxAttributesPerElement
                || ++numAttributes > limits.maxAttributes)
                return false;
        }
    }

    // XML allows a name once per tag. JUCE's reader keeps every copy and answers the first, its
    // writer and a value tree keep the last: a loaded state would change on being saved again.
    bool hasRepeatedAttribute()
    {
        const auto isBefore = [this] (const Span& a, const Span& b)
        {
            const auto order = std::memcmp (text + a.start, text + b.start, std::min (a.length, b.length));
            return order < 0 || (order == 0 && a.length < b.length);
        };

        std::sort (tagAttributes.begin(), tagAttributes.end(), isBefore);

        return std::adjacent_find (tagAttributes.begin(), tagAttributes.end(), [&] (const Span& a, const Span& b)
                                   {
                                       return ! isBefore (a, b) && ! isBefore (b, a);
                                   }) != tagAttributes.end();
    }

    bool readAttribute()
    {
        Span name {};

        if (! readName (name))
            return false;

        tagAttributes.push_back (name);

        skipSpaces();

        if (! isAt ("="))
            return false;

        ++pos;
        skipSpaces();

        if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
            return false;

        const char quote = text[pos++];
        const auto valueStart = pos;

        while (! atEnd() && text[pos] != quote)
        {
            if (text[pos] == '<')
                return false;

            if (text[pos] == '&')
            {
                if (! readReference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        if (atEnd())
            return false;

        const auto valueLength = pos - valueStart;
        ++pos;

        // A value tree reads "base64:x" as a binary property "x", and a name that is only the
        // prefix as a property without a name.
        if (nameStartsWith (name, "base64:"))
            return name.length > std::strlen ("base64:") && isSafeBinaryValue (text + valueStart, valueLength);

        return true;
    }

    // At '&': one of the five predefined entities, or a complete reference to a character that
    // exists. JUCE's reader steps past the end of the text on an unfinished hexadecimal one.
    bool readReference() noexcept
    {
        for (auto* entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (isAt (entity))
            {
                pos += std::strlen (entity);
                return true;
            }
        }

        if (! isAt ("&#"))
            return false;

        pos += 2;
        const bool hex = ! atEnd() && (text[pos] == 'x' || text[pos] == 'X');

        if (hex)
            ++pos;

        juce::int64 code = 0;
        int digits = 0;

        for (; ! atEnd() && text[pos] != ';'; ++pos, ++digits)
        {
            const int digit = hex ? hexValue (text[pos]) : (isAsciiDigit (text[pos]) ? text[pos] - '0' : -1);

            if (digit < 0 || digits >= (hex ? maxHexReferenceDigits : maxDecimalReferenceDigits))
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (atEnd() || digits == 0)
            return false;

        ++pos;
        return code > 0 && code <= maxCodePoint && ! (code >= 0xd800 && code <= 0xdfff);
    }

    bool readEndTag()
    {
        pos += 2;
        Span name {};

        if (! readName (name))
            return false;

        const auto& open = openElements.back();

        if (name.length != open.length || std::memcmp (text + name.start, text + open.start, name.length) != 0)
            return false;

        skipSpaces();

        if (! isAt (">"))
            return false;

        ++pos;
        openElements.pop_back();
        return true;
    }

    const char* text;
    size_t size;
    const XmlTextGuard::Limits limits;
    size_t pos = 0;
    std::vector<Span> openElements;
    std::vector<Span> tagAttributes;   // the names of the tag being read
    int numAttributes = 0;             // in all tags read so far

    JUCE_DECLARE_NON_COPYABLE (Scanner)
};

size_t textLength (const char* utf8, size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return 0;

    const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes));
    return zero != nullptr ? static_cast<size_t> (zero - utf8) : numBytes;
}

// Where the sign, digits and exponent of a number text lie, read as JUCE's conversions read it.
struct NumberParts
{
    int mantissaStart = 0;   // first digit after leading white space and a sign
    int wholeDigits = 0;     // digits before any '.', leading zeros excluded
    int wholeEnd = 0;        // index after the whole number's digits
    bool plainWholeNumber = false;   // nothing but white space after the whole number's digits
    int exponentDigitsStart = -1;    // -1 when there is no exponent with digits
    int exponentDigitsEnd = -1;
    int exponentDigits = 0;          // leading zeros excluded
};

NumberParts findNumberParts (const juce::String& text)
{
    NumberParts parts;
    const auto* s = text.toRawUTF8();
    const int length = static_cast<int> (std::strlen (s));
    int i = 0;

    while (i < length && isSpace (s[i]))
        ++i;

    if (i < length && (s[i] == '-' || s[i] == '+'))
        ++i;

    parts.mantissaStart = i;
    bool leading = true;

    for (; i < length && isAsciiDigit (s[i]); ++i)
    {
        leading = leading && s[i] == '0';

        if (! leading)
            ++parts.wholeDigits;
    }

    parts.wholeEnd = i;
    int j = i;

    while (j < length && isSpace (s[j]))
        ++j;

    parts.plainWholeNumber = j == length && i > parts.mantissaStart;

    if (i < length && s[i] == '.')
        for (++i; i < length && isAsciiDigit (s[i]); ++i) {}

    if (i < length && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;

        if (i < length && (s[i] == '-' || s[i] == '+'))
            ++i;

        parts.exponentDigitsStart = i;
        leading = true;

        for (; i < length && isAsciiDigit (s[i]); ++i)
        {
            leading = leading && s[i] == '0';

            if (! leading)
                ++parts.exponentDigits;
        }

        parts.exponentDigitsEnd = i;
    }

    return parts;
}
} // namespace

bool XmlTextGuard::isSafeToParse (const char* utf8, size_t numBytes, const Limits& limits) noexcept
{
    const auto length = textLength (utf8, numBytes);

    if (length == 0 || length > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // Only strict UTF-8: JUCE's reader decodes an overlong form as the character it spells (so
    // "C0 BC" is a '<' to it, and markup the scan below never saw), and steps over a truncated
    // sequence at the end past the text's end. On strict UTF-8 every byte below 0x80 is the
    // character the reader sees there and no other byte is part of one, so the scan's reading of
    // the markup is the reader's. (JUCE's own check accepts overlong forms and surrogates.)
    if (! isStrictUtf8 (utf8, length))
        return false;

    try
    {
        return Scanner (utf8, length, limits).isSafe();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

std::unique_ptr<juce::XmlElement> XmlTextGuard::parse (const char* utf8, size_t numBytes, const Limits& limits)
{
    if (! isSafeToParse (utf8, numBytes, limits))
        return {};

    auto length = textLength (utf8, numBytes);

    // JUCE's reader takes a byte-order mark only from a file.
    if (length >= 3 && std::memcmp (utf8, "\xef\xbb\xbf", 3) == 0)
    {
        utf8 += 3;
        length -= 3;
    }

    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (utf8), juce::CharPointer_UTF8 (utf8 + length)));
}

juce::String XmlTextGuard::replaceInvalidCharacters (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto numBytes = std::strlen (raw);

    if (isStrictUtf8 (raw, numBytes))
        return text;

    const auto* bytes = reinterpret_cast<const unsigned char*> (raw);
    juce::MemoryOutputStream out (numBytes + 16);

    for (size_t pos = 0; pos < numBytes;)
    {
        juce::juce_wchar c = 0;

        if (const auto length = decodeStrictUtf8 (bytes + pos, numBytes - pos, c))
        {
            out.write (bytes + pos, length);
            pos += length;
            continue;
        }

        const auto high = encodedSurrogate (bytes + pos, numBytes - pos);
        const auto low = high != 0 ? encodedSurrogate (bytes + pos + 3, numBytes - pos - 3) : 0;

        if (isHighSurrogate (high) && isLowSurrogate (low))
        {
            out.appendUTF8Char (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
            pos += 6;
        }
        else
        {
            out.appendUTF8Char (replacementCharacter);
            pos += high != 0 ? 3 : 1;
        }
    }

    return out.toUTF8();
}

juce::String XmlTextGuard::toWritableText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format,
                                           const Limits& limits)
{
    juce::XmlElement valid (element);
    replaceInvalidCharactersIn (valid);

    const auto text = valid.toString (format);
    const auto* utf8 = text.toRawUTF8();
    return isSafeToParse (utf8, std::strlen (utf8), limits) ? text : juce::String();
}

bool XmlTextGuard::needsNumberLimit (const juce::String& text)
{
    const auto parts = findNumberParts (text);
    return parts.exponentDigits > maxExponentDigits
        || (parts.plainWholeNumber && parts.wholeDigits > maxWholeNumberDigits);
}

juce::String XmlTextGuard::limitNumberText (const juce::String& text)
{
    const auto parts = findNumberParts (text);
    const juce::String utf8 (text);
    const auto* s = utf8.toRawUTF8();

    // The parts are byte offsets into ASCII text around them, so byte-wise slicing is exact.
    auto slice = [s] (int start, int end) { return juce::String (juce::CharPointer_UTF8 (s + start), juce::CharPointer_UTF8 (s + end)); };
    const int length = static_cast<int> (std::strlen (s));

    if (parts.exponentDigits > maxExponentDigits)
        return slice (0, parts.exponentDigitsStart) + "9999" + slice (parts.exponentDigitsEnd, length);

    if (parts.plainWholeNumber && parts.wholeDigits > maxWholeNumberDigits)
        return slice (0, parts.mantissaStart) + juce::String::repeatedString ("9", maxWholeNumberDigits) + slice (parts.wholeEnd, length);

    return text;
}

float XmlTextGuard::toFloat (const juce::String& text)
{
    const auto number = limitNumberText (text).getDoubleValue();
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());

    return static_cast<float> (std::isfinite (number) ? juce::jlimit (-largest, largest, number) : number);
}
