#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Every test program runs with a private home and configuration folder, so settings written by
// the code under test never reach the real user's files.
juce::File makePrivateHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("tessaline-test-home", {}, false);
    home.createDirectory();
    home.getChildFile (".config").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("LARKHOLLOW_NO_UPDATE_CHECK", "1", 1);
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
