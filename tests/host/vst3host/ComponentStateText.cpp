/*
 * Reads and rewrites the blob at the front of a component state: the magic, a 32-bit little-endian
 * length, the text, then one more byte, followed by whatever trailing bytes the state holds.
 * findTextLength checks the header and the size, and each public function calls it first and
 * returns nothing when it fails. readStateText decodes the text, and readWrapperData copies
 * everything after the byte that follows the text. replaceStateText writes a fresh header and the
 * new text, then copies the old byte after the text and the tail unchanged.
 */
#include "host/vst3host/ComponentStateText.h"

namespace
{
constexpr size_t headerSize = 8;            // magic and length
constexpr size_t magicSize = 4;
const char* const stateMagic = "VC2!";

// The text's length, when the state starts with a whole blob.
std::optional<size_t> findTextLength (const juce::MemoryBlock& state)
{
    // The state needs the header and at least the one byte after the text, so a 9-byte state whose
    // length field is 0 still counts as a whole blob holding empty text.
    if (state.getSize() < headerSize + 1 || std::memcmp (state.getData(), stateMagic, magicSize) != 0)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (state.getData()) + magicSize);

    // The length must leave that byte inside the state: a 20-byte state allows at most 11 (20 - 8
    // - 1). The size check above keeps this subtraction from wrapping.
    if (length > state.getSize() - headerSize - 1)
        return {};

    return length;
}
} // namespace

std::optional<juce::String> readStateText (const juce::MemoryBlock& componentState)
{
    const auto length = findTextLength (componentState);

    if (! length.has_value())
        return {};

    const auto* text = static_cast<const char*> (componentState.getData()) + headerSize;
    return juce::String::fromUTF8 (text, (int) *length);
}

std::optional<juce::MemoryBlock> readWrapperData (const juce::MemoryBlock& componentState)
{
    const auto length = findTextLength (componentState);

    if (! length.has_value())
        return {};

    // The blob ends after the byte that follows the text: a length of 5 gives 14, and the
    // wrapper's bytes start at offset 14.
    const auto blobSize = headerSize + *length + 1;
    return juce::MemoryBlock (static_cast<const char*> (componentState.getData()) + blobSize,
                              componentState.getSize() - blobSize);
}

std::optional<juce::MemoryBlock> replaceStateText (const juce::MemoryBlock& componentState, const juce::String& text)
{
    const auto length = findTextLength (componentState);

    if (! length.has_value())
        return {};

    // The length field counts UTF-8 bytes, not characters, so multi-byte characters make it larger
    // than the string's length.
    const auto utf8Size = text.getNumBytesAsUTF8();
    const auto* bytes = static_cast<const char*> (componentState.getData());
    const auto tailStart = headerSize + *length;    // the blob's zero byte, then the wrapper's bytes

    juce::MemoryOutputStream out;
    out.write (stateMagic, magicSize);
    out.writeInt ((int) utf8Size);                  // little-endian
    out.write (text.toRawUTF8(), utf8Size);
    out.write (bytes + tailStart, componentState.getSize() - tailStart);
    return out.getMemoryBlock();
}
