#include "processor/StateBlob.h"
#include "processor/StateFraming.h"
#include "processor/TessalineProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

// Loading and saving the plug-in's state, as the host's message thread does it: the states a
// hostile preset can carry, the largest state the reader still accepts, and a state of ours.
// A load of new attribute names pays for entering them into JUCE's global string pool; names
// nothing holds any more leave it when the pool is collected, which each load here is preceded
// by, so every load meets the names as new, as a host's first load of a preset does.

namespace
{
juce::MemoryBlock blobOf (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return blob;
}

// count attributes " <prefix><number>=\"<value>\"", numbers counting down from first, written
// with the same number of digits so that each name sorts before the ones written before it.
juce::String attributes (const juce::String& prefix, int first, int count, const juce::String& value = "0")
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
        out << " " << prefix << juce::String (first - i).paddedLeft ('0', 7) << "=\"" << value << "\"";

    return out.toUTF8();
}

juce::String parameterElements()
{
    juce::String elements;

    for (const auto& id : { ParamIDs::listen, ParamIDs::swap, ParamIDs::flip, ParamIDs::monoBass,
                            ParamIDs::width, ParamIDs::output, ParamIDs::lowSplit, ParamIDs::highSplit })
        elements << "<PARAM id=\"" << id << "\" value=\"0.5\"/>";

    return elements;
}

// A root holding count unknown attributes, their names in descending order.
juce::MemoryBlock rootAttributesState (int count)
{
    return blobOf ("<Tessaline version=\"1\" badge=\"1\"" + attributes ("a", count - 1, count) + ">" + parameterElements()
                   + "</Tessaline>");
}

// The largest state the reader accepts, and the one that costs the most to save: as many
// attributes as a state may hold, of distinct names in descending order, as many on each
// element as one may hold; as much markup as a state may hold, each element of a tag of its own;
// values padding the text to just below the size a state may have, as a save adds a declaration.
juce::MemoryBlock worstAcceptedState()
{
    constexpr int parameterAttributes = 2 + 8 * 2;   // the version and badge, and 8 parameters
    constexpr int extraAttributes = maxStateAttributes - parameterAttributes;
    constexpr int wideElements = (extraAttributes + maxStateAttributesPerElement - 1) / maxStateAttributesPerElement;
    constexpr int emptyElements = maxStateMarkupOpenings - 3 - 8 - wideElements;   // the declaration and the root's two tags

    const auto text = [&] (int valueBytes)
    {
        juce::MemoryOutputStream out;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessaline version=\"1\" badge=\"1\">" << parameterElements();
        const auto value = juce::String::repeatedString ("x", valueBytes);

        for (int first = 0; first < extraAttributes; first += maxStateAttributesPerElement)
            out << "<W" << first << attributes ("A", extraAttributes - first, juce::jmin (maxStateAttributesPerElement, extraAttributes - first), value)
                << "/>";

        for (int i = 0; i < emptyElements; ++i)
            out << "<E" << i << "/>";

        out << "</Tessaline>";
        return out.toString();
    };

    const auto emptyValues = text (0).getNumBytesAsUTF8();
    constexpr int room = 64;   // for what the writer adds: the attributes in another order, spaces
    return blobOf (text (static_cast<int> ((static_cast<size_t> (maxStateTextBytes - room) - emptyValues) / extraAttributes)));
}

// A state of ours, as the plug-in saves it.
juce::MemoryBlock ourState (TessalineProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

struct Fixture
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor processor;
    const juce::MemoryBlock defaultState = ourState (processor);

    void load (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    // Lets go of the names a load entered, and collects the string pool.
    void forgetNames()
    {
        load (defaultState);
        juce::StringPool::getGlobalPool().garbageCollect();
    }
};

void measureLoad (benchmark::State& state, const juce::MemoryBlock& blob)
{
    Fixture fixture;

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.forgetNames();
        state.ResumeTiming();

        fixture.load (blob);
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (blob.getSize()));
}

// Each save after a load of the blob, as every later save or autosave of the project makes it.
void measureSave (benchmark::State& state, const juce::MemoryBlock& blob)
{
    Fixture fixture;
    fixture.load (blob);
    juce::MemoryBlock saved;

    for (auto _ : state)
    {
        fixture.processor.getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());
    }

    state.counters["savedBytes"] = static_cast<double> (saved.getSize());
}

void loadRootAttributes (benchmark::State& state)   { measureLoad (state, rootAttributesState (static_cast<int> (state.range (0)))); }
void saveRootAttributes (benchmark::State& state)   { measureSave (state, rootAttributesState (static_cast<int> (state.range (0)))); }
void loadWorstAccepted (benchmark::State& state)
{
    const auto blob = worstAcceptedState();

    if (readStateXml (blob.getData(), static_cast<int> (blob.getSize())) == nullptr)
        state.SkipWithError ("the reader refuses the state made as the largest it accepts");
    else
        measureLoad (state, blob);
}

void saveWorstAccepted (benchmark::State& state)
{
    const auto blob = worstAcceptedState();
    measureSave (state, blob);

    // Saved whole, or else a save without the extras was measured.
    if (state.counters["savedBytes"] < static_cast<double> (blob.getSize()) / 2)
        state.SkipWithError ("the state was saved without its extras");
}

void loadOurState (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureLoad (state, ourState (source));
}

void saveOurState (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureSave (state, ourState (source));
}

// A state as JUCE's VST3 client stores it: the blob, then the client's trailer around the private
// data (a 64-bit zero, the data, its 64-bit length, the mark).
juce::MemoryBlock withTrailer (const juce::MemoryBlock& blob, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream out;
    out << blob;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 (static_cast<juce::int64> (privateData.getSize()));
    out.write (StateFraming::trailerMark, StateFraming::trailerMarkBytes);
    return out.getMemoryBlock();
}

juce::MemoryBlock bypassData()
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", false, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Private data in JUCE's form that claims count properties and holds one.
juce::MemoryBlock claimingProperties (int count)
{
    juce::MemoryOutputStream out;
    out.write ("JUCEPrivateData", 16);
    out.writeCompressedInt (count);
    out.write ("Bypass", 7);
    out.writeCompressedInt (1);
    out.writeByte (2);   // true
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// What JUCE 7.0.5's client does with a state once it trusts its lengths: it reads its private data
// with the value-tree reader, then hands the plug-in the rest.
bool loadAsJucesClientDoes (Fixture& fixture, const juce::MemoryBlock& state)
{
    constexpr auto wordBytes = sizeof (juce::int64);
    const auto size = state.getSize();
    const auto lengthAt = size - static_cast<size_t> (StateFraming::trailerMarkBytes) - wordBytes;
    const auto privateBytes = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (state.begin() + lengthAt));
    const auto privateAt = lengthAt - privateBytes;

    const auto tree = juce::ValueTree::readFromData (state.begin() + privateAt, privateBytes);
    benchmark::DoNotOptimize (tree.getNumProperties());
    fixture.processor.setStateInformation (state.getData(), static_cast<int> (privateAt - wordBytes));
    return tree.isValid();
}

// The state from a host's stream in memory, found by its framing first.
StateFraming::Result framed (const juce::MemoryBlock& state)
{
    size_t position = 0;

    return StateFraming::read ([&] (void* buffer, int numBytes)
    {
        const auto delivered = std::min (static_cast<size_t> (numBytes), state.getSize() - position);
        std::memcpy (buffer, state.begin() + position, delivered);
        position += delivered;
        return static_cast<int> (delivered);
    });
}

void measureHostLoad (benchmark::State& state, const juce::MemoryBlock& hostState, bool checkFraming)
{
    Fixture fixture;

    for (auto _ : state)
    {
        if (! checkFraming)
        {
            loadAsJucesClientDoes (fixture, hostState);
            continue;
        }

        const auto found = framed (hostState);

        if (found.outcome == StateFraming::Outcome::found)
            loadAsJucesClientDoes (fixture, found.part);
    }

    state.counters["refused"] = checkFraming && framed (hostState).outcome != StateFraming::Outcome::found ? 1.0 : 0.0;
}

// A state of ours with the client's trailer, as a host hands it over: as JUCE's client loads it,
// and with the framing checked first.
void loadHostStateUnchecked (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureHostLoad (state, withTrailer (ourState (source), bypassData()), false);
}

void loadHostStateFramed (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureHostLoad (state, withTrailer (ourState (source), bypassData()), true);
}

// The same state with private data that claims many properties in a few bytes.
void loadClaimedPropertiesUnchecked (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureHostLoad (state, withTrailer (ourState (source), claimingProperties (static_cast<int> (state.range (0)))), false);
}

void loadClaimedPropertiesFramed (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TessalineProcessor source;
    measureHostLoad (state, withTrailer (ourState (source), claimingProperties (static_cast<int> (state.range (0)))), true);
}
} // namespace

// 20,000 and 50,000 unknown attributes on the root (240 KB and 600 KB), and 1,000,000 (14 MB): a
// load, and each later save.
BENCHMARK (loadRootAttributes)->Arg (20000)->Arg (50000)->Arg (1000000)->Unit (benchmark::kMillisecond);
BENCHMARK (saveRootAttributes)->Arg (20000)->Arg (50000)->Unit (benchmark::kMillisecond);
BENCHMARK (loadWorstAccepted)->Unit (benchmark::kMillisecond);
BENCHMARK (saveWorstAccepted)->Unit (benchmark::kMillisecond);
BENCHMARK (loadOurState)->Unit (benchmark::kMillisecond);
BENCHMARK (saveOurState)->Unit (benchmark::kMillisecond);

// A load through the client's trailer, unchecked and with the framing checked first; and private
// data claiming 2^20, 2^24 and (checked only: unchecked, it takes over a minute) 2^31 - 1
// properties.
BENCHMARK (loadHostStateUnchecked)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadHostStateFramed)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadClaimedPropertiesUnchecked)->Arg (1 << 20)->Arg (1 << 24)->Unit (benchmark::kMillisecond);
BENCHMARK (loadClaimedPropertiesFramed)->Arg (1 << 20)->Arg (1 << 24)->Arg (std::numeric_limits<int>::max())
    ->Unit (benchmark::kMicrosecond);
