/*
 * Writes down every call the plug-in makes on the host's component handler, in the order they
 * arrive. A single lock guards the log, so the plug-in's thread can add while a test reads. Each
 * callback stores a Call that fills only the fields its type uses, then answers as an accepting
 * host would, except requestOpenEditor, which it refuses. getCalls hands out a copy, so a test can
 * inspect the log while recording goes on.
 */
#include "host/vst3host/RecordingComponentHandler.h"

using namespace Steinberg;

std::vector<RecordingComponentHandler::Call> RecordingComponentHandler::getCalls() const
{
    const juce::ScopedLock scope (lock);
    // The copy is taken under the lock, so later calls do not change what the caller holds.
    return calls;
}

void RecordingComponentHandler::clear()
{
    const juce::ScopedLock scope (lock);
    calls.clear();
}

void RecordingComponentHandler::record (const Call& call)
{
    const juce::ScopedLock scope (lock);
    calls.push_back (call);
}

juce::String RecordingComponentHandler::describe (const Call& call)
{
    switch (call.type)
    {
        case CallType::beginEdit:           return "beginEdit " + juce::String (call.id);
        case CallType::performEdit:         return "performEdit " + juce::String (call.id) + " " + juce::String (call.value);
        case CallType::endEdit:             return "endEdit " + juce::String (call.id);
        // Flags print as hex: flags 5 gives "restartComponent 0x5".
        case CallType::restartComponent:    return "restartComponent 0x" + juce::String::toHexString ((int) call.flags);
        case CallType::setDirty:            return "setDirty " + juce::String (call.flags);
        case CallType::requestOpenEditor:   return "requestOpenEditor";
        case CallType::startGroupEdit:      return "startGroupEdit";
        case CallType::finishGroupEdit:     return "finishGroupEdit";
    }

    // Reached only for a value outside the enum.
    return {};
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit (Vst::ParamID id)
{
    record ({ CallType::beginEdit, id });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    record ({ CallType::performEdit, id, value });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit (Vst::ParamID id)
{
    record ({ CallType::endEdit, id });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent (int32 flags)
{
    // Calls that are not edits store kNoParamId and 0.0, so only the fields their type uses carry
    // meaning.
    record ({ CallType::restartComponent, Vst::kNoParamId, 0.0, flags });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::setDirty (TBool state)
{
    // Any nonzero TBool is stored as 1.
    record ({ CallType::setDirty, Vst::kNoParamId, 0.0, state ? 1 : 0 });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::requestOpenEditor (FIDString)
{
    record ({ CallType::requestOpenEditor });
    // Recorded, but refused: this host opens no editor on request.
    return kResultFalse;
}

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit()
{
    record ({ CallType::startGroupEdit });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit()
{
    record ({ CallType::finishGroupEdit });
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::queryInterface (const TUID iid, void** obj)
{
    // FUnknown answers with the IComponentHandler base, because both bases derive from FUnknown
    // and the pointer must come through one of them.
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
    {
        // Every successful query adds a reference that the caller must release.
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler2*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API RecordingComponentHandler::addRef()
{
    return ++references;
}

uint32 PLUGIN_API RecordingComponentHandler::release()
{
    // The count starts at 1 for the maker, and the last release deletes the handler; that is why
    // the destructor is private and the handler must live on the heap.
    const auto remaining = --references;

    if (remaining == 0)
        delete this;

    return remaining;
}
