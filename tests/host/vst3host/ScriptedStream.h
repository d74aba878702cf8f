#pragma once

#include "host/vst3host/Vst3Interfaces.h"

#include <atomic>
#include <optional>

/** A host's stream for a saved state that behaves as a test scripts it: as the VST3 rules allow a
    host's stream to behave (fewer bytes per call than asked for, the plug-in's part between data
    of the host, no size offered, handed back at its end), or as a faulty host's stream does
    (counts that are not what moved, a size that is not its own, failing reads, no end, no room).
    Reads deliver the contents; writes append to what the stream holds. Made with one reference,
    the maker's. Message thread.
*/
class ScriptedStream final : public Steinberg::IBStream,
                             public Steinberg::ISizeableStream
{
public:
    enum class Count
    {
        honest,       // every call reports the bytes it moved
        overstated,   // every call that moved bytes reports extraBytes more
        negative,     // every call reports -1
        notTold,      // every call leaves the caller's count as it was
    };

    struct Behaviour
    {
        bool offersSize = true;                 // the stream offers ISizeableStream
        Steinberg::int32 largestPiece = 0;      // the most bytes one read or write moves; 0: as many as asked
        Steinberg::int64 hostBytesBefore = 0;   // the host's own bytes ahead of the plug-in's part,
                                                // after which the stream starts
        Steinberg::int64 hostBytesAfter = 0;    // the host's own bytes after the contents
        bool startsAtEnd = false;               // the stream starts at its end, as just written
        bool seekable = true;                   // seek fails when false
        Steinberg::int64 toldSize = -1;         // the size it offers; -1: its own
        Steinberg::int64 readsFailAfter = -1;   // a read that would go past this position fails,
                                                // moving nothing; -1: never
        bool endless = false;                   // reads past the end deliver endlessByte forever
        char endlessByte = 0;
        Steinberg::int64 writableBytes = -1;    // the most bytes writes take in all; -1: no limit
        Steinberg::tresult answerWhenFull = Steinberg::kResultOk;   // a write that takes nothing
        Count count = Count::honest;
    };

    /** A stream holding contents between behaviour.hostBytesBefore and behaviour.hostBytesAfter
        bytes of the host's, positioned at the contents. Empty contents make a stream to write
        to. */
    ScriptedStream (const juce::MemoryBlock& contents, const Behaviour& behaviour);

    /** What an overstated count adds to the bytes a call moved. */
    static constexpr Steinberg::int32 extraBytes = 4096;

    /** The byte every one of the host's own bytes holds. */
    static constexpr char hostByte = 'H';

    /** Everything after the host's own bytes before the contents, as written or given; those
        bytes are checked to be unchanged, nothing when they were overwritten. */
    std::optional<juce::MemoryBlock> getContents() const;

    /** Where the next read or write starts, in bytes from the stream's start. */
    Steinberg::int64 getPosition() const noexcept  { return position; }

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
    ~ScriptedStream();

    // The largest count a call of numBytes may move.
    Steinberg::int32 pieceFor (Steinberg::int32 numBytes) const noexcept;
    void reportCount (Steinberg::int32 moved, Steinberg::int32* count) const noexcept;

    juce::MemoryBlock data;
    const Behaviour behaviour;
    Steinberg::int64 position = 0, bytesWritten = 0;
    std::atomic<Steinberg::uint32> references { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptedStream)
};
