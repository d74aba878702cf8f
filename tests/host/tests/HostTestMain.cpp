// Main of the host tests. Besides what every test program does (a private home folder, JUCE's
// message manager on this thread, no update checks), it readies Xlib for editor windows under a
// bare Xvfb before anything could open a display: thread support, and an error handler that
// reports instead of exiting the process.

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
juce::File makePrivateHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("tessaline-host-test-home", {}, false);
    home.createDirectory();
    home.getChildFile (".config").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("LARKHOLLOW_NO_UPDATE_CHECK", "1", 1);
    return home;
}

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
