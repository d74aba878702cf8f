#pragma once

#include "PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The body of every test program's main: a private home folder, JUCE's message manager on this
// thread for the whole run, then all tests; the folder is removed afterwards.
//
// A death test runs the program again as a child that is meant to die: that child works in its
// parent's home (named in TESSALINE_TEST_HOME) rather than making one that nobody would remove.
inline int runTestProgram (int argc, char** argv, const juce::String& homeFolderName)
{
    static constexpr const char* homeVariable = "TESSALINE_TEST_HOME";
    static constexpr const char* deathTestChildFlag = "--gtest_internal_run_death_test";

    bool isDeathTestChild = false;

    for (int i = 1; i < argc; ++i)
        isDeathTestChild = isDeathTestChild || std::strncmp (argv[i], deathTestChildFlag, std::strlen (deathTestChildFlag)) == 0;

    const char* parentHome = std::getenv (homeVariable);
    const bool sharesParentHome = isDeathTestChild && parentHome != nullptr
                                  && juce::File::isAbsolutePath (parentHome) && juce::File (parentHome).isDirectory();

    // The child inherits HOME, XDG_CONFIG_HOME and the rest from its parent's environment.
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
