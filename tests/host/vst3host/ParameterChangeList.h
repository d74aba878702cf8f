#pragma once

#include "host/vst3host/Vst3Interfaces.h"

#include <vector>

/** The parameter changes of one process call, in either direction: the host fills it for the
    plug-in's input, or hands it out empty for the plug-in's output changes.

    Lives on the host's stack or as a member: it does not count references and is never deleted
    through the interface. Filled and read on the thread that calls process.
*/
class ParameterChangeList final : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChangeList();

    void clear();

    /** Adds a point to the parameter's queue (made on first use). */
    void addChange (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double normalised);

    /** Calls fn (id, value) with the last point of each queue, in the order the queues were made. */
    template <typename Fn>
    void forEachLastValue (Fn&& fn) const
    {
        for (size_t i = 0; i < numQueues; ++i)
            if (! queues[i].points.empty())
                fn (queues[i].id, queues[i].points.back().value);
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override    { return 1; }
    Steinberg::uint32 PLUGIN_API release() override   { return 1; }

private:
    struct Point
    {
        Steinberg::int32 offset;
        double value;
    };

    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override  { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override          { return (Steinberg::int32) points.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override    { return 1; }
        Steinberg::uint32 PLUGIN_API release() override   { return 1; }

        Steinberg::Vst::ParamID id = 0;
        std::vector<Point> points;
    };

    // Queues are reused from block to block; reserved up front so the plug-in's calls on the
    // audio path do not allocate.
    static constexpr size_t maxQueues = 64;
    static constexpr size_t maxPointsPerQueue = 64;

    std::vector<Queue> queues;
    size_t numQueues = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterChangeList)
};
