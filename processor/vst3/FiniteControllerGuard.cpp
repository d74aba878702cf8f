/*
 * Wraps JUCE's edit controller, keeps non-finite parameter values out in both directions, and
 * forwards everything else unchanged. wrap queries each interface once and stores it, and each
 * call then goes straight to the matching pointer. Numeric calls either refuse a non-finite input,
 * substitute the parameter's default, or clamp a normalised result into 0..1. Defaults are looked
 * up through this class's own getParameterInfo, so they are cleaned too. State calls go through
 * HostStreamCopy, which hands the controller the stream its callback receives instead of the
 * host's.
 */
#include "processor/vst3/FiniteControllerGuard.h"
#include "processor/vst3/HostStreamCopy.h"

#include <cmath>

using namespace Steinberg;

namespace
{
// Normalised VST3 values span 0..1; the lower bound also serves as the fallback default.
constexpr Vst::ParamValue lowestNormalised = 0.0, highestNormalised = 1.0;

bool isFinite (Vst::ParamValue value) noexcept  { return std::isfinite (value); }

Vst::ParamValue withinNormalisedRange (Vst::ParamValue value) noexcept
{
    // For example, 1.3 becomes 1 and -0.2 becomes 0. Every caller checks isFinite first.
    return juce::jlimit (lowestNormalised, highestNormalised, value);
}
} // namespace

FiniteControllerGuard* FiniteControllerGuard::wrap (FUnknown* juceController)
{
    auto* guard = new FiniteControllerGuard();
    guard->controller = queryFrom<Vst::IEditController> (juceController);
    guard->controller2 = queryFrom<Vst::IEditController2> (juceController);
    guard->connectionPoint = queryFrom<Vst::IConnectionPoint> (juceController);
    guard->midiMapping = queryFrom<Vst::IMidiMapping> (juceController);
    guard->unitInfo = queryFrom<Vst::IUnitInfo> (juceController);
    guard->infoListener = queryFrom<Vst::ChannelContext::IInfoListener> (juceController);

    // All six interfaces are required. If any is missing, the guard is released and null is
    // returned, so no guard is ever handed out with a null forwarding target.
    if (guard->controller == nullptr || guard->controller2 == nullptr || guard->connectionPoint == nullptr
        || guard->midiMapping == nullptr || guard->unitInfo == nullptr || guard->infoListener == nullptr)
    {
        guard->release();
        return nullptr;
    }

    return guard;
}

FiniteControllerGuard::~FiniteControllerGuard() = default;

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // FUnknown and IPluginBase both resolve to the IEditController base, which derives from both
    // of them in the VST3 SDK.
    if (iidIs<FUnknown> (iid) || iidIs<IPluginBase> (iid) || iidIs<Vst::IEditController> (iid))
        return giveInterface (static_cast<Vst::IEditController*> (this), obj);

    if (iidIs<Vst::IEditController2> (iid))
        return giveInterface (static_cast<Vst::IEditController2*> (this), obj);

    if (iidIs<Vst::IConnectionPoint> (iid))
        return giveInterface (static_cast<Vst::IConnectionPoint*> (this), obj);

    if (iidIs<Vst::IMidiMapping> (iid))
        return giveInterface (static_cast<Vst::IMidiMapping*> (this), obj);

    if (iidIs<Vst::IUnitInfo> (iid))
        return giveInterface (static_cast<Vst::IUnitInfo*> (this), obj);

    if (iidIs<Vst::ChannelContext::IInfoListener> (iid))
        return giveInterface (static_cast<Vst::ChannelContext::IInfoListener*> (this), obj);

    // JUCE's component finds its controller through a private interface of the controller.
    return controller->queryInterface (iid, obj);
}

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::initialize (FUnknown* context) { return controller->initialize (context); }
tresult PLUGIN_API FiniteControllerGuard::terminate()                   { return controller->terminate(); }

tresult PLUGIN_API FiniteControllerGuard::setComponentState (IBStream* state)
{
    // JUCE's controller reads no byte of the stream: it takes every value from the processor, which
    // has taken its state (or refused it) by now. So it is brought in step whatever the stream
    // holds, also where the stream is not rewound after the component read it, or is damaged; the
    // answer still tells a stream whose part the framing refuses. JUCE is never handed bytes the
    // framing did not accept.
    bool inStep = false;
    // inStep records whether the framing accepted the stream and the controller was actually
    // called.
    const auto answer = HostStreamCopy::loadState (state, [this, &inStep] (IBStream* memory)
    {
        inStep = true;
        return controller->setComponentState (memory);
    });

    // Otherwise the controller still receives an empty stream, so it picks up the processor's
    // values. Its result is ignored here, and the framing's answer is returned.
    if (! inStep)
        controller->setComponentState (owned (new MemoryStream()));

    return answer;
}

tresult PLUGIN_API FiniteControllerGuard::setState (IBStream* state)
{
    // No fallback call follows here, unlike setComponentState: the controller is reached only
    // through loadWhole's callback.
    return HostStreamCopy::loadWhole (state, [this] (IBStream* memory) { return controller->setState (memory); });
}

tresult PLUGIN_API FiniteControllerGuard::getState (IBStream* state)
{
    // The controller writes into the stream that save passes it, and HostStreamCopy moves those
    // bytes to the host's stream.
    return HostStreamCopy::save (state, [this] (IBStream* memory) { return controller->getState (memory); });
}

int32 PLUGIN_API FiniteControllerGuard::getParameterCount() { return controller->getParameterCount(); }

tresult PLUGIN_API FiniteControllerGuard::getParameterInfo (int32 paramIndex, Vst::ParameterInfo& info)
{
    const auto result = controller->getParameterInfo (paramIndex, info);

    // Only a successful lookup is cleaned: a NaN default becomes 0 and a default of 1.5 becomes 1.
    if (result == kResultOk)
        info.defaultNormalizedValue = isFinite (info.defaultNormalizedValue)
                                        ? withinNormalisedRange (info.defaultNormalizedValue)
                                        : lowestNormalised;

    return result;
}

tresult PLUGIN_API FiniteControllerGuard::getParamStringByValue (Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                                 Vst::String128 string)
{
    // Refused before JUCE sees it, so no text is produced for NaN or infinity and the string
    // buffer is left as it was.
    if (! isFinite (valueNormalized))
        return kInvalidArgument;

    return controller->getParamStringByValue (id, valueNormalized, string);
}

tresult PLUGIN_API FiniteControllerGuard::getParamValueByString (Vst::ParamID id, Vst::TChar* string,
                                                                 Vst::ParamValue& valueNormalized)
{
    // Reading into a local leaves the caller's value untouched on every failure, including a text
    // that parses to a non-finite value.
    Vst::ParamValue read = 0.0;
    const auto result = controller->getParamValueByString (id, string, read);

    if (result != kResultOk)
        return result;

    // For example, a text that JUCE reads as infinity answers kResultFalse rather than handing
    // back the value.
    if (! isFinite (read))
        return kResultFalse;

    valueNormalized = withinNormalisedRange (read);
    return kResultOk;
}

Vst::ParamValue PLUGIN_API FiniteControllerGuard::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    // A non-finite input converts the parameter's default instead, and a non-finite plain result
    // becomes 0. Plain values are not clamped, because their range is the parameter's own.
    const auto plain = controller->normalizedParamToPlain (id, isFinite (valueNormalized) ? valueNormalized
                                                                                          : defaultNormalised (id));
    return isFinite (plain) ? plain : 0.0;
}

Vst::ParamValue PLUGIN_API FiniteControllerGuard::plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plainValue)
{
    // A non-finite plain value returns the default without calling JUCE; a finite one is converted
    // and clamped, so a result of 1.02 returns 1.
    if (! isFinite (plainValue))
        return defaultNormalised (id);

    const auto normalised = controller->plainParamToNormalized (id, plainValue);
    return isFinite (normalised) ? withinNormalisedRange (normalised) : defaultNormalised (id);
}

Vst::ParamValue PLUGIN_API FiniteControllerGuard::getParamNormalized (Vst::ParamID id)
{
    const auto value = controller->getParamNormalized (id);
    // A NaN already stored in JUCE's controller is reported as the parameter's default instead of
    // being passed on.
    return isFinite (value) ? withinNormalisedRange (value) : defaultNormalised (id);
}

tresult PLUGIN_API FiniteControllerGuard::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    // On refusal the stored value stays as it was; finite values go through as given, without
    // clamping.
    if (! isFinite (value))
        return kInvalidArgument;

    return controller->setParamNormalized (id, value);
}

tresult PLUGIN_API FiniteControllerGuard::setComponentHandler (Vst::IComponentHandler* handler)
{
    return controller->setComponentHandler (handler);
}

// The view comes straight from JUCE's controller and is not wrapped.
IPlugView* PLUGIN_API FiniteControllerGuard::createView (FIDString name) { return controller->createView (name); }

// Searches every parameter on each call and stops at the first match. It goes through this class's
// getParameterInfo, so the default it returns is already finite and within 0..1.
Vst::ParamValue FiniteControllerGuard::defaultNormalised (Vst::ParamID id)
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (getParameterInfo (i, info) == kResultOk && info.id == id)
            return info.defaultNormalizedValue;
    }

    return lowestNormalised;
}

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::setKnobMode (Vst::KnobMode mode)  { return controller2->setKnobMode (mode); }
tresult PLUGIN_API FiniteControllerGuard::openHelp (TBool onlyCheck)        { return controller2->openHelp (onlyCheck); }
tresult PLUGIN_API FiniteControllerGuard::openAboutBox (TBool onlyCheck)    { return controller2->openAboutBox (onlyCheck); }

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::connect (Vst::IConnectionPoint* other)    { return connectionPoint->connect (other); }
tresult PLUGIN_API FiniteControllerGuard::disconnect (Vst::IConnectionPoint* other) { return connectionPoint->disconnect (other); }
tresult PLUGIN_API FiniteControllerGuard::notify (Vst::IMessage* message)           { return connectionPoint->notify (message); }

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::getMidiControllerAssignment (int32 busIndex, int16 channel,
                                                                       Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    // The assignment is forwarded as JUCE gives it; the id it writes is not checked here.
    return midiMapping->getMidiControllerAssignment (busIndex, channel, midiControllerNumber, id);
}

//==============================================================================================
tresult PLUGIN_API FiniteControllerGuard::setChannelContextInfos (Vst::IAttributeList* list)
{
    // Forwarded unchanged; channel context carries no parameter values.
    return infoListener->setChannelContextInfos (list);
}
