/*
 * Plays a host's state stream as a Behaviour scripts it. The constructor lays the data out as host
 * bytes, contents, then host bytes, and places the position. read, write and seek all move that
 * one position, while pieceFor and reportCount apply the scripted piece size and count to each
 * call. getContents later checks the leading host bytes and returns the rest. The reference count
 * starts at 1, and the last release deletes the stream.
 */
#include "host/vst3host/ScriptedStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

ScriptedStream::ScriptedStream (const juce::MemoryBlock& contents, const Behaviour& behaviourToPlay)
    : behaviour (behaviourToPlay)
{
    if (behaviour.hostBytesBefore > 0)
    {
        data.setSize ((size_t) behaviour.hostBytesBefore);
        data.fillWith ((juce::uint8) hostByte);
    }

    data.append (contents.getData(), contents.getSize());

    if (behaviour.hostBytesAfter > 0)
    {
        juce::MemoryBlock after ((size_t) behaviour.hostBytesAfter);
        after.fillWith ((juce::uint8) hostByte);
        data.append (after.getData(), after.getSize());
    }

    // With hostBytesBefore 8, 100 bytes of contents and 4 bytes after, the data is 112 bytes; the
    // position is 8, or 112 when startsAtEnd.
    position = behaviour.startsAtEnd ? (int64) data.getSize() : behaviour.hostBytesBefore;
}

ScriptedStream::~ScriptedStream() = default;

std::optional<juce::MemoryBlock> ScriptedStream::getContents() const
{
    const auto* bytes = static_cast<const char*> (data.getData());

    // A write that reached back into the leading host bytes changed some of them, and then no
    // contents are returned.
    if (std::any_of (bytes, bytes + behaviour.hostBytesBefore, [] (char c) { return c != hostByte; }))
        return {};

    // Includes hostBytesAfter and anything written past them.
    return juce::MemoryBlock (bytes + behaviour.hostBytesBefore, data.getSize() - (size_t) behaviour.hostBytesBefore);
}

int32 ScriptedStream::pieceFor (int32 numBytes) const noexcept
{
    // Negative requests count as 0; largestPiece 10 cuts a request of 64 to 10 and leaves a
    // request of 6 at 6.
    const auto asked = juce::jmax (0, numBytes);
    return behaviour.largestPiece > 0 ? juce::jmin (asked, behaviour.largestPiece) : asked;
}

void ScriptedStream::reportCount (int32 moved, int32* count) const noexcept
{
    if (count == nullptr)
        return;

    switch (behaviour.count)
    {
        case Count::honest:     *count = moved; break;
        // A call that moved nothing still reports 0; moving 10 reports 4106.
        case Count::overstated: *count = moved > 0 ? moved + extraBytes : 0; break;
        case Count::negative:   *count = -1; break;
        case Count::notTold:    break;
    }
}

tresult PLUGIN_API ScriptedStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The check uses the full request, before it is cut to a piece: readsFailAfter 100 at position
    // 90 fails a read of 20 but not one of 10.
    if (behaviour.readsFailAfter >= 0 && position + numBytes > behaviour.readsFailAfter)
    {
        if (numBytesRead != nullptr)
            *numBytesRead = 0;

        return kInternalError;
    }

    const auto piece = pieceFor (numBytes);
    const auto available = (int64) data.getSize() - position;
    // Clamped to 0..piece, so a position at or past the end copies nothing.
    const auto fromContents = (int32) juce::jlimit ((int64) 0, (int64) piece, available);
    // An endless stream delivers the whole piece and fills the part past the data with
    // endlessByte; otherwise a read stops short at the end.
    const auto delivered = behaviour.endless ? piece : fromContents;

    if (fromContents > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) fromContents);

    if (delivered > fromContents)
        std::memset (static_cast<char*> (buffer) + fromContents, behaviour.endlessByte, (size_t) (delivered - fromContents));

    // Endless reads can carry the position past the end of the data.
    position += delivered;
    reportCount (delivered, numBytesRead);
    return kResultOk;
}

tresult PLUGIN_API ScriptedStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    auto taken = (int64) pieceFor (numBytes);

    // With writableBytes 100 and 90 already written, a write of 20 takes only 10.
    if (behaviour.writableBytes >= 0)
        taken = juce::jmin (taken, behaviour.writableBytes - bytesWritten);

    // A full stream, or a request of zero or less, moves nothing and answers with answerWhenFull.
    if (taken <= 0)
    {
        reportCount (0, numBytesWritten);
        return behaviour.answerWhenFull;
    }

    // Writing at the end grows the data, and writing earlier overwrites in place; a seek back to 0
    // can therefore change the host bytes that getContents checks.
    if ((int64) data.getSize() < position + taken)
        data.setSize ((size_t) (position + taken), true);

    std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) taken);
    position += taken;
    bytesWritten += taken;
    reportCount ((int32) taken, numBytesWritten);
    return kResultOk;
}

tresult PLUGIN_API ScriptedStream::seek (int64 pos, int32 mode, int64* result)
{
    if (! behaviour.seekable)
        return kNotImplemented;

    // Any mode other than set or current counts from the end.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
    const auto target = base + pos;

    // Targets beyond the data's end are refused.
    if (target < 0 || target > (int64) data.getSize())
        return kInvalidArgument;

    position = target;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API ScriptedStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API ScriptedStream::getStreamSize (int64& size)
{
    // A toldSize of 0 or more is reported in place of the real size, which it need not match.
    size = behaviour.toldSize >= 0 ? behaviour.toldSize : (int64) data.getSize();
    return kResultOk;
}

tresult PLUGIN_API ScriptedStream::setStreamSize (int64)
{
    // The size can never be set; every call is refused.
    return kResultFalse;
}

tresult PLUGIN_API ScriptedStream::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    // ISizeableStream is offered only when offersSize is set.
    if (behaviour.offersSize && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
    {
        addRef();
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API ScriptedStream::addRef()
{
    return ++references;
}

uint32 PLUGIN_API ScriptedStream::release()
{
    const auto remaining = --references;

    if (remaining == 0)
        delete this;

    return remaining;
}
