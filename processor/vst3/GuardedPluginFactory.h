#pragma once

#include "processor/vst3/Vst3Object.h"

// The module's plug-in factory: JUCE's VST3 factory with every audio module it makes placed behind
// an OversizedBlockGuard and every edit controller behind a FiniteControllerGuard. Everything else
// (the class records) is JUCE's, passed on unchanged. The module's GetPluginFactory entry point
// hands it out. Host's message thread.
class GuardedPluginFactory final : public Vst3Object<Steinberg::IPluginFactory3>
{
public:
    // Takes over one reference to JUCE's factory.
    explicit GuardedPluginFactory (Steinberg::IPluginFactory* juceFactory);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

private:
    ~GuardedPluginFactory() override;

    enum class ClassKind { audioModule, editController, other };
    ClassKind kindOfClass (Steinberg::FIDString cid);

    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::IPluginFactory2> factory2;
    Steinberg::IPtr<Steinberg::IPluginFactory3> factory3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuardedPluginFactory)
};
