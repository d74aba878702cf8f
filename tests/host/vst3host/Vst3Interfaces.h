#pragma once

// The VST3 interfaces the test host talks to directly. They come from the SDK copy inside JUCE;
// JUCE's hosting module compiles the SDK's sources and interface ids, so only headers are
// included here.
#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own host classes come first: JUCE's header list below undefines the SDK's helper
// macros that these classes are declared with.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wunused-parameter", "-Wnon-virtual-dtor", "-Wextra", "-Wshadow")
#undef DEVELOPMENT
#define DEVELOPMENT 0
#include <pluginterfaces/base/smartpointer.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
