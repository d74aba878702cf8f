#pragma once

#include "ChildRole.h"
#include "PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The body of every test program's main: a private home folder, JUCE's message manager on this
// thread for the whole run, then all tests; the folder is removed afterwards.
//
// Children of a test never make a home of their own, which nobody would remove if they die: a
// child started in a role (ChildRole.h) runs only that, and a death test's child (the program run
// again to die on purpose) runs its test; both work in the parent's home, named in
// TESSALINE_TEST_HOME, with HOME, XDG_CONFIG_HOME and the rest inherited from its environment.
inline int runTestProgram (int argc, char** argv, const juce::String& homeFolderName)
{
    int childResult = 0;

    if (runChildRoleIfAsked (argc, argv, childResult))
        return childResult;

    static constexpr const char* homeVariable = "TESSALINE_TEST_HOME";
    static constexpr const char* deathTestChildFlag = "--gtest_internal_run_death_test";

    bool isDeathTestChild = false;

    for (int i = 1; i < argc; ++i)
        isDeathTestChild = isDeathTestChild || std::strncmp (argv[i], deathTestChildFlag, std::strlen (deathTestChildFlag)) == 0;

    const char* parentHome = std::getenv (homeVariable);
    const bool sharesParentHome = isDeathTestChild && parentHome != nullptr
                                  && juce::File::isAbsolutePath (parentHome) && juce::File (parentHome).isDirectory();

    const auto home = sharesParentHome ? juce::File (parentHome) : makePrivateHome (homeFolderName);

    if (! sharesParentHome)
        setTestEnvironmentVariable (homeVariable, home.getFullPathName());

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    if (! sharesParentHome)
        home.deleteRecursively();

    return result;
}
