#include "HostTestSupport.h"
#include "host/vst3host/ComponentStateText.h"
#include "host/vst3host/RawProcessor.h"
#include "host/vst3host/ScriptedStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace
{
// A value other than the default for each of the eight saved parameters, as a user types it.
const std::vector<std::pair<const char*, const char*>> edits {
    { "listen", "Side" }, { "swap", "On" }, { "flip", "On" }, { "monoBass", "120 Hz" },
    { "width", "150 %" }, { "output", "-3.5 dB" }, { "lowSplit", "200 Hz" }, { "highSplit", "4 kHz" },
};

// The host's own bytes ahead of the plug-in's part in a stream that holds more than one state.
constexpr Steinberg::int64 hostBytesBefore = 16;

// The plug-in answers a load from the host's thread; anything it sends the host in return goes
// through its own message thread, which needs a moment to run.
constexpr int settleMs = 300;

// id -> value text of the "PARAM" children of a state text.
std::map<juce::String, juce::String> savedParameterValues (const juce::String& stateText)
{
    std::map<juce::String, juce::String> values;

    if (const auto xml = juce::parseXML (stateText))
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

    return values;
}

// Sets every edit on the component through its processing, as host automation would, so that
// the next save holds them; with JUCE's Bypass on as well when asked.
void applyEdits (ControllerProbe& controller, bool bypassed = false)
{
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> values;

    for (const auto& [id, text] : edits)
    {
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        const auto value = controller.getValueForText (vstId, text);
        ASSERT_TRUE (value.has_value()) << id;
        EXPECT_NE (*value, controller.findParameter (vstId)->defaultNormalised) << id << " must leave its default";
        values.emplace_back (vstId, *value);
    }

    if (bypassed)
    {
        const auto bypass = findBypassParameter (controller);
        ASSERT_TRUE (bypass.has_value());
        values.emplace_back (*bypass, 1.0);
    }

    ASSERT_TRUE (applyParameterValues (controller, values));
}

// The controller's value of every parameter a host can set (the meter left out).
std::vector<double> settableValues (const ControllerProbe& controller)
{
    std::vector<double> values;

    for (int i = 0; i < controller.getNumParameters(); ++i)
        if (const auto parameter = controller.getParameter (i); parameter.has_value() && ! parameter->isReadOnly())
            values.push_back (controller.getNormalisedValue (parameter->id));

    return values;
}

// A stream of the whole state that keeps every rule: all bytes on the first read, a size offered.
Steinberg::IPtr<ScriptedStream> plainStream (const juce::MemoryBlock& state)
{
    return Steinberg::owned (new ScriptedStream (state, {}));
}

} // namespace

TEST (PluginState, MovesToAnotherInstanceWithoutMarkingTheProjectModified)
{
    auto source = loadBundle();
    ASSERT_NE (source, nullptr);
    auto& sourceController = source->getController();
    applyEdits (sourceController);

    const auto saved = sourceController.saveComponentState();
    ASSERT_TRUE (saved.has_value());
    const auto savedText = readStateText (*saved);
    ASSERT_TRUE (savedText.has_value()) << "the state starts with the plug-in's blob";
    EXPECT_TRUE (savedText->contains ("badge=\"0\""));

    const auto savedValues = savedParameterValues (*savedText);
    EXPECT_EQ (savedValues.size(), edits.size());

    for (const auto& [id, text] : edits)
        EXPECT_EQ (savedValues.count (id), 1u) << id;

    // The badge can only be set from the editor; a project saved with it shown differs in this
    // attribute alone.
    const auto badgeText = savedText->replace ("badge=\"0\"", "badge=\"1\"");
    const auto badgeState = replaceStateText (*saved, badgeText);
    ASSERT_TRUE (badgeState.has_value());

    auto target = loadBundle();
    ASSERT_NE (target, nullptr);
    auto& targetController = target->getController();
    const auto verdictId = HostedPlugin::vstIdForParameterId ("verdict");
    const auto verdictBefore = targetController.getNormalisedValue (verdictId);

    targetController.getHandler().clear();
    ASSERT_TRUE (targetController.loadComponentState (*badgeState));
    juce::Thread::sleep (settleMs);

    // The controller's own answer to setComponentState asks the host to read the values again;
    // an edit, a dirty flag or any other restart would mark the project modified.
    const auto calls = targetController.getHandler().getCalls();
    juce::StringArray described;

    for (const auto& call : calls)
        described.add (RecordingComponentHandler::describe (call));

   #if JUCE_WINDOWS
    // The component stays paired with JUCE's own controller, which JUCE shields from edits while
    // a state loads. This probe is a second controller; on Windows the plug-in's message thread
    // is the host's, so JUCE relays each restored value to it as an edit. Only the restart
    // request is therefore looked for here.
    const auto restarts = std::count_if (calls.begin(), calls.end(), [] (const auto& call)
    {
        return call.type == RecordingComponentHandler::CallType::restartComponent;
    });
    ASSERT_EQ (restarts, 1) << described.joinIntoString (", ");
    const auto restart = std::find_if (calls.begin(), calls.end(), [] (const auto& call)
    {
        return call.type == RecordingComponentHandler::CallType::restartComponent;
    });
    EXPECT_EQ (restart->flags, Steinberg::Vst::kParamValuesChanged);
   #else
    ASSERT_EQ (calls.size(), 1u) << described.joinIntoString (", ");
    EXPECT_EQ (calls[0].type, RecordingComponentHandler::CallType::restartComponent);
    EXPECT_EQ (calls[0].flags, Steinberg::Vst::kParamValuesChanged);
   #endif

    for (const auto& [id, text] : edits)
    {
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        EXPECT_EQ (targetController.getNormalisedValue (vstId), sourceController.getNormalisedValue (vstId)) << id;
    }

    EXPECT_EQ (targetController.getNormalisedValue (verdictId), verdictBefore) << "a load leaves the meter alone";

    const auto resaved = targetController.saveComponentState();
    ASSERT_TRUE (resaved.has_value());
    const auto resavedText = readStateText (*resaved);
    ASSERT_TRUE (resavedText.has_value());
    EXPECT_TRUE (resavedText->contains ("badge=\"1\"")) << *resavedText;
    EXPECT_EQ (savedParameterValues (*resavedText), savedValues);

    for (const auto* text : { &*savedText, &*resavedText })
        EXPECT_FALSE (text->contains ("verdict")) << "the meter is never saved: " << *text;
}

// JUCE's client answers success for every stream it could read, whatever the plug-in made of it;
// a host told so keeps a project that silently lost its settings. A state the plug-in could not
// restore is reported as such, and leaves the plug-in exactly as it was: JUCE's Bypass too, which
// JUCE's client applies from its own data at the state's end before the plug-in sees its part.
TEST (PluginState, ReportsAStateItCouldNotRestore)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();
    applyEdits (controller);

    const auto saved = controller.saveComponentState();
    ASSERT_TRUE (saved.has_value());
    const auto savedText = readStateText (*saved);
    ASSERT_TRUE (savedText.has_value());
    const auto valuesBefore = settableValues (controller);
    const auto bypass = findBypassParameter (controller);
    ASSERT_TRUE (bypass.has_value());
    ASSERT_EQ (controller.getNormalisedValue (*bypass), 0.0);

    auto bypassedSource = loadBundle();
    ASSERT_NE (bypassedSource, nullptr);
    applyEdits (bypassedSource->getController(), true);
    const auto bypassedSaved = bypassedSource->getController().saveComponentState();
    ASSERT_TRUE (bypassedSaved.has_value());
    const auto bypassedJuceData = readWrapperData (*bypassedSaved);
    ASSERT_TRUE (bypassedJuceData.has_value());

    const auto withText = [] (const juce::MemoryBlock& state, const juce::String& text)
    {
        return replaceStateText (state, text).value_or (juce::MemoryBlock());
    };

    struct Case { const char* name; juce::MemoryBlock state; };
    const Case cases[] = {
        // What JUCE's writer alone makes of a value holding a surrogate.
        { "surrogate as a character reference",
          withText (*saved, savedText->replace ("badge=\"0\"", "badge=\"0\" note=\"&#55296;\"")) },
        { "surrogate as bytes",
          withText (*saved, savedText->replace ("badge=\"0\"", juce::CharPointer_UTF8 ("badge=\"0\" note=\"\xed\xa0\x80\""))) },
        { "another plug-in's state", withText (*saved, "<Other version=\"1\"/>") },
        { "another plug-in's state, JUCE's Bypass on", withText (*bypassedSaved, "<Other/>") },
        { "JUCE's own data alone, Bypass on", *bypassedJuceData },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_GT (c.state.getSize(), 0u);
        ASSERT_NE (c.state, *saved);

        EXPECT_FALSE (controller.loadComponentState (c.state));

        // A host that goes on whatever the component answered hands the controller the state as
        // well; JUCE's controller then shows the component's values.
        controller.getEditController().setComponentState (plainStream (c.state));
        EXPECT_EQ (settableValues (controller), valuesBefore);

        const auto after = controller.saveComponentState();
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (*after, *saved) << readStateText (*after).value_or ("(no blob)");
    }

    EXPECT_TRUE (controller.loadComponentState (*saved));
}

// A host's stream may move fewer bytes per call than asked for, hold the plug-in's part after data
// of its own and keep its size to itself (the VST3 rules allow all of these); a state goes through
// every such stream whole. A stream that never ends, or holds more than any state of the plug-in
// could, is refused quickly and changes nothing.
TEST (PluginState, LoadsWholeFromEveryStreamAHostMayHandOver)
{
    auto source = loadBundle();
    ASSERT_NE (source, nullptr);
    auto& sourceController = source->getController();
    applyEdits (sourceController, true);
    const auto edited = sourceController.saveComponentState();
    ASSERT_TRUE (edited.has_value());
    const auto editedText = readStateText (*edited);
    ASSERT_TRUE (editedText.has_value());

    // A state as a later version may save it, with an attribute this one keeps unread, so that
    // it spans several of the largest pieces below; and one larger than the 4 MB the module
    // reads from a host.
    const auto withNote = [&] (int noteBytes)
    {
        return replaceStateText (*edited, editedText->replace ("badge=\"0\"", "badge=\"0\" note=\""
                                                                 + juce::String::repeatedString ("x", noteBytes) + "\""));
    };

    constexpr int noteBytes = 2000, oversizedNoteBytes = 5 * 1024 * 1024;
    const auto noted = withNote (noteBytes);
    const auto oversized = withNote (oversizedNoteBytes);
    ASSERT_TRUE (noted.has_value() && oversized.has_value());
    ASSERT_TRUE (sourceController.loadComponentState (*noted));

    const auto saved = sourceController.saveComponentState();
    ASSERT_TRUE (saved.has_value());
    const auto savedValues = settableValues (sourceController);

    constexpr Steinberg::int32 largestPiece = 447;
    ASSERT_GT (saved->getSize(), (size_t) (2 * largestPiece)) << "the state must span several reads";

    auto target = loadBundle();
    ASSERT_NE (target, nullptr);
    auto& controller = target->getController();
    const auto fresh = controller.saveComponentState();
    ASSERT_TRUE (fresh.has_value());
    ASSERT_NE (*fresh, *saved);
    const auto freshValues = settableValues (controller);

    const auto pieces = [] (Steinberg::int32 bytes, bool offersSize)
    {
        ScriptedStream::Behaviour behaviour;
        behaviour.largestPiece = bytes;
        behaviour.offersSize = offersSize;
        return behaviour;
    };

    const auto afterHostData = [] (Steinberg::int32 bytes, bool offersSize)
    {
        ScriptedStream::Behaviour behaviour;
        behaviour.hostBytesBefore = hostBytesBefore;
        behaviour.largestPiece = bytes;
        behaviour.offersSize = offersSize;
        return behaviour;
    };

    ScriptedStream::Behaviour endless;
    endless.offersSize = false;
    endless.endless = true;

    const struct
    {
        const char* name;
        ScriptedStream::Behaviour behaviour;
        const juce::MemoryBlock& contents;
        bool restores;
    } cases[] = {
        { "whole reads, sized", {}, *saved, true },
        { "reads of 1 byte, sized", pieces (1, true), *saved, true },
        { "reads of 7 bytes, sized", pieces (7, true), *saved, true },
        { "reads of 100 bytes, sized", pieces (100, true), *saved, true },
        { "reads of 447 bytes, sized", pieces (largestPiece, true), *saved, true },
        { "reads of 1 byte, unsized", pieces (1, false), *saved, true },
        { "reads of 7 bytes, unsized", pieces (7, false), *saved, true },
        { "reads of 100 bytes, unsized", pieces (100, false), *saved, true },
        { "reads of 447 bytes, unsized", pieces (largestPiece, false), *saved, true },
        { "after data of the host, sized", afterHostData (0, true), *saved, true },
        { "after data of the host, unsized", afterHostData (0, false), *saved, true },
        { "after data of the host, reads of 7 bytes, sized", afterHostData (7, true), *saved, true },
        { "larger than any state", {}, *oversized, false },
        { "no end", endless, *saved, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (controller.loadComponentState (*fresh));

        const auto result = controller.getComponent().setState (Steinberg::owned (new ScriptedStream (c.contents, c.behaviour)));
        EXPECT_EQ (result, c.restores ? Steinberg::kResultOk : Steinberg::kResultFalse);
        controller.getEditController().setComponentState (Steinberg::owned (new ScriptedStream (c.contents, c.behaviour)));

        const auto after = controller.saveComponentState();
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (*after, c.restores ? *saved : *fresh) << readStateText (*after).value_or ("(no blob)");
        EXPECT_EQ (settableValues (controller), c.restores ? savedValues : freshValues);
    }
}

// A host's stream may take fewer bytes per write than it is given; the state goes into it whole,
// after any data of the host's, and a stream that stops taking bytes makes the save a failure.
TEST (PluginState, SavesWholeIntoEveryStreamAHostMayHandOver)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();
    applyEdits (controller, true);
    const auto saved = controller.saveComponentState();
    ASSERT_TRUE (saved.has_value());

    constexpr Steinberg::int64 roomBytes = 100;
    ASSERT_GT ((Steinberg::int64) saved->getSize(), roomBytes);

    const auto behaviour = [] (Steinberg::int32 piece, Steinberg::int64 hostBytes, ScriptedStream::Count count,
                               Steinberg::int64 room, Steinberg::tresult answerWhenFull)
    {
        ScriptedStream::Behaviour b;
        b.largestPiece = piece;
        b.hostBytesBefore = hostBytes;
        b.count = count;
        b.writableBytes = room;
        b.answerWhenFull = answerWhenFull;
        return b;
    };

    using Count = ScriptedStream::Count;
    constexpr auto ok = Steinberg::kResultOk, refused = Steinberg::kResultFalse;

    const struct
    {
        const char* name;
        ScriptedStream::Behaviour behaviour;
        Steinberg::tresult expected;
    } cases[] = {
        { "writes of 1 byte", behaviour (1, 0, Count::honest, -1, ok), ok },
        { "writes of 7 bytes", behaviour (7, 0, Count::honest, -1, ok), ok },
        { "after data of the host", behaviour (0, hostBytesBefore, Count::honest, -1, ok), ok },
        // JUCE's client never asks for the count; a host's stream that does not tell it still
        // takes every byte it answers success for.
        { "counts not told", behaviour (0, 0, Count::notTold, -1, ok), ok },
        { "no room after 100 bytes, taking none", behaviour (0, 0, Count::honest, roomBytes, ok), refused },
        { "no room after 100 bytes, failing", behaviour (0, 0, Count::honest, roomBytes, refused), refused },
        { "writes of 7 bytes, no room after 100 bytes", behaviour (7, 0, Count::honest, roomBytes, refused), refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto stream = Steinberg::owned (new ScriptedStream ({}, c.behaviour));
        EXPECT_EQ (controller.getComponent().getState (stream), c.expected);

        const auto written = stream->getContents();
        ASSERT_TRUE (written.has_value()) << "the host's own bytes were overwritten";

        if (c.expected == ok)
        {
            EXPECT_EQ (*written, *saved);
        }
    }
}
