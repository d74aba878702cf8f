/*
 * Hosts one VST3 module on the SDK's own interfaces. The constructor opens the shared library,
 * calls ModuleEntry when it is exported and takes the factory. It then makes the first
 * audio-effect class's component and that component's controller, initialises both with one host
 * context, connects their connection points both ways and hands the controller the component's
 * state. Each step writes what failed into error and stops there, and the flags record how far it
 * got, so the destructor undoes only the steps that succeeded, in reverse order. The load and save
 * calls wrap byte buffers in SDK memory streams and return the plug-in's answers.
 */
#include "tests/fuzz/Vst3ModuleHost.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

using namespace Steinberg;

namespace
{
// The entry points a Linux VST3 module exports.
using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
using ModuleExitFunction = bool (PLUGIN_API*)();
using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();

// The object's interface, with a reference of its own; null when it lacks it.
template <typename Interface>
IPtr<Interface> queryFrom (FUnknown* object)
{
    Interface* result = nullptr;

    // On success queryInterface adds a reference that result carries; owned adopts it without
    // adding another, so the IPtr's release balances it.
    if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
        return {};

    return owned (result);
}

// An object of the factory's class cid, as its interface; null when the factory makes none.
template <typename Interface>
IPtr<Interface> createFrom (IPluginFactory& factory, const TUID cid)
{
    void* made = nullptr;

    // createInstance hands back an object already holding one reference, which owned adopts; a
    // kResultOk with a null pointer still counts as failure.
    if (factory.createInstance (cid, Interface::iid, &made) != kResultOk || made == nullptr)
        return {};

    return owned (static_cast<Interface*> (made));
}

juce::File moduleOfBundle (const juce::File& bundle)
{
    utsname machine {};

    // machine.machine names the architecture, so a bundle Foo.vst3 on x86_64 gives
    // Contents/x86_64-linux/Foo.so; if uname fails an empty File comes back.
    if (::uname (&machine) != 0)
        return {};

    return bundle.getChildFile ("Contents")
                 .getChildFile (juce::String (machine.machine) + "-linux")
                 .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

IPtr<MemoryStream> streamOf (juce::MemoryBlock& bytes)
{
    // The stream is built on the block's data pointer and size, so each caller keeps the block as
    // a local for the whole call.
    return owned (new MemoryStream (bytes.getData(), static_cast<TSize> (bytes.getSize())));
}
} // namespace

Vst3ModuleHost::Vst3ModuleHost (const juce::File& bundle)
{
    // makeAndConnect runs only after a successful load; neither result is kept, since error
    // already holds the reason.
    if (loadModule (bundle))
        makeAndConnect();
}

Vst3ModuleHost::~Vst3ModuleHost()
{
    // connected is true only when both directions connected, and then both are undone before
    // either object is terminated.
    if (connected)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    // The controller is terminated before the component, the reverse of the order they were
    // initialised in.
    if (controllerInitialised)
        controller->terminate();

    if (componentInitialised)
        component->terminate();

    // The connection points and objects are released before the factory, the host context and
    // ModuleExit, so no reference into the module outlives them.
    componentConnection = nullptr;
    controllerConnection = nullptr;
    controller = nullptr;
    component = nullptr;

    // JUCE's factory lives as long as the module: it lets go of the context before it is deleted.
    if (auto factory3 = queryFrom<IPluginFactory3> (factory))
        factory3->setHostContext (nullptr);

    factory = nullptr;
    // The context is deleted only after every object that was handed it has been terminated and
    // released.
    hostContext.reset();

    // ModuleExit is looked up again from the kept handle, and is called only when ModuleEntry
    // answered true.
    if (entered)
        if (auto exit = reinterpret_cast<ModuleExitFunction> (::dlsym (library, "ModuleExit")))
            exit();
}

bool Vst3ModuleHost::loadModule (const juce::File& bundle)
{
    const auto module = moduleOfBundle (bundle);
    // RTLD_NOW resolves every symbol now, so an unresolved one fails here rather than mid-call;
    // RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
    library = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        error = "dlopen of " + module.getFullPathName() + " failed: " + juce::String (::dlerror());
        return false;
    }

    // ModuleEntry is optional: when it is not exported, entered stays false and loading goes on.
    if (auto entry = reinterpret_cast<ModuleEntryFunction> (::dlsym (library, "ModuleEntry")))
    {
        entered = entry (library);

        if (! entered)
        {
            error = "ModuleEntry answered false";
            return false;
        }
    }

    auto getFactory = reinterpret_cast<GetFactoryFunction> (::dlsym (library, "GetPluginFactory"));

    if (getFactory == nullptr)
    {
        error = "the module exports no GetPluginFactory";
        return false;
    }

    // The factory returned already holds a reference, which owned adopts.
    factory = owned (getFactory());

    if (factory == nullptr)
    {
        error = "GetPluginFactory answered null";
        return false;
    }

    return true;
}

bool Vst3ModuleHost::makeAndConnect()
{
    hostContext = std::make_unique<Vst::HostApplication>();

    // Only an IPluginFactory3 takes a host context; older factories are used without one.
    if (auto factory3 = queryFrom<IPluginFactory3> (factory))
        factory3->setHostContext (hostContext.get());

    // The loop stops at the first class of the audio-effect category that createInstance actually
    // makes; if, say, class 1 matches but fails and class 3 matches, the component comes from
    // class 3.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            component = createFrom<Vst::IComponent> (*factory, info.cid);
    }

    if (component == nullptr)
    {
        error = "the factory made no audio module";
        return false;
    }

    // The flag keeps the answer so that the destructor terminates only an object whose initialize
    // succeeded.
    componentInitialised = component->initialize (hostContext.get()) == kResultOk;

    if (! componentInitialised)
    {
        error = "the audio module's initialize failed";
        return false;
    }

    TUID controllerClass {};

    // When the component gives no controller class id, controller stays null and the next check
    // reports it.
    if (component->getControllerClassId (controllerClass) == kResultOk)
        controller = createFrom<Vst::IEditController> (*factory, controllerClass);

    if (controller == nullptr)
    {
        error = "the factory made no edit controller for the audio module";
        return false;
    }

    controllerInitialised = controller->initialize (hostContext.get()) == kResultOk;

    if (! controllerInitialised)
    {
        error = "the edit controller's initialize failed";
        return false;
    }

    componentConnection = queryFrom<Vst::IConnectionPoint> (component);
    controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);

    if (componentConnection == nullptr || controllerConnection == nullptr)
    {
        error = "the audio module or the edit controller has no connection point";
        return false;
    }

    // The && skips the second connect when the first fails.
    connected = componentConnection->connect (controllerConnection) == kResultOk
                && controllerConnection->connect (componentConnection) == kResultOk;

    if (! connected)
    {
        error = "connecting the audio module and the edit controller failed";
        return false;
    }

    // A host tells a new controller what the component holds.
    juce::MemoryBlock initial;

    // The controller's setComponentState answer is not checked; only a failed getState stops the
    // set-up.
    if (saveComponent (initial) != kResultOk)
    {
        error = "the new audio module's getState failed";
        return false;
    }

    loadIntoController (initial.getData(), initial.getSize());
    return true;
}

tresult Vst3ModuleHost::loadIntoComponent (const void* data, size_t numBytes)
{
    juce::MemoryBlock bytes (data, numBytes);
    // Each call makes a new stream over a fresh copy, so the component reads from the first byte.
    return component->setState (streamOf (bytes));
}

tresult Vst3ModuleHost::loadIntoController (const void* data, size_t numBytes)
{
    juce::MemoryBlock bytes (data, numBytes);
    return controller->setComponentState (streamOf (bytes));
}

tresult Vst3ModuleHost::loadIntoBothUnrewound (const void* data, size_t numBytes)
{
    juce::MemoryBlock bytes (data, numBytes);
    // One stream is shared: given 100 bytes of which the component reads 40, the controller reads
    // the remaining 60. The controller's answer is dropped.
    const auto stream = streamOf (bytes);
    const auto answer = component->setState (stream);
    controller->setComponentState (stream);
    return answer;
}

std::vector<double> Vst3ModuleHost::controllerValues()
{
    std::vector<double> values;

    // A parameter whose getParameterInfo fails is skipped, so the vector can be shorter than
    // getParameterCount.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk)
            values.push_back (controller->getParamNormalized (info.id));
    }

    return values;
}

tresult Vst3ModuleHost::saveComponent (juce::MemoryBlock& saved)
{
    // An empty stream that getState grows as it writes.
    const auto stream = owned (new MemoryStream());
    const auto result = component->getState (stream);
    // The bytes are copied before the result is checked, so a refused getState still leaves
    // whatever it wrote.
    saved.replaceAll (stream->getData(), static_cast<size_t> (stream->getSize()));
    return result;
}
