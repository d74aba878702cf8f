#include "tests/fuzz/FuzzEnvironment.h"

#include "tests/support/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* assertionPrefix = "JUCE Assertion failure";

juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// Ends the run at a failed check: the exit handlers do not run on abort, so the private home is
// removed here, and a target run by hand on a failing input leaves nothing behind.
[[noreturn]] void abortRun()
{
    std::fflush (stderr);
    homeFolder().deleteRecursively();
    std::abort();
}

// Passes JUCE's log to stderr and aborts on an assertion.
class AssertionAbortingLogger final : public juce::Logger
{
public:
    AssertionAbortingLogger() = default;

    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.startsWith (assertionPrefix))
            abortRun();
    }

private:
    JUCE_DECLARE_NON_COPYABLE (AssertionAbortingLogger)
};

// Stands in JUCE's list of objects deleted at shutdown from the start. JUCE makes that list (a
// static object) with the first such object, and static objects made after an exit handler was
// registered are destroyed before the handler runs: the list must exist before shutDown is
// registered, or JUCE's shutdown would work on a list already destroyed.
class ShutdownListAnchor final : public juce::DeletedAtShutdown
{
public:
    ShutdownListAnchor() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (ShutdownListAnchor)
};

void shutDown()
{
    juce::shutdownJuce_GUI();
    homeFolder().deleteRecursively();
}
} // namespace

namespace FuzzEnvironment
{
void initialise()
{
    static bool done = false;

    if (done)
        return;

    done = true;

    // Never deleted: JUCE may still log while static objects are destroyed.
    juce::Logger::setCurrentLogger (new AssertionAbortingLogger());

    homeFolder() = makePrivateHome ("tessaline-fuzz-home");
    juce::initialiseJuce_GUI();
    new ShutdownListAnchor();   // deleted by JUCE's shutdown
    std::atexit (shutDown);
}

void fail (const juce::String& what, const void* data, size_t numBytes)
{
    std::fprintf (stderr, "\n==== fuzz target check failed: %s\n", what.toRawUTF8());

    if (data != nullptr)
        std::fprintf (stderr, "     concerning these %zu bytes: %s\n", numBytes, describeBytes (data, numBytes).toRawUTF8());

    abortRun();
}

juce::String describeBytes (const void* data, size_t numBytes, size_t maxBytes)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    juce::String text;

    for (size_t i = 0; i < numBytes && i < maxBytes; ++i)
    {
        const auto c = bytes[i];

        if (c >= 0x20 && c < 0x7f && c != '\\')
            text << static_cast<char> (c);
        else
            text << "\\x" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
    }

    if (numBytes > maxBytes)
        text << "... (" << juce::String (static_cast<juce::int64> (numBytes - maxBytes)) << " more bytes)";

    return text;
}
} // namespace FuzzEnvironment
