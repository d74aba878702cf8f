#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/*  What every fuzz target sets up once, from LLVMFuzzerInitialize: JUCE's message manager on the
    fuzzing thread, a private home and configuration folder (in TMPDIR, removed at exit), and a
    logger that stops the program at a JUCE assertion, so that libFuzzer reports the assertion as
    a crash and keeps its input (the build logs assertions through juce::Logger,
    cmake/Sanitizers.cmake). A target's own failures go through fail(), which does the same.
    Everything here is for the fuzzing thread.
*/
namespace FuzzEnvironment
{
/** Sets everything up, and shuts JUCE down and removes the home folder at exit; later calls do
    nothing. A target that keeps JUCE objects between inputs destroys them through std::atexit,
    registered after this call so that it runs before JUCE's shutdown. */
void initialise();

/** Prints what went wrong and, when given, the bytes it concerns (a text or blob the target
    made from the input), then aborts. */
[[noreturn]] void fail (const juce::String& what, const void* data = nullptr, size_t numBytes = 0);

/** A readable rendering of bytes for failure messages: printable ASCII as it is, anything else
    as \xNN, cut after maxBytes. */
juce::String describeBytes (const void* data, size_t numBytes, size_t maxBytes = 400);
} // namespace FuzzEnvironment
