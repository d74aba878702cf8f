#pragma once

#include "processor/vst3/UnitInfoPassThrough.h"
#include "processor/vst3/Vst3Object.h"

#include <array>

// Stands in front of the audio module that JUCE's VST3 client makes and passes every call on to it
// unchanged, except these: a process call with more samples than the host announced in
// setupProcessing is split into blocks of the announced size. JUCE 7.0.5's client copies a host
// block into scratch buffers sized for the announced maximum before any of the plug-in's code
// runs, so an oversized block would overflow them. A maximum above largestPreparedBlock (up to
// 2^31 - 1, which no memory holds) is taken as that size, and larger blocks are split too. What
// cannot be processed at all is refused with kInvalidArgument before JUCE's client sees it: a
// set-up for blocks of no samples or for a sample rate that is not a positive number, a process
// call with a negative count of samples, buses or channels, or with a count of buses but no buses.
// The VST3 rules forbid such a host; this keeps our module from crashing in one. States go between
// the host's stream and JUCE's client through a HostStreamCopy; setState answers kResultFalse when
// the plug-in did not restore the state (see StateRestoreReport), where JUCE's client says
// success, and then leaves the plug-in as it was before the call, Bypass included.
//
// Calls arrive on the threads the VST3 rules give them: process on the host's audio thread, the
// rest on its message thread. The audio thread allocates nothing here.
class OversizedBlockGuard final : public Vst3Object<Steinberg::Vst::IComponent,
                                                     Steinberg::Vst::IAudioProcessor,
                                                     Steinberg::Vst::IConnectionPoint,
                                                     UnitInfoPassThrough,
                                                     Steinberg::Vst::IProcessContextRequirements>
{
public:
    // Takes a reference to JUCE's component. Null when it lacks an interface a component has.
    static OversizedBlockGuard* wrap (Steinberg::FUnknown* juceComponent);

    // FUnknown: our interfaces are ours; any other is JUCE's own (its private connection ids).
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

    // IPluginBase, IComponent
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    OversizedBlockGuard() = default;
    ~OversizedBlockGuard() override;

    // Loads a state from memory into JUCE's component; when the plug-in does not restore it, puts
    // back the state from before the call and answers kResultFalse. Message thread.
    Steinberg::tresult restoreOrKeep (Steinberg::IBStream* state);

    // Splits one oversized block; false when the host's buses do not fit the fixed tables.
    Steinberg::tresult processInParts (Steinberg::Vst::ProcessData& data, Steinberg::int32 partSize);

    // The most samples a block JUCE's client is prepared for may have: its scratch buffers then
    // take 24 MB (two channels, 32-bit and 64-bit). About 22 s at 48 kHz.
    static constexpr Steinberg::int32 largestPreparedBlock = 1 << 20;

    static constexpr int maxBuses = 4;
    static constexpr int maxChannelsPerBus = 32;

    struct PartBuses
    {
        std::array<Steinberg::Vst::AudioBusBuffers, maxBuses> buses {};
        std::array<std::array<void*, maxChannelsPerBus>, maxBuses> channels {};

        bool fits (const Steinberg::Vst::AudioBusBuffers* source, Steinberg::int32 count) const noexcept;
        void pointInto (const Steinberg::Vst::AudioBusBuffers* source, Steinberg::int32 count,
                        Steinberg::int32 offset, bool doublePrecision) noexcept;
    };

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> audioProcessor;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> connectionPoint;
    Steinberg::IPtr<Steinberg::Vst::IProcessContextRequirements> contextRequirements;

    // The largest block the host announced; JUCE's client assumes 1024 until it is told. And
    // whether it announced 64-bit samples (JUCE's client starts with 32-bit).
    std::atomic<Steinberg::int32> announcedBlockSize { 1024 };
    std::atomic<bool> announcedDoublePrecision { false };

    PartBuses partInputs, partOutputs;   // the audio thread's, for split blocks

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversizedBlockGuard)
};
