#pragma once

#include <juce_events/juce_events.h>

// Holds the message thread still while a processor is destroyed on another thread, waiting at most
// a given time for it. A host may destroy the processor on a worker thread while its message
// thread waits for that worker; an unbounded lock would then wait forever.
class TeardownLock
{
public:
    // Tries for at most timeoutMs milliseconds to lock the message manager. Any thread but the
    // message thread; the message manager must exist.
    explicit TeardownLock (int timeoutMs);

    // Releases the lock if it was gained. The thread that made the object.
    ~TeardownLock();

    // True when the message thread is held.
    bool isLocked() const noexcept  { return locked; }

private:
    juce::MessageManager::Lock lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TeardownLock)
};
