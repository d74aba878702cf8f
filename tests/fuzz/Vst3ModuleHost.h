#pragma once

#include <juce_core/juce_core.h>

// The SDK's interfaces and its memory stream and host classes, as headers: Vst3SdkSources.cpp
// compiles their sources. The host classes come first, as JUCE's header list undefines the SDK's
// helper macros they are declared with.
#include <pluginterfaces/base/smartpointer.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <cstddef>
#include <memory>
#include <vector>

/*  A VST3 host reduced to what saving and loading a plug-in's state needs, on the SDK's own
    interfaces and nothing of JUCE's hosting: it loads a bundle's module as a host does
    (ModuleEntry, then GetPluginFactory), makes the module's first audio module class and that
    module's edit controller, initialises both with a host context, connects them and hands the
    controller the component's state; it keeps them until it is destroyed, which undoes all of
    that in reverse (the module itself stays mapped: libFuzzer keeps pointers into it until the
    process ends).

    One thread makes it, calls it and destroys it: the host's message thread, for the module.
*/
class Vst3ModuleHost
{
public:
    /** Loads the module of the bundle folder (Contents/<machine>-linux/<name>.so in it). */
    explicit Vst3ModuleHost (const juce::File& bundle);

    ~Vst3ModuleHost();

    /** Empty when the module was loaded and both objects made and connected; otherwise what
        failed first, and no other call may be made. */
    const juce::String& getError() const noexcept   { return error; }

    /** IComponent::setState with a stream of memory holding the bytes, at its start; answers
        what the component answers. */
    Steinberg::tresult loadIntoComponent (const void* data, size_t numBytes);

    /** IEditController::setComponentState with a stream of memory holding the bytes. */
    Steinberg::tresult loadIntoController (const void* data, size_t numBytes);

    /** As many hosts load a project: one stream of memory holding the bytes goes to
        IComponent::setState and then, where the component left it, to
        IEditController::setComponentState. Answers what the component answers. */
    Steinberg::tresult loadIntoBothUnrewound (const void* data, size_t numBytes);

    /** The normalised value the controller shows for each of its parameters, in its order. */
    std::vector<double> controllerValues();

    /** IComponent::getState into a stream of memory; saved receives what it wrote (also on a
        refusal). */
    Steinberg::tresult saveComponent (juce::MemoryBlock& saved);

private:
    bool loadModule (const juce::File& bundle);
    bool makeAndConnect();

    void* library = nullptr;
    bool entered = false;   // ModuleEntry answered true: ModuleExit is owed
    std::unique_ptr<Steinberg::Vst::HostApplication> hostContext;   // the SDK's class counts no references
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool componentInitialised = false, controllerInitialised = false, connected = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (Vst3ModuleHost)
};
