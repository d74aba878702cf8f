#pragma once

#include "host/vst3host/Vst3Interfaces.h"

#include <atomic>
#include <vector>

/** The host's side of an edit controller, which only writes down what the plug-in asks of the
    host: edits, restarts, the dirty flag. A host marks its project modified on an edit, on
    setDirty (true) and, in many hosts, on any restart request.

    The plug-in may call it from its own message thread; the log is read from any thread.
    Reference counted: the controller holds it for as long as it needs it.
*/
class RecordingComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                        public Steinberg::Vst::IComponentHandler2
{
public:
    enum class CallType { beginEdit, performEdit, endEdit, restartComponent, setDirty,
                          requestOpenEditor, startGroupEdit, finishGroupEdit };

    struct Call
    {
        CallType type;
        Steinberg::Vst::ParamID id = Steinberg::Vst::kNoParamId;   // the edits
        double value = 0.0;                                         // performEdit's normalised value
        Steinberg::int32 flags = 0;                                 // restartComponent's flags; setDirty's flag (0/1)
    };

    RecordingComponentHandler() = default;

    std::vector<Call> getCalls() const;
    void clear();

    /** A readable line per call, for failure messages. */
    static juce::String describe (const Call&);

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~RecordingComponentHandler() = default;

    void record (const Call&);

    juce::CriticalSection lock;
    std::vector<Call> calls;
    std::atomic<Steinberg::uint32> references { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingComponentHandler)
};
