#pragma once

#include "processor/StateFraming.h"
#include "processor/vst3/Vst3Object.h"

#include <functional>

// Moves a state whole between a host's stream and JUCE's VST3 client. The VST3 rules let a host's
// stream move fewer bytes per call than asked for, start the plug-in's part anywhere, hold the
// host's own data after it and leave its size unknown; JUCE 7.0.5's client seeks to position 0,
// reads every piece into the start of its buffer when the stream tells its size, appends without
// a bound otherwise, looks for its own data at the very end of what it read, and writes a state
// with one call whose count it ignores. So the plug-in's part is read here from the stream's
// position by its framing, with as many calls as it takes, and JUCE is handed exactly those bytes
// in memory; and JUCE writes into memory, which then goes to the host's stream with as many calls
// as it takes. A read that fails, reports a negative count or more bytes than it was asked for
// is a failed read.
//
// Host's message thread, during the state call that uses it.
class HostStreamCopy
{
public:
    // The most bytes a state handed over by a host may hold: StateFraming's largest part. A
    // larger or endless stream is a refusal after at most this much reading.
    static constexpr Steinberg::int64 largestState = StateFraming::largestPart;

    using StreamCall = std::function<Steinberg::tresult (Steinberg::IBStream*)>;

    // Reads the plug-in's part of hostStream (see StateFraming) and calls load with a stream of
    // memory holding exactly that part, at position 0; answers what load answers, and leaves the
    // host's stream right after the part where it can seek back over what was looked at beyond.
    // When nothing can be read from the stream's position, the part is read from position 0 if
    // the stream seeks there, as a stream just written and handed back unrewound needs. Answers
    // kResultFalse, without calling load, when a read fails or the framing refuses the bytes. A
    // null stream goes to load as it is.
    static Steinberg::tresult loadState (Steinberg::IBStream* hostStream, const StreamCall& load);

    // Reads hostStream whole, from its position to its end, and calls load with a stream of memory
    // holding the bytes, at position 0; answers what load answers. For streams that are not the
    // plug-in's state (JUCE's controller and its programs keep none). Answers kResultFalse,
    // without calling load, when a read fails or there are more than largestState bytes. A null
    // stream goes to load as it is.
    static Steinberg::tresult loadWhole (Steinberg::IBStream* hostStream, const StreamCall& load);

    // Calls save with a stream of memory and, when save answers kResultOk, writes what it wrote to
    // hostStream at its position. Answers kResultFalse when the host's stream stops taking bytes
    // (a write that takes none or fails), otherwise what save answered; a failed save writes
    // nothing. A null stream goes to save as it is.
    static Steinberg::tresult save (Steinberg::IBStream* hostStream, const StreamCall& save);

private:
    HostStreamCopy() = delete;
};
