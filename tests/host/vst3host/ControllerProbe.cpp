/*
 * Builds and tears down a second edit controller for a component that JUCE already hosts, and
 * forwards parameter and state calls to it. create follows a host's order: it opens the module,
 * gets the factory, asks the component for its controller class, then creates, initialises and
 * connects the controller and hands it the component's state. Each failing step sets error and
 * returns null, and that destroys the partly built probe. The destructor undoes only the steps
 * whose flags were set, and it releases every interface before the module closes. The other
 * methods turn refused calls into nothing or an empty string.
 */
#include "host/vst3host/ControllerProbe.h"

#include "host/vst3host/VstStrings.h"

using namespace Steinberg;

namespace
{
// Names the failing call with its numeric result, for example "IEditController::initialize failed
// (1)".
juce::String describeResult (const char* step, tresult result)
{
    return juce::String (step) + " failed (" + juce::String ((int) result) + ")";
}
} // namespace

std::unique_ptr<ControllerProbe> ControllerProbe::create (const juce::File& moduleFile,
                                                          Vst::IComponent& component,
                                                          juce::String& error)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<ControllerProbe> probe (new ControllerProbe());

    // JUCE's host has the module loaded already; this only takes another reference to it, which
    // keeps its code mapped for as long as the probe's objects live.
    if (! probe->module.open (moduleFile.getFullPathName()))
    {
        error = "cannot open module " + moduleFile.getFullPathName();
        return {};
    }

    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    // Looks up the module's entry point by name and casts it to the factory function's signature.
    auto* getFactory = reinterpret_cast<GetFactory> (probe->module.getFunction ("GetPluginFactory"));

    if (getFactory == nullptr)
    {
        error = "the module exports no GetPluginFactory";
        return {};
    }

    // owned adopts the reference that GetPluginFactory handed out instead of adding another one.
    probe->factory = owned (getFactory());

    if (probe->factory == nullptr)
    {
        error = "GetPluginFactory returned null";
        return {};
    }

    // shared adds a reference, so the component outlives JUCE's instance for as long as the probe
    // holds it.
    probe->component = shared (&component);

    TUID controllerClass {};

    if (const auto result = component.getControllerClassId (controllerClass); result != kResultOk)
    {
        error = describeResult ("IComponent::getControllerClassId", result);
        return {};
    }

    void* created = nullptr;

    // A call that reports success but returns no object also counts as a failure.
    if (const auto result = probe->factory->createInstance (controllerClass, Vst::IEditController::iid, &created);
        result != kResultOk || created == nullptr)
    {
        error = describeResult ("IPluginFactory::createInstance (controller)", result);
        return {};
    }

    // The cast is valid because the instance was requested with IEditController's iid.
    probe->controller = owned (static_cast<Vst::IEditController*> (created));
    probe->hostApplication = owned (new Vst::HostApplication());

    if (const auto result = probe->controller->initialize (probe->hostApplication); result != kResultOk)
    {
        error = describeResult ("IEditController::initialize", result);
        return {};
    }

    // This is set only after initialize succeeds, so the destructor calls terminate only on a
    // controller that was initialised.
    probe->initialised = true;
    probe->handler = owned (new RecordingComponentHandler());
    // Every request the plug-in sends to its host through this controller lands in the recording
    // handler.
    probe->controller->setComponentHandler (probe->handler);

    // FUnknownPtr queries for the interface and stays null when the object does not offer it.
    probe->componentConnection = FUnknownPtr<Vst::IConnectionPoint> (&component);
    probe->controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (probe->controller);

    if (probe->componentConnection == nullptr || probe->controllerConnection == nullptr)
    {
        error = "component or controller offers no IConnectionPoint";
        return {};
    }

    // Only the controller side is connected: the component is already paired with JUCE's own
    // controller, ignores a second one, and would drop that pairing on any disconnect call.
    if (const auto result = probe->controllerConnection->connect (probe->componentConnection); result != kResultOk)
    {
        error = describeResult ("IConnectionPoint::connect", result);
        return {};
    }

    // The destructor disconnects only when this flag is set.
    probe->connected = true;

    // A fresh controller starts from the parameters' defaults; a host brings it up to date with
    // the component's state.
    MemoryStream state;

    if (component.getState (&state) == kResultOk)
    {
        // getState leaves the stream at its end, so the stream is rewound before the controller
        // reads it. The controller's answer is ignored, and when getState fails the controller
        // keeps its defaults.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        probe->controller->setComponentState (&state);
    }

    return probe;
}

// Teardown runs in reverse order: disconnect first, then detach the handler before terminating.
// All references are released before the module member, which is declared first and so is
// destroyed last.
ControllerProbe::~ControllerProbe()
{
    if (connected)
        controllerConnection->disconnect (componentConnection);

    if (initialised)
    {
        controller->setComponentHandler (nullptr);
        controller->terminate();
    }

    controllerConnection = nullptr;
    componentConnection = nullptr;
    controller = nullptr;
    handler = nullptr;
    component = nullptr;
    factory = nullptr;
    hostApplication = nullptr;
}

int ControllerProbe::getNumParameters() const
{
    return (int) controller->getParameterCount();
}

// An index that the controller rejects, such as one out of range, gives nothing.
std::optional<ControllerProbe::Parameter> ControllerProbe::getParameter (int index) const
{
    Vst::ParameterInfo info {};

    if (controller->getParameterInfo ((int32) index, info) != kResultOk)
        return {};

    Parameter parameter;
    parameter.id = info.id;
    parameter.title = fromVstString (info.title);
    parameter.units = fromVstString (info.units);
    parameter.flags = info.flags;
    parameter.stepCount = info.stepCount;
    parameter.defaultNormalised = info.defaultNormalizedValue;
    return parameter;
}

// A linear scan over the controller's parameters that returns the first one whose id matches, or
// nothing.
std::optional<ControllerProbe::Parameter> ControllerProbe::findParameter (Vst::ParamID id) const
{
    for (int i = 0; i < getNumParameters(); ++i)
        if (auto parameter = getParameter (i); parameter.has_value() && parameter->id == id)
            return parameter;

    return {};
}

double ControllerProbe::getNormalisedValue (Vst::ParamID id) const
{
    return controller->getParamNormalized (id);
}

juce::String ControllerProbe::getText (Vst::ParamID id, double normalised) const
{
    Vst::String128 text {};

    // A refused conversion gives an empty string, as the header promises.
    if (controller->getParamStringByValue (id, normalised, text) != kResultOk)
        return {};

    return fromVstString (text);
}

std::optional<double> ControllerProbe::getValueForText (Vst::ParamID id, const juce::String& text) const
{
    // The converted text stays alive in vstText for the whole call, because only a pointer to it
    // is passed.
    auto vstText = toVstString (text);
    Vst::ParamValue value = 0.0;

    if (controller->getParamValueByString (id, vstText.data(), value) != kResultOk)
        return {};

    return value;
}

void ControllerProbe::setNormalisedValue (Vst::ParamID id, double normalised)
{
    controller->setParamNormalized (id, normalised);
}

std::optional<juce::MemoryBlock> ControllerProbe::saveComponentState() const
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    // Copies the whole stream, whatever position getState left it at.
    return juce::MemoryBlock (stream.getData(), (size_t) stream.getSize());
}

bool ControllerProbe::loadComponentState (const juce::MemoryBlock& state)
{
    // Each side reads its own copy from the start, as a host reads the stored chunk twice.
    auto readerFor = [&state]
    {
        auto stream = owned (new MemoryStream());
        int32 written = 0;
        stream->write (const_cast<void*> (state.getData()), (int32) state.getSize(), &written);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        return stream;
    };

    auto componentStream = readerFor();

    // When the component refuses the state, the controller is never told about it.
    if (component->setState (componentStream) != kResultOk)
        return false;

    // Hosts ignore the controller's answer: an edit controller may take what it needs from the
    // component's parameters and still report the call as not implemented (JUCE's does).
    auto controllerStream = readerFor();
    controller->setComponentState (controllerStream);
    return true;
}
