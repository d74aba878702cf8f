#include "processor/StateBlob.h"

#include "storage/XmlTextGuard.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr XmlTextGuard::Limits stateTextLimits { XmlTextGuard::defaultMaxDepth, maxStateAttributesPerElement,
                                                 maxStateAttributes };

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

// The length of the text as the reader sees it: up to its first zero byte. Only the first
// maxStateTextBytes + 1 bytes are looked at, as a longer text is refused anyway.
int readableLength (const char* text, int numBytes) noexcept
{
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, static_cast<size_t> (juce::jmin (numBytes, maxStateTextBytes + 1))));
    return zero != nullptr ? static_cast<int> (zero - text) : numBytes;
}

// False when the text nests (or could nest) deeper than maxStateMarkupOpenings, or declares a
// document type: JUCE's reader expands declared entities without any limit, so one
// self-referencing entity recurses until the stack is gone; a state of ours declares none.
bool hasBoundedMarkup (const char* text, int numBytes) noexcept
{
    int openings = 0;

    for (int i = 0; i < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        if (++openings > maxStateMarkupOpenings || startsWithDoctype (text + i, numBytes - i))
            return false;
    }

    return true;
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
    if (data == nullptr || sizeInBytes <= stateBlobHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlobMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    const char* text = bytes + stateBlobHeaderBytes;
    const int numBytes = readableLength (text, juce::jmin (length, sizeInBytes - stateBlobHeaderBytes));

    if (numBytes > maxStateTextBytes || ! hasBoundedMarkup (text, numBytes))
        return {};

    // Refuses, unread, what JUCE's reader would loop, recurse or assert on.
    auto xml = XmlTextGuard::parse (text, static_cast<size_t> (numBytes), stateTextLimits);

    if (xml != nullptr)
        removeTextElements (*xml);

    return xml;
}

bool writeStateBlob (const juce::XmlElement& state, juce::MemoryBlock& destData)
{
    destData.reset();
    const auto text = XmlTextGuard::toWritableText (state, juce::XmlElement::TextFormat().singleLine(), stateTextLimits);

    if (text.isEmpty())
        return false;

    // The text is ASCII, so its bytes are its characters.
    const auto textBytes = text.getNumBytesAsUTF8();
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt (static_cast<int> (stateBlobMagic));
        out.writeInt (static_cast<int> (textBytes));
        out.write (text.toRawUTF8(), textBytes);
        out.writeByte (0);
    }

    if (readStateXml (destData.getData(), static_cast<int> (destData.getSize())) != nullptr)
        return true;

    destData.reset();
    return false;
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
        // A number text with a long exponent would overflow JUCE's conversion.
        const auto text = value->isString() ? value->toString() : juce::String();
        const auto limited = value->isString() ? XmlTextGuard::limitNumberText (text) : juce::String();
        const auto number = value->isString() ? limited.getDoubleValue() : static_cast<double> (*value);
        const auto usable = std::isfinite (number)
                                ? juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), number)
                                : static_cast<double> (range.convertFrom0to1 (parameter->getDefaultValue()));

        if (usable != number || limited != text)
            child.setProperty (parameterValueKey, usable, nullptr);
    }
}
