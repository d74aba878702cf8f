#include "processor/TeardownLock.h"

#include <thread>

TeardownLock::TeardownLock (int timeoutMs)
{
    juce::WaitableEvent settled;

    // Lock::tryEnter waits until the lock is gained or abort() is called; the watchdog calls it
    // when the message thread has not answered in time.
    std::thread watchdog ([this, &settled, timeoutMs]
    {
        if (! settled.wait (timeoutMs))
            lock.abort();
    });

    locked = lock.tryEnter();
    settled.signal();
    watchdog.join();
}

TeardownLock::~TeardownLock()
{
    if (locked)
        lock.exit();
}
