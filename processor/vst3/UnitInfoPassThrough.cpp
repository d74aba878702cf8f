/*
 * Forwards each IUnitInfo call unchanged to the unitInfo pointer that a derived object sets,
 * returning its result, with out-parameters filled by the wrapped object itself. Only program data
 * takes a detour, through HostStreamCopy::loadWhole, and its result is what the host gets back.
 */
#include "processor/vst3/UnitInfoPassThrough.h"
#include "processor/vst3/HostStreamCopy.h"

using namespace Steinberg;

// unitInfo must be set before the host calls any of these, since each dereferences it without
// checking for null.
int32 PLUGIN_API UnitInfoPassThrough::getUnitCount() { return unitInfo->getUnitCount(); }

tresult PLUGIN_API UnitInfoPassThrough::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info)
{
    return unitInfo->getUnitInfo (unitIndex, info);
}

int32 PLUGIN_API UnitInfoPassThrough::getProgramListCount() { return unitInfo->getProgramListCount(); }

tresult PLUGIN_API UnitInfoPassThrough::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    return unitInfo->getProgramListInfo (listIndex, info);
}

// name is the caller's String128 buffer, which the wrapped object writes into directly.
tresult PLUGIN_API UnitInfoPassThrough::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    return unitInfo->getProgramName (listId, programIndex, name);
}

tresult PLUGIN_API UnitInfoPassThrough::getProgramInfo (Vst::ProgramListID listId, int32 programIndex,
                                                        Vst::CString attributeId, Vst::String128 attributeValue)
{
    return unitInfo->getProgramInfo (listId, programIndex, attributeId, attributeValue);
}

tresult PLUGIN_API UnitInfoPassThrough::hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex)
{
    return unitInfo->hasProgramPitchNames (listId, programIndex);
}

tresult PLUGIN_API UnitInfoPassThrough::getProgramPitchName (Vst::ProgramListID listId, int32 programIndex,
                                                             int16 midiPitch, Vst::String128 name)
{
    return unitInfo->getProgramPitchName (listId, programIndex, midiPitch, name);
}

Vst::UnitID PLUGIN_API UnitInfoPassThrough::getSelectedUnit()           { return unitInfo->getSelectedUnit(); }
tresult PLUGIN_API UnitInfoPassThrough::selectUnit (Vst::UnitID unitId) { return unitInfo->selectUnit (unitId); }

tresult PLUGIN_API UnitInfoPassThrough::getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                      int32 channel, Vst::UnitID& unitId)
{
    return unitInfo->getUnitByBus (type, dir, busIndex, channel, unitId);
}

tresult PLUGIN_API UnitInfoPassThrough::setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    // The lambda captures the ids by value. The wrapped object is called with the stream that
    // loadWhole passes to the lambda, and the lambda's result reaches the host only through
    // loadWhole's return.
    return HostStreamCopy::loadWhole (data, [this, listOrUnitId, programIndex] (IBStream* memory)
    {
        return unitInfo->setUnitProgramData (listOrUnitId, programIndex, memory);
    });
}
