#pragma once

#include "host/vst3host/Vst3Interfaces.h"

#include <atomic>

/** A host's stream holding a saved state, whose reads deliver the bytes honestly but report a
    wrong count, as a faulty host's stream may: more than was asked for, or a negative count.
    Offers ISizeableStream only when asked to, so that both of JUCE's ways of reading a state can be
    driven. Made with one reference, the maker's. Message thread.
*/
class MisreportingStream final : public Steinberg::IBStream,
                                 public Steinberg::ISizeableStream
{
public:
    enum class Count
    {
        overstated,   // every read that delivered bytes reports extraBytes more
        negative,     // every read reports -1
    };

    MisreportingStream (const juce::MemoryBlock& contents, bool offersSize, Count count);

    /** What an overstated count adds to the bytes a read delivered. */
    static constexpr Steinberg::int32 extraBytes = 4096;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~MisreportingStream();

    juce::MemoryBlock data;
    const bool sizeable;
    const Count count;
    Steinberg::int64 position = 0;
    std::atomic<Steinberg::uint32> references { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MisreportingStream)
};
