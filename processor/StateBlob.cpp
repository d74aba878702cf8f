#include "processor/StateBlob.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 xmlStateMagic = 0x21324356;   // "VC2!" read as a little-endian number
constexpr int headerBytes = 8;                       // the magic and the length field

const juce::Identifier parameterIdKey { "id" };
const juce::Identifier parameterValueKey { "value" };

bool startsWithDoctype (const char* text, int numBytes) noexcept
{
    static constexpr char doctype[] = "<!doctype";
    constexpr int doctypeBytes = static_cast<int> (sizeof (doctype)) - 1;

    if (numBytes < doctypeBytes)
        return false;

    for (int i = 0; i < doctypeBytes; ++i)
        if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (static_cast<unsigned char> (text[i])))
            != static_cast<juce::juce_wchar> (doctype[i]))
            return false;

    return true;
}

// False when the text nests (or could nest) deeper than maxStateMarkupOpenings, or declares a
// document type: JUCE's reader expands declared entities without any limit, so one
// self-referencing entity recurses until the stack is gone; a state of ours declares none.
// The text ends at its first zero byte, as the reader sees it.
bool hasBoundedMarkup (const char* text, int numBytes) noexcept
{
    int openings = 0;

    for (int i = 0; i < numBytes && text[i] != 0; ++i)
    {
        if (text[i] != '<')
            continue;

        if (++openings > maxStateMarkupOpenings || startsWithDoctype (text + i, numBytes - i))
            return false;
    }

    return true;
}

bool isAsciiLetter (juce::juce_wchar c) noexcept   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit (juce::juce_wchar c) noexcept    { return c >= '0' && c <= '9'; }

bool isXmlNameStart (juce::juce_wchar c) noexcept
{
    return isAsciiLetter (c) || c == '_' || c == ':'
        || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
        || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
        || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
        || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isXmlNameBody (juce::juce_wchar c) noexcept
{
    return isXmlNameStart (c) || isAsciiDigit (c) || c == '-' || c == '.' || c == 0xb7
        || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

// Every character JUCE's reader may take into a name, whatever the locale: a superset, so a
// name it reads is always part of one checked here.
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    return c >= 0x80 || isAsciiLetter (c) || isAsciiDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isMarkupSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// JUCE's reader takes tag and attribute names it has not checked, and its elements then complain
// in debug builds about names no XML allows ("9a", "-x"). This walks the markup the way the
// reader does and refuses such a name; where damaged markup leaves the reader's path unclear it
// checks more than the reader would read. The text must be valid UTF-8.
class MarkupNames
{
public:
    MarkupNames (const char* textToScan, int numBytes) noexcept : text (textToScan), size (numBytes) {}

    bool areAllValid() noexcept
    {
        while (! atEnd())
        {
            if (text[pos] != '<')
            {
                ++pos;
                continue;
            }

            if (skipCommentOrInstruction() || skipPastIfAt ("<![CDATA[", "]]>"))
                continue;

            ++pos;

            if (atEnd() || text[pos] == '/')
                continue;

            if (text[pos] == '!')
                return false;   // declarations: a state has none, and the reader fails on them

            skipSpaces();

            if (! readName() || ! tagBodyIsValid())
                return false;
        }

        return true;
    }

private:
    bool atEnd() const noexcept { return pos >= size || text[pos] == 0; }

    bool isAt (const char* marker) const noexcept
    {
        for (int i = 0; marker[i] != 0; ++i)
            if (pos + i >= size || text[pos + i] != marker[i])
                return false;

        return true;
    }

    bool skipPastIfAt (const char* opening, const char* closing) noexcept
    {
        if (! isAt (opening))
            return false;

        for (pos += static_cast<int> (std::strlen (opening)); ! atEnd(); ++pos)
        {
            if (isAt (closing))
            {
                pos += static_cast<int> (std::strlen (closing));
                return true;
            }
        }

        return true;
    }

    bool skipCommentOrInstruction() noexcept
    {
        return skipPastIfAt ("<!--", "-->") || skipPastIfAt ("<?", "?>");
    }

    // Spaces, comments and processing instructions, as the reader skips them between names.
    void skipSpaces() noexcept
    {
        for (;;)
        {
            if (! atEnd() && isMarkupSpace (text[pos]))
                ++pos;
            else if (! skipCommentOrInstruction())
                return;
        }
    }

    juce::juce_wchar peek (int& next) const noexcept
    {
        juce::CharPointer_UTF8 p (text + pos);
        const auto c = p.getAndAdvance();
        next = static_cast<int> (p.getAddress() - text);
        return c;
    }

    // Reads a name at the current position, if any; false when it is not a valid XML name.
    bool readName() noexcept
    {
        bool first = true;

        while (! atEnd())
        {
            int next = 0;
            const auto c = peek (next);

            if (! isNameCharacter (c))
                break;

            if (first ? ! isXmlNameStart (c) : ! isXmlNameBody (c))
                return false;

            first = false;
            pos = next;
        }

        return true;
    }

    // The attributes after a tag's name, up to its end or to where the reader gives the element up.
    bool tagBodyIsValid() noexcept
    {
        for (;;)
        {
            skipSpaces();

            if (atEnd())
                return true;

            if (text[pos] == '>' || isAt ("/>"))
            {
                pos += text[pos] == '>' ? 1 : 2;
                return true;
            }

            int next = 0;

            if (! isNameCharacter (peek (next)))
                return true;

            if (! readName())
                return false;

            skipSpaces();

            if (atEnd() || text[pos++] != '=')
                return true;

            skipSpaces();

            if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
                return true;

            const char quote = text[pos++];

            while (! atEnd() && text[pos] != quote)
                ++pos;

            if (! atEnd())
                ++pos;
        }
    }

    const char* text;
    int size;
    int pos = 0;

    JUCE_DECLARE_NON_COPYABLE (MarkupNames)
};

// JUCE's XML reader steps over a whole UTF-8 sequence at a time without looking at the bytes it
// skips, so a truncated sequence at the end would carry it past the text's terminator.
bool isSafeToParse (const char* text, int numBytes) noexcept
{
    return hasBoundedMarkup (text, numBytes)
        && juce::CharPointer_UTF8::isValidString (text, numBytes)
        && MarkupNames (text, numBytes).areAllValid();
}

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlStateMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    const int numBytes = juce::jmin (length, sizeInBytes - headerBytes);
    const char* text = bytes + headerBytes;

    if (! isSafeToParse (text, numBytes))
        return {};

    auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes)));

    if (xml != nullptr)
        removeTextElements (*xml);

    return xml;
}

void limitParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    // JUCE's value-tree state takes a value from every child that names a parameter, whatever
    // the child's type.
    for (auto child : state)
    {
        auto* parameter = parameters.getParameter (child.getProperty (parameterIdKey).toString());
        const auto* value = child.getPropertyPointer (parameterValueKey);

        if (parameter == nullptr || value == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = static_cast<double> (*value);
        const auto usable = std::isfinite (number)
                                ? juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), number)
                                : static_cast<double> (range.convertFrom0to1 (parameter->getDefaultValue()));

        if (usable != number)
            child.setProperty (parameterValueKey, usable, nullptr);
    }
}
