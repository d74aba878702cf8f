/*
 * A read-only, in-memory IBStream whose reads copy the real bytes but report a count chosen by
 * Count, while writes and resizing always fail. read, seek and tell share one position, and
 * getStreamSize reports the real size. queryInterface offers ISizeableStream only when the
 * constructor was asked to. The reference count starts at one, and release deletes the object when
 * the count reaches zero, which is why the destructor is private.
 */
#include "host/vst3host/MisreportingStream.h"

#include <cstring>

using namespace Steinberg;

MisreportingStream::MisreportingStream (const juce::MemoryBlock& contents, bool offersSize, Count countKind)
    : data (contents), sizeable (offersSize), count (countKind)
{
}

MisreportingStream::~MisreportingStream() = default;

tresult PLUGIN_API MisreportingStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto available = (int64) data.getSize() - position;
    // Delivers what is left, capped by the request: 100 bytes at position 90 and a request for 64
    // deliver 10. A negative request delivers nothing.
    const auto delivered = (int32) juce::jlimit ((int64) 0, available, (int64) juce::jmax (0, numBytes));

    if (delivered > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) delivered);

    position += delivered;

    if (numBytesRead != nullptr)
    {
        // With an overstated count, delivering 10 bytes reports 4106, while a read at the end
        // reports an honest 0. With a negative count, every read reports -1.
        if (count == Count::negative)
            *numBytesRead = -1;
        else
            *numBytesRead = delivered > 0 ? delivered + extraBytes : 0;
    }

    // Succeeds even when nothing was delivered, so only the reported count misleads the reader.
    return kResultOk;
}

tresult PLUGIN_API MisreportingStream::write (void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    return kResultFalse;
}

tresult PLUGIN_API MisreportingStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current is taken as relative to the end.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
    const auto target = base + pos;

    // A target outside 0..size is refused and leaves the position unchanged.
    if (target < 0 || target > (int64) data.getSize())
        return kInvalidArgument;

    position = target;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API MisreportingStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API MisreportingStream::getStreamSize (int64& size)
{
    size = (int64) data.getSize();
    return kResultOk;
}

tresult PLUGIN_API MisreportingStream::setStreamSize (int64)
{
    return kResultFalse;
}

tresult PLUGIN_API MisreportingStream::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // Each interface handed out adds a reference, which the caller must release.
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
    {
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (sizeable && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
    {
        addRef();
        *obj = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API MisreportingStream::addRef()
{
    return ++references;
}

uint32 PLUGIN_API MisreportingStream::release()
{
    const auto remaining = --references;

    // The object deletes itself when the last reference goes.
    if (remaining == 0)
        delete this;

    return remaining;
}
