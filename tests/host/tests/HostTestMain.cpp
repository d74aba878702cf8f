// Main of the host tests. Besides what every test program does (a private home folder, JUCE's
// message manager on this thread, no update checks), it readies Xlib for editor windows under a
// bare Xvfb before anything could open a display: thread support, and an error handler that
// reports instead of exiting the process.

#include "support/PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error: code %d, request %d.%d (ignored)\n",
                  (int) event->error_code, (int) event->request_code, (int) event->minor_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (reportXError);

    const auto home = makePrivateHome ("tessaline-host-test-home");
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
