#pragma once

// Readies Xlib for windows under a bare Xvfb without a window manager, where JUCE in a console
// program would exit on the first X error: thread support, and an error handler that lets JUCE's
// requests for window-manager atoms the server lacks (BadAtom) pass and reports any other error.
// Call before anything opens the display. Programs that call it link X11.

#include <X11/Xlib.h>

#include <cstdio>

inline int reportXErrorExceptBadAtom (Display*, XErrorEvent* event)
{
    if (event->error_code != BadAtom)
        std::fprintf (stderr, "X error: code %d, request %d (ignored)\n", (int) event->error_code, (int) event->request_code);

    return 0;
}

inline void prepareXlibForBareXvfb()
{
    XInitThreads();
    XSetErrorHandler (reportXErrorExceptBadAtom);
}
