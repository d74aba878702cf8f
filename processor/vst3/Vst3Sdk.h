#pragma once

// The VST3 SDK interfaces inside JUCE, for the module's own entry glue. JUCE's plug-in client
// compiles the interface ids into the same module, so only the headers are included here.
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
