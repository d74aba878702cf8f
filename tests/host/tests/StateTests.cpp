#include "HostTestSupport.h"
#include "host/vst3host/ComponentStateText.h"
#include "host/vst3host/RawProcessor.h"
#include "host/vst3host/ScriptedStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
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

// What an instance saved and the values its controller showed then.
struct SavedState
{
    juce::MemoryBlock state;
    std::vector<double> values;
};

// Saves the instance's state; nothing, and a failure named after the instance, when it cannot.
std::optional<SavedState> saveWithValues (HostedPlugin& instance, const char* which)
{
    const auto saved = instance.getController().saveComponentState();

    if (! saved.has_value())
    {
        ADD_FAILURE() << "the " << which << " instance did not save its state";
        return std::nullopt;
    }

    return SavedState { *saved, settableValues (instance.getController()) };
}

// A state saved by a new instance after every edit, with JUCE's Bypass on, and the values its
// controller shows then; nothing when the instance could not be loaded or saved.
std::optional<SavedState> saveEditedState()
{
    auto source = loadBundle();

    if (source == nullptr)
        return std::nullopt;

    applyEdits (source->getController(), true);
    return saveWithValues (*source, "edited");
}

// A new instance with what it saves and what its controller shows before anything is loaded into
// it; nothing when it could not be loaded or saved.
struct FreshInstance : SavedState
{
    std::unique_ptr<HostedPlugin> plugin;
};

std::optional<FreshInstance> loadFreshInstance()
{
    auto plugin = loadBundle();

    if (plugin == nullptr)
        return std::nullopt;

    auto saved = saveWithValues (*plugin, "new");

    if (! saved.has_value())
        return std::nullopt;

    return FreshInstance { std::move (*saved), std::move (plugin) };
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

    const auto bypassed = saveEditedState();
    ASSERT_TRUE (bypassed.has_value());
    const auto& bypassedSaved = bypassed->state;
    const auto bypassedJuceData = readWrapperData (bypassedSaved);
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
        { "another plug-in's state, JUCE's Bypass on", withText (bypassedSaved, "<Other/>") },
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

// A host's stream may move fewer bytes per call than asked for, hold the plug-in's part between
// data of its own, keep its size to itself or tell a wrong one, and be handed back at its end
// (the VST3 rules allow or hosts do all of these); the plug-in takes exactly its own part from
// every such stream, and leaves the stream right after it. A stream whose reads fail, or whose
// part would be larger than any state of the plug-in could be, is refused quickly and changes
// nothing (reads that misreport their counts: HostMisuse).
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

    // Only a header, whose text length claims as much as a state may hold, or one byte more; the
    // stream then delivers 'x' without end.
    const auto headerClaiming = [] (Steinberg::int64 textBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) textBytes);
        return out.getMemoryBlock();
    };

    constexpr auto largestState = (Steinberg::int64) 4 * 1024 * 1024;
    constexpr Steinberg::int64 headerBytes = 8, zeroAfterText = 1;
    const auto largestClaim = headerClaiming (largestState - headerBytes - zeroAfterText);
    const auto oversizedClaim = headerClaiming (largestState - headerBytes);

    const auto fresh = loadFreshInstance();
    ASSERT_TRUE (fresh.has_value());
    ASSERT_NE (fresh->state, *saved);
    auto& controller = fresh->plugin->getController();

    using Behaviour = ScriptedStream::Behaviour;
    const auto with = [] (std::function<void (Behaviour&)> change)
    {
        Behaviour behaviour;
        change (behaviour);
        return behaviour;
    };

    const auto pieces = [&] (Steinberg::int32 bytes, bool offersSize)
    {
        return with ([=] (Behaviour& b) { b.largestPiece = bytes; b.offersSize = offersSize; });
    };

    constexpr Steinberg::int64 someHostBytes = 1000, moreHostBytesThanAnyState = 5 * 1024 * 1024;
    const auto stateBytes = (Steinberg::int64) saved->getSize();

    enum class Outcome { restores, refused };

    const struct
    {
        const char* name;
        Behaviour behaviour;
        const juce::MemoryBlock& contents;
        Outcome outcome;
        Steinberg::int64 bytesTaken;   // where the stream is left, after the host's bytes before
    } cases[] = {
        { "whole reads, sized", {}, *saved, Outcome::restores, stateBytes },
        { "reads of 1 byte, sized", pieces (1, true), *saved, Outcome::restores, stateBytes },
        { "reads of 7 bytes, sized", pieces (7, true), *saved, Outcome::restores, stateBytes },
        { "reads of 100 bytes, sized", pieces (100, true), *saved, Outcome::restores, stateBytes },
        { "reads of 447 bytes, sized", pieces (largestPiece, true), *saved, Outcome::restores, stateBytes },
        { "reads of 1 byte, unsized", pieces (1, false), *saved, Outcome::restores, stateBytes },
        { "reads of 7 bytes, unsized", pieces (7, false), *saved, Outcome::restores, stateBytes },
        { "reads of 100 bytes, unsized", pieces (100, false), *saved, Outcome::restores, stateBytes },
        { "reads of 447 bytes, unsized", pieces (largestPiece, false), *saved, Outcome::restores, stateBytes },
        { "a size told too small", with ([] (Behaviour& b) { b.toldSize = 10; }), *saved, Outcome::restores, stateBytes },
        { "a size told too large", with ([] (Behaviour& b) { b.toldSize = 1 << 30; }), *saved, Outcome::restores, stateBytes },
        { "after data of the host, sized", with ([] (Behaviour& b) { b.hostBytesBefore = hostBytesBefore; }),
          *saved, Outcome::restores, stateBytes },
        { "after data of the host, reads of 7 bytes, unsized",
          with ([] (Behaviour& b) { b.hostBytesBefore = hostBytesBefore; b.largestPiece = 7; b.offersSize = false; }),
          *saved, Outcome::restores, stateBytes },
        { "before data of the host", with ([] (Behaviour& b) { b.hostBytesAfter = someHostBytes; }),
          *saved, Outcome::restores, stateBytes },
        { "between data of the host, reads of 7 bytes",
          with ([] (Behaviour& b) { b.hostBytesBefore = hostBytesBefore; b.hostBytesAfter = someHostBytes; b.largestPiece = 7; }),
          *saved, Outcome::restores, stateBytes },
        { "before more data of the host than any state holds",
          with ([] (Behaviour& b) { b.hostBytesAfter = moreHostBytesThanAnyState; }), *saved, Outcome::restores, stateBytes },
        { "before a stream without end", with ([] (Behaviour& b) { b.endless = true; b.offersSize = false; }),
          *saved, Outcome::restores, stateBytes },
        // As just written by a save and handed back without rewinding it: read from its start.
        { "handed back at its end", with ([] (Behaviour& b) { b.startsAtEnd = true; }), *saved, Outcome::restores, stateBytes },
        { "handed back at its end, not seekable", with ([] (Behaviour& b) { b.startsAtEnd = true; b.seekable = false; }),
          *saved, Outcome::refused, stateBytes },
        { "a read failing in the middle", with ([&] (Behaviour& b) { b.readsFailAfter = stateBytes / 2; b.largestPiece = 100; }),
          *saved, Outcome::refused, -1 },
        { "larger than any state", {}, *oversized, Outcome::refused, -1 },
        // Reading stops where a state would have to end, however long the stream goes on.
        { "a text as long as a state may hold, without end",
          with ([] (Behaviour& b) { b.endless = true; b.endlessByte = 'x'; b.offersSize = false; }),
          largestClaim, Outcome::refused, largestState },
        { "a text longer than a state may hold, without end",
          with ([] (Behaviour& b) { b.endless = true; b.endlessByte = 'x'; b.offersSize = false; }),
          oversizedClaim, Outcome::refused, headerBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (controller.loadComponentState (fresh->state));
        const bool restores = c.outcome == Outcome::restores;

        const auto stream = Steinberg::owned (new ScriptedStream (c.contents, c.behaviour));
        EXPECT_EQ (controller.getComponent().setState (stream), restores ? Steinberg::kResultOk : Steinberg::kResultFalse);

        if (c.bytesTaken >= 0)
        {
            EXPECT_EQ (stream->getPosition(), c.behaviour.hostBytesBefore + c.bytesTaken);
        }

        // JUCE's controller answers a state it takes as not implemented: it reads its values from
        // the component. Only a refusal says kResultFalse.
        const auto controllerStream = Steinberg::owned (new ScriptedStream (c.contents, c.behaviour));
        EXPECT_EQ (controller.getEditController().setComponentState (controllerStream) == Steinberg::kResultFalse, ! restores);

        const auto after = controller.saveComponentState();
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (*after, restores ? *saved : fresh->state) << readStateText (*after).value_or ("(no blob)");
        EXPECT_EQ (settableValues (controller), restores ? savedValues : fresh->values);
    }
}

// A host hands one stream to the component and then to the controller, often without rewinding
// it in between, and the stream may hold the host's own data around the plug-in's part, or be
// damaged, empty or missing. JUCE's controller takes every value from the processor, never from
// the stream: whatever the stream, the controller shows what the processor holds afterwards, so
// that the host's display and automation show what is heard. Each row starts with the processor
// holding the edited state and the controller still showing the values from before.
TEST (PluginState, TheControllerShowsWhatTheProcessorHoldsWhateverTheStream)
{
    const auto edited = saveEditedState();
    ASSERT_TRUE (edited.has_value());
    const auto& saved = edited->state;
    const auto& savedValues = edited->values;
    const auto trailer = readWrapperData (saved);
    ASSERT_TRUE (trailer.has_value());
    const auto blobAlone = juce::MemoryBlock (saved.getData(), saved.getSize() - trailer->getSize());

    auto damaged = saved;
    damaged[4] = (char) (damaged[4] + 1);   // the text's length one too large

    constexpr Steinberg::int64 bytesBefore = 64, bytesAfter = 200;
    const auto around = [] (Steinberg::int64 before, Steinberg::int64 after, bool seekable = true)
    {
        ScriptedStream::Behaviour b;
        b.hostBytesBefore = before;
        b.hostBytesAfter = after;
        b.seekable = seekable;
        return b;
    };

    enum class Hand { unrewound, rewound, aStreamOfItsOwn, null };

    const struct
    {
        const char* name;
        const juce::MemoryBlock& contents;
        ScriptedStream::Behaviour behaviour;
        Hand hand;
    } cases[] = {
        { "host data after, not rewound", saved, around (0, bytesAfter), Hand::unrewound },
        { "host data after, rewound", saved, around (0, bytesAfter), Hand::rewound },
        { "without JUCE's trailer, host data after, not rewound", blobAlone, around (0, bytesAfter), Hand::unrewound },
        { "without JUCE's trailer, host data after, rewound", blobAlone, around (0, bytesAfter), Hand::rewound },
        { "host data before and after, not rewound", saved, around (bytesBefore, bytesAfter), Hand::unrewound },
        { "host data before and after, rewound", saved, around (bytesBefore, bytesAfter), Hand::rewound },
        { "host data before, not rewound", saved, around (bytesBefore, 0), Hand::unrewound },
        { "host data before, rewound", saved, around (bytesBefore, 0), Hand::rewound },
        { "at its end, not seekable", saved, around (0, 0, false), Hand::unrewound },
        { "damaged", damaged, {}, Hand::aStreamOfItsOwn },
        { "empty", {}, {}, Hand::aStreamOfItsOwn },
        { "null", {}, {}, Hand::null },
    };

    const auto fresh = loadFreshInstance();
    ASSERT_TRUE (fresh.has_value());
    ASSERT_NE (fresh->values, savedValues);
    auto& controller = fresh->plugin->getController();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (controller.loadComponentState (fresh->state));
        ASSERT_EQ (controller.getComponent().setState (plainStream (saved)), Steinberg::kResultOk);

        // The component restores the state, or refuses it and keeps the one it holds.
        const auto stream = Steinberg::owned (new ScriptedStream (c.contents, c.behaviour));
        controller.getComponent().setState (c.hand == Hand::null ? nullptr : stream.get());

        if (c.hand == Hand::rewound)
        {
            ASSERT_EQ (stream->seek (c.behaviour.hostBytesBefore, Steinberg::IBStream::kIBSeekSet, nullptr), Steinberg::kResultOk);
        }

        const auto ownStream = Steinberg::owned (new ScriptedStream (c.contents, c.behaviour));
        auto* handed = c.hand == Hand::null ? nullptr : c.hand == Hand::aStreamOfItsOwn ? ownStream.get() : stream.get();
        const auto answer = controller.getEditController().setComponentState (handed);

        EXPECT_EQ (controller.saveComponentState(), saved);
        EXPECT_EQ (settableValues (controller), savedValues);

        if (c.hand == Hand::rewound || c.hand == Hand::null)
        {
            EXPECT_NE (answer, Steinberg::kResultFalse);
        }

        if (c.hand == Hand::aStreamOfItsOwn)
        {
            EXPECT_EQ (answer, Steinberg::kResultFalse) << "a damaged stream is still refused";
        }
    }
}

// A project damaged on disk or in transfer: one length of the state that no longer adds up, or
// JUCE's own data claiming more than its bytes hold. Each is refused at once and changes nothing,
// JUCE's Bypass included; JUCE's client, handed such a state, reads outside its buffer or loops
// for minutes. A state of the plug-in without JUCE's data, as older versions saved it, and one
// with parts a later version adds, still load.
TEST (PluginState, RefusesAStateWhoseLengthsDoNotAddUp)
{
    const auto edited = saveEditedState();
    ASSERT_TRUE (edited.has_value());
    const auto& saved = edited->state;
    const auto savedText = readStateText (saved);
    const auto trailer = readWrapperData (saved);
    ASSERT_TRUE (savedText.has_value() && trailer.has_value());

    // JUCE's trailer: a 64-bit zero, its private data, the 64-bit length of that, the mark.
    constexpr size_t wordBytes = 8, markBytes = 15;
    const auto stateBytes = saved.getSize();
    ASSERT_GT (trailer->getSize(), 2 * wordBytes + markBytes);
    const auto lengthOffset = stateBytes - markBytes - wordBytes;
    const auto privateBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (saved.begin() + lengthOffset);
    ASSERT_EQ ((size_t) privateBytes, trailer->getSize() - 2 * wordBytes - markBytes);

    const auto withPrivateLength = [&] (juce::int64 length)
    {
        auto damaged = saved;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint64) length);
        damaged.copyFrom (&littleEndian, (int) lengthOffset, wordBytes);
        return damaged;
    };

    const auto withTextLength = [&] (juce::int64 change)
    {
        auto damaged = saved;
        const auto length = (juce::uint32) ((juce::int64) juce::ByteOrder::littleEndianInt (saved.begin() + 4) + change);
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        damaged.copyFrom (&littleEndian, 4, sizeof (littleEndian));
        return damaged;
    };

    // Private data of JUCE's form claiming 2^31 - 1 properties in a few bytes, its length as it
    // is; and one with a child.
    const auto withPrivateData = [&] (const juce::MemoryBlock& data)
    {
        juce::MemoryOutputStream out;
        out.write (saved.getData(), stateBytes - trailer->getSize());
        out.writeInt64 (0);
        out.write (data.getData(), data.getSize());
        out.writeInt64 ((juce::int64) data.getSize());
        out.write ("JUCEPrivateData", markBytes);
        return out.getMemoryBlock();
    };

    juce::MemoryOutputStream endlessProperties;
    endlessProperties.write ("JUCEPrivateData", markBytes + 1);
    endlessProperties.writeCompressedInt (std::numeric_limits<int>::max());
    endlessProperties.write ("Bypass", 7);

    juce::ValueTree withChild ("JUCEPrivateData");
    withChild.setProperty ("Bypass", true, nullptr);
    withChild.appendChild (juce::ValueTree ("Child"), nullptr);
    juce::MemoryOutputStream childData;
    withChild.writeToStream (childData);

    const auto blobAlone = juce::MemoryBlock (saved.getData(), stateBytes - trailer->getSize());

    // What JUCE's client writes for a processor with a bypass parameter of its own, as a later
    // version may have: its trailer without private data.
    juce::MemoryOutputStream emptyTrailer;
    emptyTrailer.write (blobAlone.getData(), blobAlone.getSize());
    emptyTrailer.writeInt64 (0);
    emptyTrailer.writeInt64 (0);
    emptyTrailer.write ("JUCEPrivateData", markBytes);

    const auto fromALaterVersion = replaceStateText (saved, savedText->replace ("badge=\"0\"", "badge=\"0\" later=\"1\"")
                                                                       .replace ("</Tessaline>", "<LATER a=\"b\"/></Tessaline>"));
    ASSERT_TRUE (fromALaterVersion.has_value());

    enum class Outcome { refused, restores, restoresKeepingBypass };

    const struct
    {
        const char* name;
        juce::MemoryBlock state;
        Outcome outcome;
    } cases[] = {
        { "private length far too large", withPrivateLength (std::numeric_limits<juce::int64>::max()), Outcome::refused },
        { "private length one too small", withPrivateLength (privateBytes - 1), Outcome::refused },
        { "private length one too large", withPrivateLength (privateBytes + 1), Outcome::refused },
        { "private length zero", withPrivateLength (0), Outcome::refused },
        { "private length the whole size", withPrivateLength ((juce::int64) stateBytes), Outcome::refused },
        { "text length one too small", withTextLength (-1), Outcome::refused },
        { "text length one too large", withTextLength (1), Outcome::refused },
        { "text length far too large", withTextLength (1 << 30), Outcome::refused },
        { "private data claiming 2^31 - 1 properties", withPrivateData (endlessProperties.getMemoryBlock()), Outcome::refused },
        { "private data with a child", withPrivateData (childData.getMemoryBlock()), Outcome::refused },
        { "the plug-in's blob alone", blobAlone, Outcome::restoresKeepingBypass },
        { "JUCE's trailer without private data", emptyTrailer.getMemoryBlock(), Outcome::restoresKeepingBypass },
        { "parts a later version adds", *fromALaterVersion, Outcome::restores },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fresh = loadFreshInstance();
        ASSERT_TRUE (fresh.has_value());
        auto& controller = fresh->plugin->getController();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto answer = controller.getComponent().setState (plainStream (c.state));
        const auto controllerAnswer = controller.getEditController().setComponentState (plainStream (c.state));
        // Far more than a refusal takes, far less than JUCE's reader spends on 2^31 - 1 properties.
        constexpr double quickMs = 10000.0;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, quickMs);

        const auto after = controller.saveComponentState();
        ASSERT_TRUE (after.has_value());

        if (c.outcome == Outcome::refused)
        {
            EXPECT_EQ (answer, Steinberg::kResultFalse);
            EXPECT_EQ (controllerAnswer, Steinberg::kResultFalse);
            EXPECT_EQ (*after, fresh->state);
            EXPECT_EQ (settableValues (controller), fresh->values);
            continue;
        }

        EXPECT_EQ (answer, Steinberg::kResultOk);
        EXPECT_NE (controllerAnswer, Steinberg::kResultFalse);
        const auto bypass = findBypassParameter (controller);
        ASSERT_TRUE (bypass.has_value());
        EXPECT_EQ (controller.getNormalisedValue (*bypass), c.outcome == Outcome::restores ? 1.0 : 0.0);
        const auto afterText = readStateText (*after);
        ASSERT_TRUE (afterText.has_value());
        EXPECT_EQ (savedParameterValues (*afterText), savedParameterValues (*savedText));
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
