#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatcher of one message of the message thread's queue (defined in juce_events on
// Linux; its public headers leave it undeclared). Tests pump the message loop with it because
// modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
