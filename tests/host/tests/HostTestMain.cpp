// Main of the host tests. Besides what every test program does (a private home folder, JUCE's
// message manager on this thread, no update checks), it readies Xlib for editor windows under a
// bare Xvfb before anything could open a display: thread support, and an error handler that
// reports instead of exiting the process.

#include "HostTestSupport.h"
#include "support/TestProgram.h"

#if JUCE_LINUX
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
#endif

int main (int argc, char** argv)
{
   #if JUCE_LINUX
    XInitThreads();
    XSetErrorHandler (reportXError);
   #endif

    return runTestProgram (argc, argv, "tessaline-host-test-home");
}
