#pragma once

#include "processor/vst3/Vst3Object.h"

#include <functional>

// Moves a state whole between a host's stream and JUCE's VST3 client. The VST3 rules let a host's
// stream move fewer bytes per call than asked for, start the plug-in's part anywhere and leave
// its size unknown; JUCE 7.0.5's client seeks to position 0, reads every piece into the start of
// its buffer when the stream tells its size, appends without a bound otherwise, and writes a state
// with one call whose count it ignores. So the host's stream is read here from its position to
// its end, with as many calls as it takes, and JUCE is handed the bytes in memory; and JUCE
// writes into memory, which then goes to the host's stream with as many calls as it takes.
//
// Host's message thread, during the state call that uses it.
class HostStreamCopy
{
public:
    // The most bytes a state handed over by a host may hold. A state of ours takes a few KB; this
    // leaves room for the largest blob the plug-in reads plus JUCE's own data after it, and makes
    // a larger or endless stream a refusal after at most this much reading.
    static constexpr Steinberg::int64 largestState = 4 * 1024 * 1024;

    using StreamCall = std::function<Steinberg::tresult (Steinberg::IBStream*)>;

    // Reads hostStream whole and calls load with a stream of memory holding the bytes, at position
    // 0; answers what load answers. Answers kResultFalse, without calling load, when a read fails
    // or the state holds more than largestState bytes. A null stream goes to load as it is.
    static Steinberg::tresult load (Steinberg::IBStream* hostStream, const StreamCall& load);

    // Calls save with a stream of memory and, when save answers kResultOk, writes what it wrote to
    // hostStream at its position. Answers kResultFalse when the host's stream stops taking bytes
    // (a write that takes none or fails), otherwise what save answered; a failed save writes
    // nothing. A null stream goes to save as it is.
    static Steinberg::tresult save (Steinberg::IBStream* hostStream, const StreamCall& save);

private:
    HostStreamCopy() = delete;
};
