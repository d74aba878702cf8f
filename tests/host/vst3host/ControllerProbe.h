#pragma once

#include "host/vst3host/RecordingComponentHandler.h"
#include "host/vst3host/Vst3Interfaces.h"

#include <memory>
#include <optional>

/** A second edit controller for a hosted component, made the way a plain VST3 host makes one:
    from the module's factory with the component's controller class id, connected to the component
    and synchronised with its state.

    JUCE's host keeps its own controller private and maps every parameter's category to generic,
    and it never refreshes its cached value of an output parameter. This controller gives the raw
    ParameterInfo (flags included) and the values the plug-in has published, once RawProcessor
    hands it the output parameter changes of each block.

    Everything here runs on the message thread.
*/
class ControllerProbe
{
public:
    struct Parameter
    {
        Steinberg::Vst::ParamID id = 0;
        juce::String title;
        juce::String units;
        Steinberg::int32 flags = 0;
        Steinberg::int32 stepCount = 0;
        double defaultNormalised = 0.0;

        bool isReadOnly() const noexcept        { return (flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0; }
        bool canAutomate() const noexcept       { return (flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0; }
        bool isBypass() const noexcept          { return (flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0; }
    };

    /** Makes the controller for the component that lives in the module at moduleFile (the .so
        inside the bundle). Returns null and sets error when any step fails. */
    static std::unique_ptr<ControllerProbe> create (const juce::File& moduleFile,
                                                    Steinberg::Vst::IComponent& component,
                                                    juce::String& error);

    /** Detaches and terminates the controller. Destroy JUCE's plug-in instance first: the probe
        holds the component until the controller has let go of the processor. */
    ~ControllerProbe();

    int getNumParameters() const;
    std::optional<Parameter> getParameter (int index) const;
    std::optional<Parameter> findParameter (Steinberg::Vst::ParamID id) const;

    /** The controller's current normalised value (0..1) of a parameter. */
    double getNormalisedValue (Steinberg::Vst::ParamID id) const;

    /** The plug-in's own text for a normalised value of a parameter; empty when it has none. */
    juce::String getText (Steinberg::Vst::ParamID id, double normalised) const;

    /** The plug-in's normalised value for a text, or nothing when it does not read the text. */
    std::optional<double> getValueForText (Steinberg::Vst::ParamID id, const juce::String& text) const;

    /** Tells the controller a value the processor reported, as a host does with the output
        parameter changes of a block. */
    void setNormalisedValue (Steinberg::Vst::ParamID id, double normalised);

    Steinberg::Vst::IComponent& getComponent() const noexcept   { return *component; }

    /** The controller itself, for calls made the way a host that breaks the VST3 rules makes them. */
    Steinberg::Vst::IEditController& getEditController() const noexcept   { return *controller; }

    /** What the plug-in asked of this controller's host: the controller's component handler. */
    RecordingComponentHandler& getHandler() const noexcept      { return *handler; }

    /** The component's state as a host saves it with the project (IComponent::getState); nothing
        when the component refuses. */
    std::optional<juce::MemoryBlock> saveComponentState() const;

    /** Gives a saved state back as a host does when it opens a project: first to the component
        (IComponent::setState), then to the controller (IEditController::setComponentState).
        False when the component refuses it. */
    bool loadComponentState (const juce::MemoryBlock& state);

private:
    ControllerProbe() = default;

    juce::DynamicLibrary module;
    Steinberg::IPtr<Steinberg::Vst::HostApplication> hostApplication;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection;
    Steinberg::IPtr<RecordingComponentHandler> handler;
    bool initialised = false, connected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerProbe)
};
