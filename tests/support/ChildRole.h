#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// A test that needs other processes starts its own test program again in a named role:
//
//   <program> --child-role=<name> <arguments...>
//
// The role's function runs instead of the tests and its result is the exit code. The child keeps
// the environment it was started with, so it uses the parent's private home and makes no folder
// of its own (a child killed on purpose then leaves nothing behind). Roles register themselves
// with a static ChildRole in the test file that uses them.
using ChildRoleFunction = int (*) (const juce::StringArray& arguments);

inline std::map<std::string, ChildRoleFunction>& childRoles()
{
    static std::map<std::string, ChildRoleFunction> roles;
    return roles;
}

struct ChildRole
{
    ChildRole (const char* name, ChildRoleFunction function) { childRoles()[name] = function; }
};

inline const char* childRoleOption() { return "--child-role="; }

/** The command line that starts this program in the given role. */
inline juce::StringArray childRoleCommand (const juce::String& role, const juce::StringArray& arguments)
{
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                childRoleOption() + role };
    command.addArray (arguments);
    return command;
}

/** When the program was started in a role: runs it and stores its exit code in result. */
inline bool runChildRoleIfAsked (int argc, char** argv, int& result)
{
    if (argc < 2 || ! juce::String (argv[1]).startsWith (childRoleOption()))
        return false;

    const auto role = childRoles().find (juce::String (argv[1]).fromFirstOccurrenceOf (childRoleOption(), false, false).toStdString());
    juce::StringArray arguments;

    for (int i = 2; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    result = role == childRoles().end() ? 125 : role->second (arguments);
    return true;
}
