/*
 * Wraps JUCE's VST3 plug-in factory so that the audio modules and edit controllers it creates
 * reach the host behind guard objects, while class records and the host context pass to JUCE's
 * factory unchanged. GetPluginFactory builds one GuardedPluginFactory on its first call, keeps it
 * in moduleFactory, and hands out an added reference on later calls. createInstance finds the
 * class record for the cid to choose a kind. It then creates JUCE's object as an FUnknown, wraps
 * it, and asks the guard for the interface the host wanted.
 */
#include "processor/vst3/GuardedPluginFactory.h"
#include "processor/vst3/FiniteControllerGuard.h"
#include "processor/vst3/OversizedBlockGuard.h"

#include <cstring>

using namespace Steinberg;

// JUCE's VST3 entry point, renamed when JUCE's client is compiled into this module (see the
// build file), so that the module's own entry point below can stand in front of it.
extern "C" IPluginFactory* PLUGIN_API JuceGetPluginFactory();

namespace
{
// Cleared by the destructor, so a later GetPluginFactory builds a new factory instead of returning
// a destroyed one.
GuardedPluginFactory* moduleFactory = nullptr;   // host's message thread
} // namespace

GuardedPluginFactory::GuardedPluginFactory (IPluginFactory* juceFactory)
    : factory (owned (juceFactory)),
      factory2 (queryFrom<IPluginFactory2> (juceFactory)),
      factory3 (queryFrom<IPluginFactory3> (juceFactory))
{
}

GuardedPluginFactory::~GuardedPluginFactory()
{
    if (moduleFactory == this)
        moduleFactory = nullptr;
}

tresult PLUGIN_API GuardedPluginFactory::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    const auto is = [iid] (const TUID other) { return FUnknownPrivate::iidEqual (iid, other); };

    // Versions 2 and 3 are offered only when JUCE's factory has them; every accepted iid is served
    // through the single IPluginFactory3 base, which derives from the other two.
    if (is (FUnknown::iid) || is (IPluginFactory::iid)
        || (is (IPluginFactory2::iid) && factory2 != nullptr)
        || (is (IPluginFactory3::iid) && factory3 != nullptr))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API GuardedPluginFactory::getFactoryInfo (PFactoryInfo* info)  { return factory->getFactoryInfo (info); }
int32 PLUGIN_API GuardedPluginFactory::countClasses()                         { return factory->countClasses(); }

tresult PLUGIN_API GuardedPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    return factory->getClassInfo (index, info);
}

tresult PLUGIN_API GuardedPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    return factory2 != nullptr ? factory2->getClassInfo2 (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return factory3 != nullptr ? factory3->getClassInfoUnicode (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedPluginFactory::setHostContext (FUnknown* context)
{
    return factory3 != nullptr ? factory3->setHostContext (context) : kNotImplemented;
}

GuardedPluginFactory::ClassKind GuardedPluginFactory::kindOfClass (FIDString cid)
{
    // A linear search by cid: unreadable or non-matching records are skipped, and a cid with no
    // record counts as other.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) != kResultOk || std::memcmp (info.cid, cid, sizeof (TUID)) != 0)
            continue;

        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            return ClassKind::audioModule;

        if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
            return ClassKind::editController;

        return ClassKind::other;
    }

    return ClassKind::other;
}

tresult PLUGIN_API GuardedPluginFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
    // Null arguments skip the lookup and go straight to JUCE's factory, which answers them itself.
    const auto kind = cid != nullptr && iid != nullptr && obj != nullptr ? kindOfClass (cid) : ClassKind::other;

    if (kind == ClassKind::other)
        return factory->createInstance (cid, iid, obj);

    *obj = nullptr;
    FUnknown* created = nullptr;
    // FUnknown is requested rather than the host's iid, so the guard gets the whole object; the
    // host's iid is asked of the guard at the end.
    const auto result = factory->createInstance (cid, FUnknown::iid, reinterpret_cast<void**> (&created));

    if (result != kResultOk || created == nullptr)
        return result != kResultOk ? result : kResultFalse;

    FUnknown* guard = kind == ClassKind::audioModule
                        ? static_cast<FUnknown*> (static_cast<Vst::IComponent*> (OversizedBlockGuard::wrap (created)))
                        : static_cast<FUnknown*> (static_cast<Vst::IEditController*> (FiniteControllerGuard::wrap (created)));
    // This creation reference is dropped on both paths, whether or not wrapping produced a guard.
    created->release();

    if (guard == nullptr)
        return kNoInterface;

    TUID wanted;
    std::memcpy (wanted, iid, sizeof (TUID));
    const auto found = guard->queryInterface (wanted, obj);
    // Drops the guard's starting reference; on success, the reference queryInterface added for the
    // host keeps the guard alive.
    guard->release();
    return found;
}

//==============================================================================================
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (moduleFactory != nullptr)
    {
        // The added reference matches the one the first call hands out, and the host releases each
        // one.
        moduleFactory->addRef();
        return moduleFactory;
    }

    auto* juceFactory = JuceGetPluginFactory();

    if (juceFactory == nullptr)
        return nullptr;

    moduleFactory = new GuardedPluginFactory (juceFactory);
    return moduleFactory;
}
