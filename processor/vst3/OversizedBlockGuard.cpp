#include "processor/vst3/OversizedBlockGuard.h"
#include "processor/vst3/HostStreamCopy.h"

#include "processor/StateRestoreReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace
{
// A bus list JUCE's client can walk: no negative counts, and buses behind any count it is given.
bool busesCanBeRead (const Vst::AudioBusBuffers* buses, int32 count) noexcept
{
    if (count < 0 || (count > 0 && buses == nullptr))
        return false;

    return std::all_of (buses, buses + count, [] (const Vst::AudioBusBuffers& bus) { return bus.numChannels >= 0; });
}
} // namespace

OversizedBlockGuard* OversizedBlockGuard::wrap (FUnknown* juceComponent)
{
    auto* guard = new OversizedBlockGuard();
    guard->component = queryFrom<Vst::IComponent> (juceComponent);
    guard->audioProcessor = queryFrom<Vst::IAudioProcessor> (juceComponent);
    guard->connectionPoint = queryFrom<Vst::IConnectionPoint> (juceComponent);
    guard->unitInfo = queryFrom<Vst::IUnitInfo> (juceComponent);
    guard->contextRequirements = queryFrom<Vst::IProcessContextRequirements> (juceComponent);

    if (guard->component == nullptr || guard->audioProcessor == nullptr || guard->connectionPoint == nullptr
        || guard->unitInfo == nullptr || guard->contextRequirements == nullptr)
    {
        guard->release();
        return nullptr;
    }

    return guard;
}

OversizedBlockGuard::~OversizedBlockGuard() = default;

//==============================================================================================
tresult PLUGIN_API OversizedBlockGuard::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (iidIs<FUnknown> (iid) || iidIs<IPluginBase> (iid) || iidIs<Vst::IComponent> (iid))
        return giveInterface (static_cast<Vst::IComponent*> (this), obj);

    if (iidIs<Vst::IAudioProcessor> (iid))
        return giveInterface (static_cast<Vst::IAudioProcessor*> (this), obj);

    if (iidIs<Vst::IConnectionPoint> (iid))
        return giveInterface (static_cast<Vst::IConnectionPoint*> (this), obj);

    if (iidIs<Vst::IUnitInfo> (iid))
        return giveInterface (static_cast<Vst::IUnitInfo*> (this), obj);

    if (iidIs<Vst::IProcessContextRequirements> (iid))
        return giveInterface (static_cast<Vst::IProcessContextRequirements*> (this), obj);

    // JUCE's edit controller finds its processor through a private interface of the component.
    return component->queryInterface (iid, obj);
}

//==============================================================================================
tresult PLUGIN_API OversizedBlockGuard::initialize (FUnknown* context)       { return component->initialize (context); }
tresult PLUGIN_API OversizedBlockGuard::terminate()                         { return component->terminate(); }
tresult PLUGIN_API OversizedBlockGuard::getControllerClassId (TUID classId) { return component->getControllerClassId (classId); }
tresult PLUGIN_API OversizedBlockGuard::setIoMode (Vst::IoMode mode)        { return component->setIoMode (mode); }

int32 PLUGIN_API OversizedBlockGuard::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

tresult PLUGIN_API OversizedBlockGuard::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API OversizedBlockGuard::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API OversizedBlockGuard::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API OversizedBlockGuard::setActive (TBool state) { return component->setActive (state); }

tresult PLUGIN_API OversizedBlockGuard::getState (IBStream* state)
{
    return HostStreamCopy::save (state, [this] (IBStream* memory) { return component->getState (memory); });
}

tresult PLUGIN_API OversizedBlockGuard::setState (IBStream* state)
{
    return HostStreamCopy::loadState (state, [this] (IBStream* memory) { return restoreOrKeep (memory); });
}

tresult OversizedBlockGuard::restoreOrKeep (IBStream* state)
{
    // JUCE's client answers success for every stream it could read, whatever the plug-in made of
    // the bytes; a host told so would keep a project that silently lost its settings. And before
    // the plug-in sees its part, JUCE's client has applied the Bypass kept in its own data at the
    // state's end: the state from before the load is therefore put back whole.
    const auto before = owned (new MemoryStream());
    const bool savedBefore = component->getState (before) == kResultOk;

    const StateRestoreReport::Listener restore;
    const auto result = component->setState (state);

    if (result != kResultOk)
        return result;

    if (restore.wasRestored())
        return kResultOk;

    if (savedBefore && before->seek (0, IBStream::kIBSeekSet, nullptr) == kResultOk)
        component->setState (before);

    return kResultFalse;
}

//==============================================================================================
tresult PLUGIN_API OversizedBlockGuard::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                            Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    return audioProcessor->setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API OversizedBlockGuard::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr)
{
    return audioProcessor->getBusArrangement (dir, index, arr);
}

tresult PLUGIN_API OversizedBlockGuard::canProcessSampleSize (int32 size) { return audioProcessor->canProcessSampleSize (size); }
uint32 PLUGIN_API OversizedBlockGuard::getLatencySamples()                 { return audioProcessor->getLatencySamples(); }
tresult PLUGIN_API OversizedBlockGuard::setProcessing (TBool state)        { return audioProcessor->setProcessing (state); }
uint32 PLUGIN_API OversizedBlockGuard::getTailSamples()                    { return audioProcessor->getTailSamples(); }

tresult PLUGIN_API OversizedBlockGuard::setupProcessing (Vst::ProcessSetup& setup)
{
    // JUCE's client would size its scratch buffers for no samples at all (and overflow them with
    // the next block), or hand the plug-in a sample rate that is no rate. What came before stays
    // in force. (A sample size it does not know JUCE's client refuses itself.)
    if (setup.maxSamplesPerBlock <= 0 || ! std::isfinite (setup.sampleRate) || setup.sampleRate <= 0.0)
        return kInvalidArgument;

    // JUCE's client sizes its scratch buffers for the maximum (on this call and on activation),
    // and reads every block at this sample size, whatever the block itself says. A larger maximum
    // than it can be prepared for is told as the largest prepared block; larger blocks are split.
    auto prepared = setup;
    prepared.maxSamplesPerBlock = std::min (setup.maxSamplesPerBlock, largestPreparedBlock);
    const auto result = audioProcessor->setupProcessing (prepared);

    if (result == kResultOk)
    {
        announcedBlockSize.store (prepared.maxSamplesPerBlock);
        announcedDoublePrecision.store (prepared.symbolicSampleSize == Vst::kSample64);
    }

    return result;
}

tresult PLUGIN_API OversizedBlockGuard::process (Vst::ProcessData& data)
{
    // JUCE's client copies numSamples samples of every bus it is given, and counts buses and
    // channels from the host's numbers without a check.
    if (data.numSamples < 0 || ! busesCanBeRead (data.inputs, data.numInputs)
        || ! busesCanBeRead (data.outputs, data.numOutputs))
        return kInvalidArgument;

    const auto partSize = announcedBlockSize.load (std::memory_order_relaxed);

    if (data.numSamples <= partSize || partSize <= 0)
        return audioProcessor->process (data);

    return processInParts (data, partSize);
}

tresult OversizedBlockGuard::processInParts (Vst::ProcessData& data, int32 partSize)
{
    if (! partInputs.fits (data.inputs, data.numInputs) || ! partOutputs.fits (data.outputs, data.numOutputs))
        return kResultFalse;

    const bool doublePrecision = announcedDoublePrecision.load (std::memory_order_relaxed);
    auto part = data;
    part.inputs = data.inputs != nullptr ? partInputs.buses.data() : nullptr;
    part.outputs = data.outputs != nullptr ? partOutputs.buses.data() : nullptr;

    Vst::ProcessContext context {};

    if (data.processContext != nullptr)
    {
        context = *data.processContext;
        part.processContext = &context;
    }

    tresult result = kResultOk;

    for (int32 done = 0; done < data.numSamples && result == kResultOk; done += partSize)
    {
        part.numSamples = std::min (partSize, data.numSamples - done);
        partInputs.pointInto (data.inputs, data.numInputs, done, doublePrecision);
        partOutputs.pointInto (data.outputs, data.numOutputs, done, doublePrecision);

        if (done > 0)
        {
            // Parameter changes and events belong to the start of the host's block.
            part.inputParameterChanges = nullptr;
            part.inputEvents = nullptr;
            context.projectTimeSamples += partSize;
            context.continousTimeSamples += partSize;
        }

        result = audioProcessor->process (part);
    }

    return result;
}

bool OversizedBlockGuard::PartBuses::fits (const Vst::AudioBusBuffers* source, int32 count) const noexcept
{
    if (source == nullptr || count <= 0)
        return true;

    if (count > maxBuses)
        return false;

    return std::all_of (source, source + count, [] (const Vst::AudioBusBuffers& bus)
    {
        return bus.numChannels >= 0 && bus.numChannels <= maxChannelsPerBus;
    });
}

void OversizedBlockGuard::PartBuses::pointInto (const Vst::AudioBusBuffers* source, int32 count,
                                                int32 offset, bool doublePrecision) noexcept
{
    if (source == nullptr)
        return;

    for (int32 b = 0; b < count; ++b)
    {
        auto& bus = buses[(size_t) b];
        auto& pointers = channels[(size_t) b];
        bus = source[b];

        // A bus without channel pointers stays without them: JUCE checks for that itself.
        if (doublePrecision ? source[b].channelBuffers64 == nullptr : source[b].channelBuffers32 == nullptr)
            continue;

        for (int32 c = 0; c < source[b].numChannels; ++c)
        {
            if (doublePrecision)
            {
                auto* channel = source[b].channelBuffers64[c];
                pointers[(size_t) c] = channel != nullptr ? channel + offset : nullptr;
            }
            else
            {
                auto* channel = source[b].channelBuffers32[c];
                pointers[(size_t) c] = channel != nullptr ? channel + offset : nullptr;
            }
        }

        if (doublePrecision)
            bus.channelBuffers64 = reinterpret_cast<Vst::Sample64**> (pointers.data());
        else
            bus.channelBuffers32 = reinterpret_cast<Vst::Sample32**> (pointers.data());
    }
}

//==============================================================================================
tresult PLUGIN_API OversizedBlockGuard::connect (Vst::IConnectionPoint* other)    { return connectionPoint->connect (other); }
tresult PLUGIN_API OversizedBlockGuard::disconnect (Vst::IConnectionPoint* other) { return connectionPoint->disconnect (other); }
tresult PLUGIN_API OversizedBlockGuard::notify (Vst::IMessage* message)           { return connectionPoint->notify (message); }

//==============================================================================================
uint32 PLUGIN_API OversizedBlockGuard::getProcessContextRequirements()
{
    return contextRequirements->getProcessContextRequirements();
}
