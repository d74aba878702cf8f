/*
 * A fixed-capacity IParameterChanges: the constructor sizes every queue and its point storage
 * once, and clear and addChange only reuse that storage. numQueues counts the leading queues in
 * use. Ids are found by a linear search, and a queue is added only when the id is new and a free
 * queue remains. A change that finds no room, either no free queue or a full point list, is
 * dropped without notice.
 */
#include "host/vst3host/ParameterChangeList.h"

using namespace Steinberg;

ParameterChangeList::ParameterChangeList()
    : queues (maxQueues)
{
    for (auto& queue : queues)
        queue.points.reserve (maxPointsPerQueue);
}

void ParameterChangeList::clear()
{
    // Only the queues in use are emptied. A stale id beyond numQueues is overwritten when that
    // queue is taken again.
    for (size_t i = 0; i < numQueues; ++i)
        queues[i].points.clear();

    numQueues = 0;
}

// The change is lost when addParameterData finds no room or when addPoint refuses a full queue,
// because neither result is checked here.
void ParameterChangeList::addChange (Vst::ParamID id, int32 sampleOffset, double normalised)
{
    int32 index = 0;

    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, normalised, index);
}

int32 PLUGIN_API ParameterChangeList::getParameterCount()
{
    return (int32) numQueues;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::getParameterData (int32 index)
{
    // An index outside the queues in use gives null.
    return juce::isPositiveAndBelow (index, (int32) numQueues) ? &queues[(size_t) index] : nullptr;
}

// A repeated id returns its existing queue and index, so adding id 7 twice gives one queue.
Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < numQueues; ++i)
    {
        if (queues[i].id == id)
        {
            index = (int32) i;
            return &queues[i];
        }
    }

    // With every queue in use, a new id gets null.
    if (numQueues == queues.size())
        return nullptr;

    auto& queue = queues[numQueues];
    queue.id = id;
    // Clears points left over from the queue's earlier use.
    queue.points.clear();
    index = (int32) numQueues++;
    return &queue;
}

tresult PLUGIN_API ParameterChangeList::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IParameterChanges::iid))
    {
        *obj = static_cast<Vst::IParameterChanges*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ParameterChangeList::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    // An index outside the stored points is refused.
    if (! juce::isPositiveAndBelow (index, (int32) points.size()))
        return kInvalidArgument;

    offset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChangeList::Queue::addPoint (int32 offset, Vst::ParamValue value, int32& index)
{
    // Points arrive in time order; a second point at the same offset replaces the first.
    if (! points.empty() && points.back().offset == offset)
    {
        points.back().value = value;
        index = (int32) points.size() - 1;
        return kResultOk;
    }

    // A full queue refuses the point instead of growing past its reserved capacity.
    if (points.size() == points.capacity())
        return kResultFalse;

    points.push_back ({ offset, value });
    index = (int32) points.size() - 1;
    return kResultOk;
}

tresult PLUGIN_API ParameterChangeList::Queue::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IParamValueQueue::iid))
    {
        *obj = static_cast<Vst::IParamValueQueue*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}
