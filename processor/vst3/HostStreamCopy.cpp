#include "processor/vst3/HostStreamCopy.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace Steinberg;

namespace
{
// The most bytes one read asks for when the stream does not tell how many remain.
constexpr int64 wholeReadPiece = 64 * 1024;

// A count of written bytes the host's stream did not fill in.
constexpr int32 countNotTold = std::numeric_limits<int32>::min();

// How many bytes the stream says remain after its position, or -1 when it does not say. Only the
// size of the reads follows it: some hosts tell a size that is not their stream's, so the end is
// where a read delivers nothing.
int64 remainingBytesTold (IBStream& stream)
{
    const auto sizeable = queryFrom<ISizeableStream> (&stream);
    int64 size = 0, position = 0;

    if (sizeable == nullptr || sizeable->getStreamSize (size) != kResultOk || stream.tell (&position) != kResultOk
        || position < 0 || size < position)
        return -1;

    return size - position;
}

// One read of up to numBytes bytes: how many arrived, 0 at the end of the stream, -1 when the read
// failed, or reported a negative count or more bytes than it was asked for (where would they
// be?). Bytes a read delivered count whatever it answered, as some hosts answer every read so.
int readPiece (IBStream& stream, void* buffer, int32 numBytes)
{
    int32 delivered = 0;
    const auto result = stream.read (buffer, numBytes, &delivered);

    if (delivered < 0 || delivered > numBytes)
        return -1;

    // Streams answer their end either way; any other answer is a read that failed.
    if (delivered == 0 && result != kResultOk && result != kResultFalse)
        return -1;

    return delivered;
}

// The bytes from the stream's position to its end; nothing when a read fails, or when there are
// more than HostStreamCopy::largestState.
std::optional<juce::MemoryBlock> readToEnd (IBStream& stream)
{
    constexpr auto bound = HostStreamCopy::largestState;
    const auto told = remainingBytesTold (stream);
    juce::MemoryBlock bytes;
    int64 filled = 0;

    for (;;)
    {
        const auto leftAsTold = told - filled;
        // One byte past the bound is asked for at most, to tell a stream that is too large.
        const auto wanted = std::min (leftAsTold > 0 ? std::min (leftAsTold, wholeReadPiece) : wholeReadPiece, bound + 1 - filled);

        if ((int64) bytes.getSize() < filled + wanted)
            bytes.setSize ((size_t) std::min (std::max (filled + wanted, (int64) bytes.getSize() * 2), bound + 1), true);

        const auto delivered = readPiece (stream, static_cast<char*> (bytes.getData()) + filled, (int32) wanted);

        if (delivered < 0)
            return {};

        if (delivered == 0)
            break;

        filled += delivered;

        if (filled > bound)
            return {};
    }

    bytes.setSize ((size_t) filled);
    return bytes;
}

// The plug-in's part from the stream's position, by its framing.
StateFraming::Result readPart (IBStream& stream)
{
    return StateFraming::read ([&stream] (void* buffer, int numBytes)
    {
        return readPiece (stream, buffer, (int32) numBytes);
    });
}

// False when the stream stops taking bytes: a write that fails, takes none or reports a negative
// count. A write that succeeds without filling in its count is taken as whole, as JUCE's client
// always takes it.
bool writeAll (IBStream& stream, char* data, int64 size)
{
    for (int64 written = 0; written < size;)
    {
        const auto piece = (int32) std::min (size - written, (int64) std::numeric_limits<int32>::max());
        int32 taken = countNotTold;

        if (stream.write (data + written, piece, &taken) != kResultOk)
            return false;

        if (taken == countNotTold)
            taken = piece;

        if (taken <= 0)
            return false;

        written += std::min (taken, piece);
    }

    return true;
}
} // namespace

tresult HostStreamCopy::loadState (IBStream* hostStream, const StreamCall& load)
{
    if (hostStream == nullptr)
        return load (nullptr);

    auto found = readPart (*hostStream);

    if (found.outcome == StateFraming::Outcome::nothing && hostStream->seek (0, IBStream::kIBSeekSet, nullptr) == kResultOk)
        found = readPart (*hostStream);

    if (found.outcome != StateFraming::Outcome::found)
        return kResultFalse;

    // What was read beyond the part to find where it ends is the host's: the stream is left
    // right after the part, as far as it lets itself be moved.
    if (found.lookedAhead > 0)
        hostStream->seek (-found.lookedAhead, IBStream::kIBSeekCur, nullptr);

    const auto memory = owned (new MemoryStream (found.part.getData(), (TSize) found.part.getSize()));
    return load (memory);
}

tresult HostStreamCopy::loadWhole (IBStream* hostStream, const StreamCall& load)
{
    if (hostStream == nullptr)
        return load (nullptr);

    auto bytes = readToEnd (*hostStream);

    if (! bytes.has_value())
        return kResultFalse;

    const auto memory = owned (new MemoryStream (bytes->getData(), (TSize) bytes->getSize()));
    return load (memory);
}

tresult HostStreamCopy::save (IBStream* hostStream, const StreamCall& save)
{
    if (hostStream == nullptr)
        return save (nullptr);

    const auto memory = owned (new MemoryStream());
    const auto result = save (memory);

    if (result != kResultOk)
        return result;

    return writeAll (*hostStream, memory->getData(), memory->getSize()) ? kResultOk : kResultFalse;
}
