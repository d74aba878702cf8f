#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/*  Finds the plug-in's own part of a host's stream by its framing, before any parser sees a byte
    of it. A saved state is the plug-in's blob (the magic "VC2!", a 32-bit little-endian text
    length n, n bytes of text without a zero byte, one zero byte), then, as JUCE's VST3 client
    appends it, a trailer: a 64-bit 0, JUCE's private data (a value tree as JUCE writes it: a
    type, a few properties of plain values, no children; or nothing at all, as JUCE writes for a
    processor with a bypass parameter of its own), the 64-bit length of that private data and the
    15 bytes "JUCEPrivateData". A blob followed by anything that does not start with eight
    zero bytes, or by nothing, is a state without the trailer, as older clients wrote it; what
    follows it is not the plug-in's.

    JUCE's client trusts the lengths of its trailer without a bound (a damaged one reads outside
    its buffer) and its value-tree reader trusts the counts of the private data (a claim of
    2^31 - 1 properties in a few bytes loops for minutes). So every length and count is checked
    here against the bytes that follow, and a state whose lengths do not add up is refused
    whole; what is accepted is exactly what JUCE's readers then read, each value tree field as
    they read it.

    Bytes are pulled through a Source; the work and the memory grow with the bytes read, which are
    at most largestPart plus what the check of a state without trailer looks ahead. Keeps no state;
    any thread, one call at a time per Source.
*/
class StateFraming
{
public:
    /** Delivers up to numBytes bytes into buffer and returns how many it delivered: 0 at the end
        of the stream, -1 when the read failed (then the framing refuses the state). */
    using Source = std::function<int (void* buffer, int numBytes)>;

    enum class Outcome
    {
        found,     // part holds the plug-in's whole part
        nothing,   // the source ended before its first byte
        refused    // a read failed, the lengths do not add up, or the part is too large
    };

    struct Result
    {
        Outcome outcome = Outcome::refused;
        juce::MemoryBlock part;              // the plug-in's part, when found
        int lookedAhead = 0;                 // bytes read after the part, which are not the plug-in's
    };

    /** Reads the plug-in's part from the source. Message thread of the host, or any thread. */
    static Result read (const Source& source);

    /** The most bytes a part may hold: the largest blob the plug-in reads (a text of 256 KiB)
        with room for what a later version adds, and JUCE's trailer. */
    static constexpr juce::int64 largestPart = 4 * 1024 * 1024;

    /** What the private data of JUCE's trailer may hold: JUCE writes one property ("Bypass"). */
    static constexpr int maxPrivateProperties = 16;
    static constexpr int maxPrivateNameBytes = 64;      // a type or a property name, without its zero
    static constexpr int maxPrivateStringBytes = 256;   // a string value, with its zero

    /** The mark that ends JUCE's trailer, and how long it is. */
    static constexpr const char* trailerMark = "JUCEPrivateData";
    static constexpr int trailerMarkBytes = 15;

private:
    StateFraming() = delete;
};
