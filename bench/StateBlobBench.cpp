#include "processor/StateBlob.h"
#include "processor/TessalineProcessor.h"

#include <benchmark/benchmark.h>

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
} // namespace

// 20,000 and 50,000 unknown attributes on the root (240 KB and 600 KB), and 1,000,000 (14 MB): a
// load, and each later save.
BENCHMARK (loadRootAttributes)->Arg (20000)->Arg (50000)->Arg (1000000)->Unit (benchmark::kMillisecond);
BENCHMARK (saveRootAttributes)->Arg (20000)->Arg (50000)->Unit (benchmark::kMillisecond);
BENCHMARK (loadWorstAccepted)->Unit (benchmark::kMillisecond);
BENCHMARK (saveWorstAccepted)->Unit (benchmark::kMillisecond);
BENCHMARK (loadOurState)->Unit (benchmark::kMillisecond);
BENCHMARK (saveOurState)->Unit (benchmark::kMillisecond);
