/*
 * Passes each stream call through to the host's stream and changes only the byte count that a read
 * reports. The constructor keeps the host stream and, if the host offers one, its ISizeableStream.
 * queryInterface and the size calls consult that second pointer, so the wrapper claims a size
 * exactly when the host stream has one.
 */
#include "processor/vst3/BoundedReadStream.h"

#include <algorithm>

using namespace Steinberg;

IPtr<IBStream> BoundedReadStream::wrap (IBStream* hostStream)
{
    if (hostStream == nullptr)
        return {};

    return owned (static_cast<IBStream*> (new BoundedReadStream (hostStream)));
}

BoundedReadStream::BoundedReadStream (IBStream* hostStream)
    : stream (shared (hostStream)),
      sizeable (queryFrom<ISizeableStream> (hostStream))
{
}

BoundedReadStream::~BoundedReadStream() = default;

tresult PLUGIN_API BoundedReadStream::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (iidIs<FUnknown> (iid) || iidIs<IBStream> (iid))
        return giveInterface (static_cast<IBStream*> (this), obj);

    // A host stream without ISizeableStream is never presented as having one, and its size calls
    // answer kNotImplemented.
    if (iidIs<ISizeableStream> (iid) && sizeable != nullptr)
        return giveInterface (static_cast<ISizeableStream*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API BoundedReadStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The count is zeroed first, so each early return reports that nothing was read.
    if (numBytesRead != nullptr)
        *numBytesRead = 0;

    if (numBytes < 0)
        return kInvalidArgument;

    int32 reported = 0;
    const auto result = stream->read (buffer, numBytes, &reported);

    // A negative count turns the read into a failure and leaves the zero written above, whatever
    // result the host gave.
    if (reported < 0)
        return kResultFalse;

    if (numBytesRead != nullptr)
        *numBytesRead = std::min (reported, numBytes);

    return result;
}

tresult PLUGIN_API BoundedReadStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    return stream->write (buffer, numBytes, numBytesWritten);
}

tresult PLUGIN_API BoundedReadStream::seek (int64 pos, int32 mode, int64* result)
{
    return stream->seek (pos, mode, result);
}

tresult PLUGIN_API BoundedReadStream::tell (int64* pos)                 { return stream->tell (pos); }
tresult PLUGIN_API BoundedReadStream::getStreamSize (int64& size)
{
    return sizeable != nullptr ? sizeable->getStreamSize (size) : kNotImplemented;
}

tresult PLUGIN_API BoundedReadStream::setStreamSize (int64 size)
{
    return sizeable != nullptr ? sizeable->setStreamSize (size) : kNotImplemented;
}
