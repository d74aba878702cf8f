#include "HostTestSupport.h"
#include "host/vst3host/ComponentStateText.h"
#include "host/vst3host/RawProcessor.h"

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
// the next save holds them.
void applyEdits (ControllerProbe& controller)
{
    RawProcessor processor (controller);

    for (const auto& [id, text] : edits)
    {
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        const auto value = controller.getValueForText (vstId, text);
        ASSERT_TRUE (value.has_value()) << id;
        EXPECT_NE (*value, controller.findParameter (vstId)->defaultNormalised) << id << " must leave its default";
        processor.setParameter (vstId, *value);
    }

    ASSERT_TRUE (startProcessing (processor));

    juce::AudioBuffer<float> silence (2, testBlockSize);
    silence.clear();
    ASSERT_TRUE (processor.processBlock (silence));
    processor.stop();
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
// restore is reported as such, and leaves the plug-in as it was.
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

    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        // What JUCE's writer alone makes of a value holding a surrogate.
        { "surrogate as a character reference", savedText->replace ("badge=\"0\"", "badge=\"0\" note=\"&#55296;\"") },
        { "surrogate as bytes", savedText->replace ("badge=\"0\"", juce::CharPointer_UTF8 ("badge=\"0\" note=\"\xed\xa0\x80\"")) },
        { "another plug-in's state", "<Other version=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.text, *savedText);
        const auto state = replaceStateText (*saved, c.text);
        ASSERT_TRUE (state.has_value());

        EXPECT_FALSE (controller.loadComponentState (*state));

        const auto after = controller.saveComponentState();
        ASSERT_TRUE (after.has_value());
        EXPECT_EQ (readStateText (*after), savedText);
    }

    EXPECT_TRUE (controller.loadComponentState (*saved));
}
