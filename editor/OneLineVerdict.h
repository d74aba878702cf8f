#pragma once

#include <juce_core/juce_core.h>

/** The verdict of a kind (VerdictKind) in one short line, for the badge's tooltip; any kind
    without a verdict of its own (waiting, none, unknown) asks for audio. Any thread; allocates. */
juce::String oneLineVerdict (int kind);
