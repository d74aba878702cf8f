// The plug-in's state loader on any bytes a host or a damaged project may hand it. Each input is
// loaded into one processor, made once and reused as a host reuses an instance: the load returns
// (libFuzzer's time-out bounds it), and every parameter is finite and in range afterwards. What
// the processor then saves must be readable, and must restore in a second processor to the same
// parameters and the same saved state.

#include "tests/fuzz/FuzzEnvironment.h"

#include "processor/StateBlob.h"
#include "processor/TessalineProcessor.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
struct Processors
{
    TessalineProcessor loaded;
    TessalineProcessor restored;
};

std::unique_ptr<Processors>& processors()
{
    static std::unique_ptr<Processors> made;
    return made;
}

void destroyProcessors()
{
    processors().reset();
}

juce::String parameterName (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return parameter.getName (64);
}

void requireUsableParameters (TessalineProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            FuzzEnvironment::fail ("parameter " + parameterName (*parameter) + " has the normalised value " + juce::String (value));

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        if (auto* raw = processor.parameters.getRawParameterValue (ranged->paramID))
        {
            const auto& range = ranged->getNormalisableRange();
            const auto rawValue = raw->load();

            if (! std::isfinite (rawValue) || rawValue < range.start || rawValue > range.end)
                FuzzEnvironment::fail ("parameter " + ranged->paramID + " has the value " + juce::String (rawValue));
        }
    }
}

juce::MemoryBlock save (TessalineProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (TessalineProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void requireSameParameters (TessalineProcessor& expected, TessalineProcessor& actual, const juce::MemoryBlock& blob)
{
    const auto& expectedParameters = expected.getParameters();
    const auto& actualParameters = actual.getParameters();

    for (int i = 0; i < expectedParameters.size(); ++i)
    {
        // The verdict is an output of the analysis, not part of the state.
        if (expectedParameters[i] == expected.verdictParameter)
            continue;

        const auto want = expectedParameters[i]->getValue();
        const auto got = actualParameters[i]->getValue();

        if (got != want)
            FuzzEnvironment::fail ("parameter " + parameterName (*expectedParameters[i]) + " restores as "
                                       + juce::String (got, 9) + " instead of " + juce::String (want, 9) + " from the saved state",
                                   blob.getData(), blob.getSize());
    }

    if (expected.badgeMode.load() != actual.badgeMode.load())
        FuzzEnvironment::fail ("the badge flag does not restore from the saved state", blob.getData(), blob.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::initialise();
    processors() = std::make_unique<Processors>();
    std::atexit (destroyProcessors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return -1;

    auto& p = *processors();

    p.loaded.setStateInformation (size == 0 ? nullptr : data, static_cast<int> (size));
    requireUsableParameters (p.loaded);

    // What the plug-in saves, a host hands back: it must read, and restore exactly.
    const auto saved = save (p.loaded);

    if (readStateXml (saved.getData(), static_cast<int> (saved.getSize())) == nullptr)
        FuzzEnvironment::fail ("the plug-in's own saved state is refused by its reader", saved.getData(), saved.getSize());

    load (p.restored, saved);
    requireUsableParameters (p.restored);
    requireSameParameters (p.loaded, p.restored, saved);

    const auto savedAgain = save (p.restored);

    if (savedAgain != saved)
        FuzzEnvironment::fail ("the restored state saves differently: "
                                   + FuzzEnvironment::describeBytes (savedAgain.getData(), savedAgain.getSize()),
                               saved.getData(), saved.getSize());

    return 0;
}
