/*
 * Each test loads the bundle and checks how the plug-in presents itself to a host. This covers its
 * description (name, vendor, version, category, not an instrument), its single stereo input and
 * output buses with no latency, tail or MIDI, and which input/output layouts it accepts.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

TEST (PluginIdentity, ReportsNameVendorVersionAndCategory)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto& description = plugin->getDescription();
    EXPECT_EQ (description.name, "Tessaline");
    EXPECT_EQ (description.manufacturerName, "Larkhollow");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_FALSE (description.isInstrument);

    // The category is a "|"-separated list, so membership is checked rather than the exact string,
    // allowing other entries in any order.
    const auto categories = juce::StringArray::fromTokens (description.category, "|", {});
    EXPECT_TRUE (categories.contains ("Fx")) << description.category;
    EXPECT_TRUE (categories.contains ("Analyzer")) << description.category;

    EXPECT_EQ (plugin->getInstance().getName(), "Tessaline");
}

TEST (PluginIdentity, HasOneStereoInputAndOneStereoOutputBus)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    // These are asserts so the getBus calls below never index a missing bus.
    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance.getLatencySamples(), 0);
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
}

// Mono or stereo input is accepted only with stereo output; a mono output or any 5.1 bus is
// refused.
TEST (PluginIdentity, AcceptsStereoOrMonoInWithStereoOutOnly)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    const struct
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool accepted;
    } cases[] = {
        { "stereo -> stereo", stereo, stereo, true },
        { "mono -> stereo", mono, stereo, true },
        { "stereo -> mono", stereo, mono, false },
        { "mono -> mono", mono, mono, false },
        { "5.1 -> 5.1", surround, surround, false },
        { "stereo -> 5.1", stereo, surround, false },
        { "5.1 -> stereo", surround, stereo, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->supportsLayout (c.input, c.output), c.accepted) << c.name;
}
