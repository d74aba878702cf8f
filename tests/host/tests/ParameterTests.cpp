/*
 * Each test loads a new instance of the plug-in's bundle through the host test support and checks
 * its parameters from the host's side. It checks order, ids, names and value texts against a fixed
 * table, and that typed texts read back as the expected display. It checks that only the verdict
 * is a read-only meter and that parameters start at their defaults. It checks that non-finite
 * values from a host's automation or direct controller calls never take hold, and that every
 * controller interface leads back to one object.
 */
#include "HostTestSupport.h"
#include "host/vst3host/ComponentStateText.h"
#include "host/vst3host/RawProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Normalised values of real values, for the linear ranges.
double norm (double value, double start, double end)   { return (value - start) / (end - start); }

// The high split's range is skewed so that normalised 0.5 is 2.5 kHz.
double highSplitNorm (double hz)
{
    // The skew is chosen so that (1500 / 7000) raised to it equals 0.5. So 2500 Hz maps to exactly
    // 0.5, 1000 Hz to 0 and 8000 Hz to 1.
    const auto skew = std::log (0.5) / std::log ((2500.0 - 1000.0) / (8000.0 - 1000.0));
    return std::pow ((hz - 1000.0) / 7000.0, skew);
}

// One row per parameter; the table's order is the order the plug-in must expose its parameters in.
struct ParameterCase
{
    const char* id;     // empty for JUCE's own bypass parameter
    const char* name;
    std::vector<std::pair<double, const char*>> texts;  // normalised value -> text
};

// Built once on the first call and shared by every later call. The bypass row is last because JUCE
// adds its bypass parameter after the plug-in's own.
const std::vector<ParameterCase>& parameterCases()
{
    // Boundary rows pin down the edges: mono bass reads "Off" at 29 Hz but "30 Hz" at 30, output
    // shows a "+" only above zero, and the verdict switches from "Not safe" to "Check" between
    // 0.24 and 0.5 and to "Safe" at 0.75.
    static const std::vector<ParameterCase> cases {
        { "listen", "Listen", { { 0.0, "Stereo" }, { 0.2, "Mono" }, { 0.4, "Mid" }, { 0.6, "Side" }, { 0.8, "Left" }, { 1.0, "Right" } } },
        { "swap", "Swap L/R", { { 0.0, "Off" }, { 1.0, "On" } } },
        { "flip", "Flip Right Polarity", { { 0.0, "Off" }, { 1.0, "On" } } },
        { "monoBass", "Mono Bass", { { 0.0, "Off" }, { norm (29, 0, 400), "Off" }, { norm (30, 0, 400), "30 Hz" },
                                      { norm (120, 0, 400), "120 Hz" }, { 1.0, "400 Hz" } } },
        { "width", "Width", { { 0.0, "0 %" }, { 0.5, "100 %" }, { 0.75, "150 %" }, { 1.0, "200 %" } } },
        { "output", "Output", { { 0.0, "-24.0 dB" }, { norm (0, -24, 12), "0.0 dB" }, { norm (0.1, -24, 12), "+0.1 dB" },
                                 { norm (-0.1, -24, 12), "-0.1 dB" }, { 1.0, "+12.0 dB" } } },
        { "lowSplit", "Low Band Split", { { 0.0, "60 Hz" }, { norm (150, 60, 300), "150 Hz" }, { 1.0, "300 Hz" } } },
        { "highSplit", "High Band Split", { { 0.0, "1 kHz" }, { highSplitNorm (1250), "1.25 kHz" }, { 0.5, "2.5 kHz" },
                                             { 1.0, "8 kHz" } } },
        { "verdict", "Mono", { { 0.0, "Not safe" }, { 0.24, "Not safe" }, { 0.5, "Check" }, { 0.74, "Check" },
                                { 0.75, "Safe" }, { 1.0, "Safe" } } },
        { "", "Bypass", { { 0.0, "Off" }, { 1.0, "On" } } },
    };

    return cases;
}
} // namespace

// JUCE's parameter list and the VST3 controller's list are both indexed with the same position, so
// a parameter out of order fails here.
TEST (Parameters, AppearInOrderWithTheirIdsNamesAndTexts)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto& cases = parameterCases();
    const auto& parameters = plugin->getInstance().getParameters();
    auto& controller = plugin->getController();
    // These are asserts so the test stops before indexing past either list when the counts differ.
    ASSERT_EQ (parameters.size(), (int) cases.size());
    ASSERT_EQ (controller.getNumParameters(), (int) cases.size());

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& parameter = *parameters[(int) i];
        SCOPED_TRACE (c.name);

        // Hosts store automation and project data under these ids.
        if (*c.id != 0)
        {
            // The bypass row has an empty id, so only the plug-in's own parameters get their VST3
            // id compared.
            EXPECT_EQ (HostedPlugin::getVstId (parameter), HostedPlugin::vstIdForParameterId (c.id));
        }

        EXPECT_EQ (parameter.getName (1024), c.name);
        // The controller's title must match JUCE's name, since hosts show the former.
        EXPECT_EQ (controller.getParameter ((int) i)->title, c.name);

        for (const auto& [value, text] : c.texts)
            EXPECT_EQ (parameter.getText ((float) value, 1024), juce::String::fromUTF8 (text)) << "at " << value;
    }
}

// Each typed string is read with getValueForText and shown again with getText. The expected text
// covers case-insensitive words, numbers without units, a "k" suffix, and a value below the range
// ("0" for the low split) landing on the lowest value, 60 Hz.
TEST (Parameters, ReadTypedTexts)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const struct
    {
        const char* id;
        const char* typed;
        const char* shown;
    } cases[] = {
        { "listen", "Side", "Side" },
        { "swap", "on", "On" },
        { "monoBass", "OFF", "Off" },
        { "monoBass", "120", "120 Hz" },
        { "width", "50", "50 %" },
        { "width", "150 %", "150 %" },
        { "output", "-3.5 dB", "-3.5 dB" },
        { "output", "+2", "+2.0 dB" },
        { "lowSplit", "0.2k", "200 Hz" },
        { "lowSplit", "0", "60 Hz" },
        { "highSplit", "3k", "3 kHz" },
        { "highSplit", "2500 Hz", "2.5 kHz" },
        { "verdict", "NOT SAFE", "Not safe" },
        { "verdict", "CHECK", "Check" },
        { "verdict", "safe", "Safe" },
        { "verdict", "0.8", "Safe" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = plugin->resolveParameter (c.id);
        // Asserting stops the whole test at the first id that does not resolve, rather than
        // dereferencing null.
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 1024), c.shown) << c.id << " typed " << c.typed;
    }
}

// Exactly one parameter, the verdict, must be read-only and not automatable. Only the parameter
// titled "Bypass" may carry the bypass flag.
TEST (Parameters, OnlyTheVerdictIsAReadOnlyMeter)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    auto& controller = plugin->getController();
    const auto verdictId = HostedPlugin::vstIdForParameterId ("verdict");

    for (int i = 0; i < controller.getNumParameters(); ++i)
    {
        const auto parameter = controller.getParameter (i);
        ASSERT_TRUE (parameter.has_value());
        SCOPED_TRACE (parameter->title);

        const auto isVerdict = parameter->id == verdictId;
        EXPECT_EQ (parameter->isReadOnly(), isVerdict);
        EXPECT_EQ (parameter->canAutomate(), ! isVerdict);
        EXPECT_EQ (parameter->isBypass(), parameter->title == "Bypass");
    }
}

// Both the declared default and the value the controller currently holds must show the default
// text. The verdict therefore starts at 0.5, the "Check" band.
TEST (Parameters, StartAtTheirDefaultsWithTheVerdictWaitingAtHalf)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();

    const struct
    {
        const char* id;
        const char* text;
    } defaults[] = {
        { "listen", "Stereo" }, { "swap", "Off" }, { "flip", "Off" }, { "monoBass", "Off" }, { "width", "100 %" },
        { "output", "0.0 dB" }, { "lowSplit", "150 Hz" }, { "highSplit", "2.5 kHz" }, { "verdict", "Check" },
    };

    for (const auto& d : defaults)
    {
        const auto id = HostedPlugin::vstIdForParameterId (d.id);
        const auto info = controller.findParameter (id);
        ASSERT_TRUE (info.has_value()) << d.id;
        EXPECT_EQ (controller.getText (id, info->defaultNormalised), d.text) << d.id;
        EXPECT_EQ (controller.getText (id, controller.getNormalisedValue (id)), d.text) << d.id;
    }

    EXPECT_DOUBLE_EQ (controller.getNormalisedValue (HostedPlugin::vstIdForParameterId ("verdict")), 0.5);
}

// Processing starts, and every settable parameter is moved to 0.7 and processed once. NaN, +inf
// and -inf are then sent in turn through the next block, and the message queue is pumped. Finally
// each parameter must be back at its default, reported to the host by a performEdit, and the saved
// state must hold no non-finite text.
TEST (Parameters, ValuesThatAreNotFiniteFromTheHostBecomeTheDefaults)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController();

    RawProcessor processor (controller);
    ASSERT_TRUE (startProcessing (processor));

    // The verdict meter and the bypass are left out; with three bad values cycled over these eight
    // ids, each value reaches at least two parameters.
    const char* ids[] = { "listen", "swap", "flip", "monoBass", "width", "output", "lowSplit", "highSplit" };
    const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() };

    // Away from the defaults first, so that falling back to them is a change.
    for (const auto* id : ids)
        processor.setParameter (HostedPlugin::vstIdForParameterId (id), 0.7);

    juce::AudioBuffer<float> block (2, testBlockSize);
    block.clear();
    // This first block makes the 0.7 values current, so a later fallback to the default is an
    // actual change the plug-in must report.
    ASSERT_TRUE (processor.processBlock (block));

    // To the controller and in the block's parameter changes, as a host's automation sends them.
    for (size_t i = 0; i < std::size (ids); ++i)
        processor.setParameter (HostedPlugin::vstIdForParameterId (ids[i]), values[i % std::size (values)]);

    // Recorded calls are dropped so only the reports caused by the non-finite block are searched.
    controller.getHandler().clear();
    block.clear();
    ASSERT_TRUE (processor.processBlock (block));

    // The plug-in's tick tells the host what took the values' place.
    const auto end = juce::Time::getMillisecondCounter() + 500;

    // Messages are dispatched for up to 500 ms, sleeping 1 ms whenever none is waiting.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    const auto calls = controller.getHandler().getCalls();

    for (const auto* id : ids)
    {
        SCOPED_TRACE (id);
        const auto vstId = HostedPlugin::vstIdForParameterId (id);
        const auto info = controller.findParameter (vstId);
        ASSERT_TRUE (info.has_value());

        // Equality is exact: the value must be the default itself, not something near it.
        EXPECT_EQ (controller.getNormalisedValue (vstId), info->defaultNormalised);

        const auto told = std::any_of (calls.begin(), calls.end(), [&] (const auto& call)
        {
            return call.type == RecordingComponentHandler::CallType::performEdit && call.id == vstId
                   && call.value == info->defaultNormalised;
        });
        EXPECT_TRUE (told);
    }

    const auto state = controller.saveComponentState();
    ASSERT_TRUE (state.has_value());
    const auto text = readStateText (*state);
    ASSERT_TRUE (text.has_value());
    EXPECT_FALSE (text->containsIgnoreCase ("nan")) << *text;
    EXPECT_FALSE (text->containsIgnoreCase ("inf")) << *text;

    // Processing is stopped before the plug-in is destroyed at the end of the scope.
    processor.stop();
}

// The raw IEditController must refuse NaN and ±inf with kInvalidArgument. Its conversions must
// still return finite or normalised results, and any of the texts it accepts must read as a value
// in [0, 1].
TEST (Parameters, TheControllerNeitherTakesNorGivesValuesThatAreNotFinite)
{
    using namespace Steinberg;

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& probe = plugin->getController();
    auto& controller = probe.getEditController();

    const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() };
    const char* texts[] = { "nan", "NaN", "-nan", "inf", "-inf", "infinity" };

    const auto isNormalised = [] (double v) { return v >= 0.0 && v <= 1.0; };   // false for NaN

    // A snapshot taken before the calls, so the final loop can show the refused calls changed
    // nothing.
    std::vector<double> before;

    for (int i = 0; i < probe.getNumParameters(); ++i)
        before.push_back (probe.getNormalisedValue (probe.getParameter (i)->id));

    // Every parameter, the meter and JUCE's bypass included.
    for (int i = 0; i < probe.getNumParameters(); ++i)
    {
        const auto id = probe.getParameter (i)->id;
        SCOPED_TRACE (probe.getParameter (i)->title);

        for (const auto value : values)
        {
            SCOPED_TRACE (value);
            EXPECT_EQ (controller.setParamNormalized (id, value), kInvalidArgument);
            EXPECT_TRUE (std::isfinite (controller.normalizedParamToPlain (id, value)));
            EXPECT_TRUE (isNormalised (controller.plainParamToNormalized (id, value)));

            Vst::String128 text {};
            EXPECT_EQ (controller.getParamStringByValue (id, value, text), kInvalidArgument);
        }

        for (const auto* text : texts)
        {
            if (const auto value = probe.getValueForText (id, text); value.has_value())
            {
                EXPECT_TRUE (isNormalised (*value)) << text << " reads as " << *value;
            }
        }
    }

    for (int i = 0; i < probe.getNumParameters(); ++i)
    {
        const auto value = probe.getNormalisedValue (probe.getParameter (i)->id);
        EXPECT_TRUE (isNormalised (value)) << probe.getParameter (i)->title << ": " << value;
        // Exact equality with the snapshot shows that no rejected call left a partial change.
        EXPECT_EQ (value, before[(size_t) i]) << probe.getParameter (i)->title;
    }

    // JUCE's side of each parameter must also have stayed inside the normalised range.
    for (const auto* parameter : plugin->getInstance().getParameters())
        EXPECT_TRUE (isNormalised (parameter->getValue())) << parameter->getName (100);
}

// Each listed interface is queried, and FUnknown is asked again from the pointer returned. That
// pointer must equal the identity obtained first.
TEST (Parameters, TheControllerOffersEachOfItsInterfacesAsOneObject)
{
    using namespace Steinberg;

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->getController().getEditController();

    FUnknown* identity = nullptr;
    ASSERT_EQ (controller.queryInterface (FUnknown::iid, reinterpret_cast<void**> (&identity)), kResultOk);
    // owned takes over the reference added by queryInterface, so it is released when the holder
    // goes out of scope.
    const auto heldIdentity = owned (identity);

    const struct
    {
        const char* name;
        const FUID& iid;
    } interfaces[] = {
        { "IPluginBase", IPluginBase::iid }, { "IEditController", Vst::IEditController::iid },
        { "IEditController2", Vst::IEditController2::iid }, { "IConnectionPoint", Vst::IConnectionPoint::iid },
        { "IMidiMapping", Vst::IMidiMapping::iid }, { "IUnitInfo", Vst::IUnitInfo::iid },
        { "IInfoListener", Vst::ChannelContext::IInfoListener::iid },
    };

    for (const auto& i : interfaces)
    {
        SCOPED_TRACE (i.name);
        FUnknown* found = nullptr;
        ASSERT_EQ (controller.queryInterface (i.iid, reinterpret_cast<void**> (&found)), kResultOk);
        const auto held = owned (found);

        // Asked again from there, the object is the same one, as COM's rules require.
        FUnknown* again = nullptr;
        ASSERT_EQ (found->queryInterface (FUnknown::iid, reinterpret_cast<void**> (&again)), kResultOk);
        EXPECT_EQ (again, identity);
        // This pointer is not wrapped, so its reference is released by hand.
        again->release();
    }
}
