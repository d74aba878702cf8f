/*
 * Exercises StateFraming::read, which pulls a saved state through a callback that returns the
 * bytes it delivered on each call. It reports one of three outcomes: it found a plug-in part (with
 * the part's bytes and how far it read past it), it refused the input, or it got nothing. The
 * helpers in the anonymous namespace build states byte by byte: a "VC2!" blob of XML text,
 * optionally followed by JUCE's trailer of private value-tree data, then host bytes. SourceOfBytes
 * serves those bytes in pieces of a chosen size and can misreport its counts, and frame() wires it
 * to read. The three tests cover accepted layouts, layouts whose lengths or contents do not add
 * up, and sources that fail or never end.
 */
#include "processor/StateFraming.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
// The state text whose UTF-8 bytes fill the blob every test starts from; blobOf adds the
// terminating zero itself.
const juce::String stateText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessaline version=\"1\" badge=\"0\"/>";

// Lays out a blob: the 4-byte magic, textBytes as a 32-bit little-endian int
// (MemoryOutputStream::writeInt), the text, then one zero byte. The length leaves out that zero,
// so a blob is textBytes + 9 bytes long. The refusal tests rewrite the length to check that the
// zero must fall exactly where the length says.
juce::MemoryBlock blobOf (const char* text, int textBytes)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (textBytes);
    out.write (text, (size_t) textBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// getNumBytesAsUTF8 counts bytes rather than characters, matching what blobOf copies from
// toRawUTF8.
const juce::MemoryBlock blob = blobOf (stateText.toRawUTF8(), (int) stateText.getNumBytesAsUTF8());

// Private data as JUCE's VST3 client writes it: a value tree of its own type.
juce::MemoryBlock privateDataOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A tree of JUCE's private-data type that holds only the Bypass flag.
juce::ValueTree bypassTree (bool bypassed)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypassed, nullptr);
    return tree;
}

// The trailer JUCE's client appends: a 64-bit zero, the private data, its 64-bit length (or the
// one given) and the mark.
juce::MemoryBlock trailerOf (const juce::MemoryBlock& privateData, juce::int64 toldLength = -1)
{
    // A negative toldLength means the true size; a test can pass another value, such as
    // privateBytes - 1. operator<< writes the block's raw bytes with no length prefix, so the only
    // length on record is the one written before the mark.
    juce::MemoryOutputStream out;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 (toldLength >= 0 ? toldLength : (juce::int64) privateData.getSize());
    out.write (StateFraming::trailerMark, StateFraming::trailerMarkBytes);
    return out.getMemoryBlock();
}

// Appends the pieces in order; an empty list gives an empty block.
juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> pieces)
{
    juce::MemoryBlock joined;

    for (const auto& piece : pieces)
        joined.append (piece.getData(), piece.getSize());

    return joined;
}

// Each value is cast to uint8, so 0xff becomes the single byte 255.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto value : values)
    {
        const auto byte = (juce::uint8) value;
        block.append (&byte, 1);
    }

    return block;
}

// strlen stops at the first zero and leaves it out, so callers that need the terminator add bytes
// ({ 0 }).
juce::MemoryBlock text (const char* characters)
{
    return juce::MemoryBlock (characters, std::strlen (characters));
}

// Private data spelled out byte by byte: the type, a property count, properties, a child count.
juce::MemoryBlock typeBypass()  { return join ({ text ("JUCEPrivateData"), bytes ({ 0 }) }); }
// Like typeBypass, the name ends in the zero byte that JUCE's stream format puts after each
// string.
juce::MemoryBlock bypassName()  { return join ({ text ("Bypass"), bytes ({ 0 }) }); }
juce::MemoryBlock trueValue()   { return bytes ({ 1, 1, 2 }); }   // size 1, marker "true"
// Counts and sizes use JUCE's compressed-int form: a first byte giving how many little-endian
// bytes follow. A lone 0 is therefore zero, and { 1, 1 } is one.
juce::MemoryBlock noChildren()  { return bytes ({ 0 }); }

// children defaults to an empty child list, so most cases vary only the count and the properties.
juce::MemoryBlock privateWith (const juce::MemoryBlock& countAndProperties, const juce::MemoryBlock& children = noChildren())
{
    return join ({ typeBypass(), countAndProperties, children });
}

// A property count of one in its shortest form, the Bypass name, then whatever value bytes the
// case supplies, well formed or not.
juce::MemoryBlock oneProperty (const juce::MemoryBlock& value)
{
    return join ({ bytes ({ 1, 1 }), bypassName(), value });
}

// A read callback over contents. Each call copies up to numBytes from position and returns the
// count delivered, or 0 once the contents are spent. It is handed to read through std::ref so that
// position advances in this object from call to call.
struct SourceOfBytes
{
    juce::MemoryBlock contents;
    int largestPiece = 0;        // 0: as many as asked
    bool claimsMore = false;     // every read reports one byte more than it delivered
    size_t position = 0;

    int operator() (void* buffer, int numBytes)
    {
        // With largestPiece 1, a request for 8 bytes gets only 1, which drives the framing through
        // byte-at-a-time reads.
        const auto piece = (size_t) (largestPiece > 0 ? std::min (numBytes, largestPiece) : numBytes);
        // Clamped to what is left, so a read at the end delivers 0 instead of copying past
        // contents.
        const auto delivered = std::min (piece, contents.getSize() - position);

        if (delivered > 0)
            std::memcpy (buffer, contents.begin() + position, delivered);

        position += delivered;
        // The extra byte is added only when something was delivered, so the end of the data still
        // reads as 0 even with claimsMore set.
        return (int) delivered + (claimsMore && delivered > 0 ? 1 : 0);
    }
};

// Reads contents once through a fresh source, in whole reads or in pieces of at most largestPiece
// bytes.
StateFraming::Result frame (const juce::MemoryBlock& contents, int largestPiece = 0)
{
    SourceOfBytes source { contents, largestPiece };
    return StateFraming::read (std::ref (source));
}
} // namespace

// What the framing accepts as the plug-in's part, from streams holding it alone or followed by the
// host's bytes, read whole or a byte at a time; and that JUCE's value-tree reader takes exactly
// the private data the framing accepted, no byte more or less.
TEST (StateFraming, FindsThePartAndNothingBeyondIt)
{
    // One property of each plain kind (bool, int, 64-bit int, double, string), so the case below
    // shows that each of them is accepted in private data.
    juce::ValueTree manyKinds ("JUCEPrivateData");
    manyKinds.setProperty ("Bypass", false, nullptr);
    manyKinds.setProperty ("int", 7, nullptr);
    manyKinds.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    manyKinds.setProperty ("double", 0.5, nullptr);
    manyKinds.setProperty ("text", "on", nullptr);

    const auto hostBytes = text ("HOSTDATA and more");
    const auto withTrailer = join ({ blob, trailerOf (privateDataOf (bypassTree (true))) });
    // What JUCE's client writes for a processor with a bypass parameter of its own.
    const auto withEmptyTrailer = join ({ blob, trailerOf ({}) });

    const struct
    {
        const char* name;
        juce::MemoryBlock contents;
        juce::MemoryBlock part;
        // How many bytes past the part the framing is expected to consume. With a trailer this is
        // 0. After a bare blob it reads the 8 bytes where a trailer's leading 64-bit zero would
        // sit: "HOSTDATA…" gives 8, and "abc" gives all 3 there are.
        int lookedAhead;
    } cases[] = {
        { "the blob and JUCE's trailer", withTrailer, withTrailer, 0 },
        { "followed by the host's bytes", join ({ withTrailer, hostBytes }), withTrailer, 0 },
        { "private data of every plain kind", join ({ blob, trailerOf (privateDataOf (manyKinds)) }),
          join ({ blob, trailerOf (privateDataOf (manyKinds)) }), 0 },
        { "a count written in more bytes than it needs",
          join ({ blob, trailerOf (privateWith (join ({ bytes ({ 2, 1, 0 }), bypassName(), trueValue() }))) }),
          join ({ blob, trailerOf (privateWith (join ({ bytes ({ 2, 1, 0 }), bypassName(), trueValue() }))) }), 0 },
        { "a trailer without private data", withEmptyTrailer, withEmptyTrailer, 0 },
        { "a trailer without private data, followed by the host's bytes", join ({ withEmptyTrailer, hostBytes }), withEmptyTrailer, 0 },
        { "the blob alone", blob, blob, 0 },
        { "the blob alone, followed by the host's bytes", join ({ blob, hostBytes }), blob, 8 },
        { "the blob alone, followed by three bytes", join ({ blob, text ("abc") }), blob, 3 },
    };

    for (const auto& c : cases)
    {
        // Each case is read once in whole reads and once a byte per read, and both must agree on
        // outcome, part and look-ahead.
        for (const int piece : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (c.name) + (piece > 0 ? ", a byte a read" : ", whole reads"));
            const auto result = frame (c.contents, piece);
            // ASSERT ends the whole test on a wrong outcome, since part and lookedAhead only mean
            // something when the part was found.
            ASSERT_EQ (result.outcome, StateFraming::Outcome::found);
            EXPECT_EQ (result.part, c.part);
            EXPECT_EQ (result.lookedAhead, c.lookedAhead);
        }

        // A part the size of the blob carries no trailer, so there is no private data to hand to
        // JUCE's reader.
        if (c.part.getSize() == blob.getSize())
            continue;

        // JUCE's client takes the private data's length from before the mark and reads the tree
        // from there, unless the length is 0: it must end exactly where the length says.
        const auto& part = c.part;
        // The 64-bit length sits just before the mark, so it starts trailerMarkBytes + 8 bytes
        // before the end of the part.
        const auto lengthAt = part.getSize() - (size_t) StateFraming::trailerMarkBytes - sizeof (juce::int64);
        // Read as little-endian, the byte order writeInt64 used in trailerOf.
        const auto privateBytes = (size_t) juce::ByteOrder::littleEndianInt64 (part.begin() + lengthAt);

        // Empty trailers store length 0, and JUCE's client reads no tree then, so there is nothing
        // to check.
        if (privateBytes == 0)
            continue;

        // The stream spans exactly privateBytes bytes ending at the length field; false makes it
        // read the part's memory in place.
        juce::MemoryInputStream privateData (part.begin() + lengthAt - privateBytes, privateBytes, false);
        const auto tree = juce::ValueTree::readFromStream (privateData);
        EXPECT_TRUE (tree.isValid()) << c.name;
        // A tree that stops short of the length leaves the stream unexhausted; one that needs
        // bytes beyond it comes out invalid.
        EXPECT_TRUE (privateData.isExhausted()) << c.name;
    }
}

// Every length and count is checked against the bytes that follow: a state whose lengths do not add
// up, or whose private data is not a small tree of plain values as JUCE writes it, is refused.
TEST (StateFraming, RefusesWhatDoesNotAddUp)
{
    const auto textBytes = (int) stateText.getNumBytesAsUTF8();
    const auto privateData = privateDataOf (bypassTree (true));
    const auto privateBytes = (juce::int64) privateData.getSize();
    const auto trailer = trailerOf (privateData);

    // Copies the well-formed state and overwrites bytes 4 to 7, the text length after the magic,
    // with a little-endian 32-bit value. The int64 parameter carries 0x80000000 through unchanged
    // to the uint32 cast.
    const auto withTextLength = [&] (juce::int64 length)
    {
        auto state = join ({ blob, trailer });
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        state.copyFrom (&littleEndian, 4, sizeof (littleEndian));
        return state;
    };

    const auto withPrivate = [&] (const juce::MemoryBlock& data) { return join ({ blob, trailerOf (data) }); };
    // One byte over maxPrivateNameBytes; it is used as a tree type.
    const auto longName = juce::String::repeatedString ("n", StateFraming::maxPrivateNameBytes + 1);

    // A one-byte count of maxPrivateProperties + 1. The loop below appends that many Bypass
    // properties, so the bytes agree with the count and only the limit is exceeded.
    auto tooManyProperties = bytes ({ 1, StateFraming::maxPrivateProperties + 1 });
    const auto property = join ({ bypassName(), trueValue() });

    // i runs from 0 to maxPrivateProperties inclusive, giving maxPrivateProperties + 1 copies.
    for (int i = 0; i <= StateFraming::maxPrivateProperties; ++i)
        tooManyProperties.append (property.getData(), property.getSize());

    // Each value below is a compressed size, then a marker byte, then data. { 2, 2, 0 } gives the
    // one-byte true marker a size of two. { 4, 1, 1, 2, 3 } gives an integer only three data
    // bytes. { 3, 5, 'o', 'n' } is a string without its zero. { 4, 0xff, 0xff, 0xff, 0x7f } is
    // 2^31 - 1 in four bytes, and 0x81 sets the sign bit of a count.
    const struct
    {
        const char* name;
        juce::MemoryBlock contents;
    } cases[] = {
        { "a few bytes", text ("VC2") },
        { "another magic", join ({ text ("VC3!"), juce::MemoryBlock (blob.begin() + 4, blob.getSize() - 4) }) },
        { "a text length of zero", withTextLength (0) },
        { "a text length with its top bit", withTextLength (0x80000000u) },
        { "a text length one too small", withTextLength (textBytes - 1) },
        { "a text length one too large", withTextLength (textBytes + 1) },
        { "a text length beyond the largest part", withTextLength (StateFraming::largestPart) },
        { "a text cut short", juce::MemoryBlock (blob.getData(), blob.getSize() - 2) },
        { "a zero inside the text", blobOf ("<a>\0</a>", 8) },
        { "a private length one too small", join ({ blob, trailerOf (privateData, privateBytes - 1) }) },
        { "a private length one too large", join ({ blob, trailerOf (privateData, privateBytes + 1) }) },
        { "a private length of zero", join ({ blob, trailerOf (privateData, 0) }) },
        { "another mark", join ({ blob, juce::MemoryBlock (trailer.getData(), trailer.getSize() - 1), text ("b") }) },
        { "a trailer cut short", join ({ blob, juce::MemoryBlock (trailer.getData(), trailer.getSize() - 1) }) },
        { "a trailer of zeros only", join ({ blob, juce::MemoryBlock (64, true) }) },
        { "no private data, a length of one", join ({ blob, trailerOf ({}, 1) }) },
        { "no private data, a length of the whole trailer", join ({ blob, trailerOf ({}, 31) }) },
        { "no private data, the trailer cut short", join ({ blob, juce::MemoryBlock (trailerOf ({}).getData(), 30) }) },
        { "an empty type", withPrivate (join ({ bytes ({ 0 }), bytes ({ 0 }), noChildren() })) },
        { "a type with a space", withPrivate (join ({ text ("JUCE Data"), bytes ({ 0, 0 }), noChildren() })) },
        { "a type too long", withPrivate (join ({ text (longName.toRawUTF8()), bytes ({ 0, 0 }), noChildren() })) },
        { "2^31 - 1 properties in a few bytes", withPrivate (privateWith (join ({ bytes ({ 4, 0xff, 0xff, 0xff, 0x7f }),
                                                                                   bypassName(), trueValue() }))) },
        { "more properties than private data holds", withPrivate (privateWith (tooManyProperties)) },
        { "a negative count of properties", withPrivate (privateWith (bytes ({ 0x81, 1 }))) },
        { "a count of five bytes", withPrivate (privateWith (bytes ({ 5, 1, 0, 0, 0, 0 }))) },
        { "a child", withPrivate (privateWith (oneProperty (trueValue()), join ({ bytes ({ 1, 1 }), typeBypass(), bytes ({ 0, 0 }) }))) },
        { "a value of no bytes", withPrivate (privateWith (oneProperty (bytes ({ 0 })))) },
        { "a list", withPrivate (privateWith (oneProperty (bytes ({ 2, 7, 0 })))) },
        { "binary data", withPrivate (privateWith (oneProperty (bytes ({ 2, 8, 0x55 })))) },
        { "a marker JUCE skips", withPrivate (privateWith (oneProperty (bytes ({ 1, 9 })))) },
        { "a true of two bytes", withPrivate (privateWith (oneProperty (bytes ({ 2, 2, 0 })))) },
        { "an integer of three bytes", withPrivate (privateWith (oneProperty (bytes ({ 4, 1, 1, 2, 3 })))) },
        { "a string without its zero", withPrivate (privateWith (oneProperty (bytes ({ 3, 5, 'o', 'n' })))) },
        { "a string with a control character", withPrivate (privateWith (oneProperty (bytes ({ 4, 5, 'o', 1, 0 })))) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case is read in whole reads and must be refused.
        EXPECT_EQ (frame (c.contents).outcome, StateFraming::Outcome::refused);
    }

    // An empty source gives nothing rather than refused, which keeps "no bytes at all" apart from
    // bytes that fail the checks.
    EXPECT_EQ (frame ({}).outcome, StateFraming::Outcome::nothing);
}

// A read that fails or claims more than it was asked for refuses the state; and however long the
// source goes on, reading stops where the largest part would end.
TEST (StateFraming, ReadsFailuresAndEndlessSourcesAreRefusedWithinTheBound)
{
    const auto whole = join ({ blob, trailerOf (privateDataOf (bypassTree (false))) });

    // With whole reads, each call reports one byte more than it was asked for, which read must not
    // take at its word.
    SourceOfBytes claimingMore { whole };
    claimingMore.claimsMore = true;
    EXPECT_EQ (StateFraming::read (std::ref (claimingMore)).outcome, StateFraming::Outcome::refused);

    // The source fails at the very start, after the magic, right after the blob where a trailer
    // may begin, and one byte before the trailer ends.
    for (const auto failAt : { (size_t) 0, (size_t) 4, blob.getSize(), whole.getSize() - 1 })
    {
        SCOPED_TRACE ((int) failAt);
        size_t position = 0;
        const auto result = StateFraming::read ([&] (void* buffer, int numBytes)
        {
            // Every byte before failAt is delivered first, so the failure lands exactly there and
            // then repeats on every later call.
            if (position >= failAt)
                return -1;

            const auto delivered = std::min ((size_t) numBytes, failAt - position);
            std::memcpy (buffer, whole.begin() + position, delivered);
            position += delivered;
            return (int) delivered;
        });

        EXPECT_EQ (result.outcome, StateFraming::Outcome::refused);
    }

    // A header claiming the longest text a part may hold, then 'x' without end.
    juce::MemoryOutputStream header;
    header.write ("VC2!", 4);
    // With 4 magic bytes, 4 length bytes and the one zero after the text, the blob this header
    // announces would end exactly at largestPart.
    header.writeInt ((int) (StateFraming::largestPart - 9));
    juce::int64 pulled = 0;

    const auto result = StateFraming::read ([&] (void* buffer, int numBytes)
    {
        // Header bytes still unserved, clamped to 0..numBytes. Once pulled passes the header size
        // this is 0, and the whole request is filled with 'x'.
        const auto fromHeader = (int) std::max<juce::int64> (0, std::min<juce::int64> (numBytes, (juce::int64) header.getDataSize() - pulled));
        std::memcpy (buffer, static_cast<const char*> (header.getData()) + pulled, (size_t) fromHeader);
        std::memset (static_cast<char*> (buffer) + fromHeader, 'x', (size_t) (numBytes - fromHeader));
        // pulled counts every byte handed out, header and 'x' alike, so it measures how far read
        // went.
        pulled += numBytes;
        return numBytes;
    });

    EXPECT_EQ (result.outcome, StateFraming::Outcome::refused);
    // The promised zero after the text never comes, so the state is refused. pulled equal to
    // largestPart shows that read asked for nothing beyond that bound.
    EXPECT_EQ (pulled, StateFraming::largestPart);
}
