#pragma once

#include <functional>

namespace LarkUpdate
{

/*  Starts detached threads that run this module's code and may outlive everything that started
    them, so that no one ever waits for them.

    On Windows each thread holds a reference to the module, taken before the thread is created
    and released by the thread's very last act (FreeLibraryAndExitThread): a host's FreeLibrary
    while one runs leaves the module mapped until the thread has left its code, and nothing has
    to wait for the thread under the loader lock. Elsewhere a plain detached thread: a Linux
    module built by JUCE is never unmapped.
*/
class ModuleThread
{
public:
    /** Runs work on a new detached thread; work is destroyed on that thread once it returns.
        Returns false when no thread could be started (work is then destroyed unrun). Any thread. */
    static bool launch (std::function<void()> work);

private:
    ModuleThread() = delete;
};

} // namespace LarkUpdate
