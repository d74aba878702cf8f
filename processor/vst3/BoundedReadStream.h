#pragma once

#include "processor/vst3/Vst3Object.h"

// A host's stream as JUCE's client reads a saved state from it: every call is passed on, but the
// count of bytes a read reports is never believed beyond what was asked for, and a negative count
// makes the read a failure that delivered nothing. JUCE 7.0.5 takes the count as given: a larger
// one makes it copy past the end of its buffer, a negative one makes it size a buffer from it.
//
// Offers ISizeableStream exactly when the host's stream does, so that JUCE picks the same way of
// reading as without it. Made and used on the host's message thread, during one state call.
class BoundedReadStream final : public Vst3Object<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
    // The host's stream behind a new bound (one reference, the caller's); null for null.
    static Steinberg::IPtr<Steinberg::IBStream> wrap (Steinberg::IBStream* hostStream);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

    // IBStream: byte counts and positions as the host's stream gives them.
    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    // ISizeableStream
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    explicit BoundedReadStream (Steinberg::IBStream* hostStream);
    ~BoundedReadStream() override;

    Steinberg::IPtr<Steinberg::IBStream> stream;
    Steinberg::IPtr<Steinberg::ISizeableStream> sizeable;   // null when the host's stream has no size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoundedReadStream)
};
