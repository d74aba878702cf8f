#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own dispatcher of one message of the message thread's queue (defined in juce_events on
// Linux and Windows; its public headers leave it undeclared). Tests pump the message loop with it
// because modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the message loop (and with it timers, and in a host the plug-in's X events through the
    VST3 run loop) until the condition holds or maxMs milliseconds have passed; returns the
    condition. Message thread only.
*/
inline bool pumpUntil (const std::function<bool()>& condition, int maxMs)
{
    const auto started = juce::Time::getMillisecondCounter();

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() - started > (juce::uint32) maxMs)
            return condition();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for ms milliseconds. Message thread only. */
inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}
