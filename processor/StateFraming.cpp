#include "processor/StateFraming.h"

#include "processor/StateBlob.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// How many bytes one pull asks the source for at most, so that memory grows with what arrives,
// not with what a length field claims.
constexpr int pullPiece = 64 * 1024;

// The 64-bit zero that opens JUCE's trailer and the 64-bit length of its private data.
constexpr int trailerWordBytes = 8;

// The forms in which JUCE's value trees write the plain values a trailer may hold: a marker byte
// after the value's size, then the value.
constexpr juce::uint8 intMarker = 1, trueMarker = 2, falseMarker = 3, doubleMarker = 4, stringMarker = 5, int64Marker = 6;
constexpr int markerBytes = 1;
constexpr int intBytes = 4, wideBytes = 8;   // a 32-bit integer; a 64-bit integer or a double

// A compressed integer: a byte telling the count of the little-endian bytes that follow (with
// its top bit for a negative number); at most four of them.
constexpr juce::uint8 negativeFlag = 0x80;
constexpr int largestCompressedBytes = 4;

constexpr juce::uint8 firstPrintable = 0x20, lastPrintable = 0x7e;

// Pulls bytes from the source into the part, exactly as many as asked for.
class PartReader
{
public:
    PartReader (const StateFraming::Source& sourceToUse, std::vector<juce::uint8>& partToFill)
        : source (sourceToUse), part (partToFill)
    {
    }

    // Up to numBytes bytes into buffer, fewer only at the end of the source; -1 when a read
    // failed or claimed more bytes than it was asked for.
    int readUpTo (void* buffer, int numBytes)
    {
        int filled = 0;

        while (filled < numBytes)
        {
            const auto asked = numBytes - filled;
            const auto delivered = source (static_cast<char*> (buffer) + filled, asked);

            if (delivered < 0 || delivered > asked)
                return -1;

            if (delivered == 0)
                break;

            filled += delivered;
        }

        return filled;
    }

    // Appends exactly numBytes bytes to the part; false when the source ends or fails first, or
    // the part would grow beyond largestPart.
    bool append (juce::int64 numBytes)
    {
        if (numBytes < 0 || (juce::int64) part.size() + numBytes > StateFraming::largestPart)
            return false;

        while (numBytes > 0)
        {
            const auto piece = (int) std::min<juce::int64> (numBytes, pullPiece);
            const auto start = part.size();
            part.resize (start + (size_t) piece);

            if (readUpTo (part.data() + start, piece) != piece)
                return false;

            numBytes -= piece;
        }

        return true;
    }

    // Appends one byte to the part and gives it.
    bool appendByte (juce::uint8& byte)
    {
        if (! append (1))
            return false;

        byte = part.back();
        return true;
    }

    size_t size() const noexcept  { return part.size(); }
    const juce::uint8* at (size_t offset) const noexcept  { return part.data() + offset; }

private:
    const StateFraming::Source& source;
    std::vector<juce::uint8>& part;
};

bool isNameCharacter (juce::uint8 c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// A type or property name as JUCE's stream reader takes it: bytes up to a zero, of which the
// first, c, is in the part already. Only a short name of plain characters is accepted: every name
// becomes an identifier in JUCE's global pool.
bool readNameFrom (PartReader& in, juce::uint8 c)
{
    for (int i = 0;; ++i)
    {
        if (c == 0)
            return i > 0;

        if (! isNameCharacter (c) || i == StateFraming::maxPrivateNameBytes || ! in.appendByte (c))
            return false;
    }
}

bool readName (PartReader& in)
{
    juce::uint8 first = 0;
    return in.appendByte (first) && readNameFrom (in, first);
}

// A compressed integer that is not negative, read as JUCE's readCompressedInt reads it.
bool readCount (PartReader& in, int& count)
{
    juce::uint8 sizeByte = 0;

    if (! in.appendByte (sizeByte))
        return false;

    if ((sizeByte & negativeFlag) != 0 || sizeByte > largestCompressedBytes)
        return false;

    juce::uint32 value = 0;

    for (int i = 0; i < sizeByte; ++i)
    {
        juce::uint8 byte = 0;

        if (! in.appendByte (byte))
            return false;

        value |= (juce::uint32) byte << (8 * i);
    }

    if (value > (juce::uint32) std::numeric_limits<int>::max())
        return false;

    count = (int) value;
    return true;
}

// A property's value: its size, its marker and exactly the bytes JUCE's reader takes for that
// marker. Lists, binary data and markers JUCE's reader skips are refused: a trailer holds none.
bool readValue (PartReader& in)
{
    int size = 0;
    juce::uint8 marker = 0;

    if (! readCount (in, size) || size < markerBytes || ! in.appendByte (marker))
        return false;

    const auto valueBytes = size - markerBytes;

    switch (marker)
    {
        case trueMarker:
        case falseMarker:
            return valueBytes == 0;

        case intMarker:
            return valueBytes == intBytes && in.append (intBytes);

        case int64Marker:
        case doubleMarker:
            return valueBytes == wideBytes && in.append (wideBytes);

        case stringMarker:
        {
            // Printable characters and the zero that ends them, as JUCE writes a string.
            if (valueBytes < 1 || valueBytes > StateFraming::maxPrivateStringBytes)
                return false;

            const auto start = in.size();

            if (! in.append (valueBytes))
                return false;

            const auto* text = in.at (start);

            return text[valueBytes - 1] == 0
                && std::all_of (text, text + valueBytes - 1, [] (juce::uint8 c) { return c >= firstPrintable && c <= lastPrintable; });
        }

        default:
            return false;
    }
}

// JUCE's private data: a value tree with a type, a few properties and no children; the first
// byte of its type is in the part already.
bool readPrivateDataFrom (PartReader& in, juce::uint8 first)
{
    int numProperties = 0, numChildren = 0;

    if (! readNameFrom (in, first) || ! readCount (in, numProperties) || numProperties > StateFraming::maxPrivateProperties)
        return false;

    for (int i = 0; i < numProperties; ++i)
        if (! readName (in) || ! readValue (in))
            return false;

    return readCount (in, numChildren) && numChildren == 0;
}

juce::int64 littleEndianInt64 (const juce::uint8* bytes) noexcept
{
    juce::uint64 value = 0;

    for (int i = wideBytes; --i >= 0;)
        value = (value << 8) | bytes[i];

    return (juce::int64) value;
}

// The trailer after the blob, from its private data on (its opening zero is in the part already).
bool readTrailerAfterItsZero (PartReader& in)
{
    const auto privateStart = in.size();
    juce::uint8 first = 0;

    if (! in.appendByte (first))
        return false;

    // A processor with a bypass parameter of its own gets no private data from JUCE's client: the
    // length, 0, follows at once. Private data never starts with a zero byte, as its type has a
    // name.
    const bool noPrivateData = first == 0;

    if (! noPrivateData && ! readPrivateDataFrom (in, first))
        return false;

    const auto lengthStart = noPrivateData ? privateStart : in.size();
    const auto privateBytes = (juce::int64) (lengthStart - privateStart);

    // The rest of the length: without private data, its first byte is in the part already.
    if (! in.append ((juce::int64) (lengthStart + trailerWordBytes - in.size()))
        || littleEndianInt64 (in.at (lengthStart)) != privateBytes)
        return false;

    const auto markStart = in.size();

    return in.append (StateFraming::trailerMarkBytes)
        && std::memcmp (in.at (markStart), StateFraming::trailerMark, (size_t) StateFraming::trailerMarkBytes) == 0;
}
} // namespace

StateFraming::Result StateFraming::read (const Source& source)
{
    Result result;
    std::vector<juce::uint8> part;
    PartReader in (source, part);

    // The blob's header. A source that delivers nothing at all holds no state here.
    part.resize (stateBlobHeaderBytes);
    const auto headerRead = in.readUpTo (part.data(), stateBlobHeaderBytes);

    if (headerRead == 0)
    {
        result.outcome = Outcome::nothing;
        return result;
    }

    if (headerRead != stateBlobHeaderBytes || juce::ByteOrder::littleEndianInt (part.data()) != stateBlobMagic)
        return result;

    // The text's length, with the zero byte after the text; read as a signed number, as the
    // plug-in's reader does.
    const auto textBytes = (juce::int32) juce::ByteOrder::littleEndianInt (part.data() + 4);
    constexpr int terminatorBytes = 1;

    if (textBytes <= 0 || stateBlobHeaderBytes + (juce::int64) textBytes + terminatorBytes > largestPart
        || ! in.append ((juce::int64) textBytes + terminatorBytes))
        return result;

    // A length one too large takes the zero after the text into the text, one too small leaves
    // the text's last byte where the zero belongs: the text holds no zero, and the zero follows.
    const auto* text = in.at (stateBlobHeaderBytes);

    if (text[textBytes] != 0 || std::memchr (text, 0, (size_t) textBytes) != nullptr)
        return result;

    const auto blobBytes = part.size();

    // JUCE's trailer starts with eight zero bytes; anything else after the blob, or nothing, is
    // not the plug-in's.
    juce::uint8 lead[trailerWordBytes] {};
    const auto leadRead = in.readUpTo (lead, trailerWordBytes);

    if (leadRead < 0)
        return result;

    const bool trailerFollows = leadRead == trailerWordBytes
                             && std::all_of (std::begin (lead), std::end (lead), [] (juce::uint8 b) { return b == 0; });

    if (! trailerFollows)
    {
        result.lookedAhead = leadRead;
    }
    else
    {
        if (blobBytes + trailerWordBytes > (size_t) largestPart)
            return result;

        part.insert (part.end(), std::begin (lead), std::end (lead));

        if (! readTrailerAfterItsZero (in))
            return result;
    }

    result.outcome = Outcome::found;
    result.part = juce::MemoryBlock (part.data(), part.size());
    return result;
}
