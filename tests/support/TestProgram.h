#pragma once

#include "ChildRole.h"
#include "PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// The body of every test program's main: a private home folder, JUCE's message manager on this
// thread for the whole run, then all tests; the folder is removed afterwards. A child started in
// a role (ChildRole.h) runs only that, in its parent's home.
inline int runTestProgram (int argc, char** argv, const juce::String& homeFolderName)
{
    int childResult = 0;

    if (runChildRoleIfAsked (argc, argv, childResult))
        return childResult;

    const auto home = makePrivateHome (homeFolderName);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
