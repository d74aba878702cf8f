#pragma once

#include "processor/vst3/UnitInfoPassThrough.h"
#include "processor/vst3/Vst3Object.h"

// Stands in front of the edit controller that JUCE's VST3 client makes and passes every call on
// to it, except that no value that is not finite goes in or comes out. JUCE 7.0.5's controller
// keeps whatever normalised value a host sets (its range check lets NaN through) and hands it back
// from then on: to the host, in its automation and in its texts. While the host plays, such a
// value never even reaches the plug-in's parameter, which would replace it with its default; the
// meter and JUCE's own bypass parameter never replace one at all. So here:
//  - a value that is not finite is refused with kInvalidArgument (setParamNormalized,
//    getParamStringByValue), and nothing changes;
//  - a text whose value is not finite is not read (getParamValueByString answers kResultFalse);
//  - a conversion of a value that is not finite converts the parameter's default instead, and a
//    normalised value handed out lies within 0..1;
//  - states go between the host's stream and JUCE's controller through a HostStreamCopy;
//  - after setComponentState the controller shows the processor's values, whatever the stream held.
//
// The host's message thread, as the VST3 rules have every call of an edit controller.
class FiniteControllerGuard final : public Vst3Object<Steinberg::Vst::IEditController,
                                                       Steinberg::Vst::IEditController2,
                                                       Steinberg::Vst::IConnectionPoint,
                                                       Steinberg::Vst::IMidiMapping,
                                                       UnitInfoPassThrough,
                                                       Steinberg::Vst::ChannelContext::IInfoListener>
{
public:
    // Takes a reference to JUCE's controller. Null when it lacks an interface JUCE's has.
    static FiniteControllerGuard* wrap (Steinberg::FUnknown* juceController);

    // FUnknown: our interfaces are ours; any other is JUCE's own (the private ids through which
    // JUCE's component and controller find each other once connected).
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;

    // IPluginBase, IEditController. Normalised values are 0..1.
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                                         Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                         Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    // IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode (Steinberg::Vst::KnobMode mode) override;
    Steinberg::tresult PLUGIN_API openHelp (Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox (Steinberg::TBool onlyCheck) override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                               Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                               Steinberg::Vst::ParamID& id) override;

    // IInfoListener
    Steinberg::tresult PLUGIN_API setChannelContextInfos (Steinberg::Vst::IAttributeList* list) override;

private:
    FiniteControllerGuard() = default;
    ~FiniteControllerGuard() override;

    // The parameter's default normalised value as its ParameterInfo gives it, within 0..1; 0 for
    // an id the controller does not know.
    Steinberg::Vst::ParamValue defaultNormalised (Steinberg::Vst::ParamID id);

    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IEditController2> controller2;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> connectionPoint;
    Steinberg::IPtr<Steinberg::Vst::IMidiMapping> midiMapping;
    Steinberg::IPtr<Steinberg::Vst::ChannelContext::IInfoListener> infoListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteControllerGuard)
};
