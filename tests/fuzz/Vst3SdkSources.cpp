// The VST3 SDK's sources inside JUCE (interface ids, the memory stream, the example host
// classes), compiled into the fuzz program that hosts the plug-in module. The plug-in's code
// library holds none of them: in the plug-in they come with JUCE's VST3 client, which only the
// module has. Included the way JUCE's client includes them, before the rest of JUCE.

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_CompilerWarnings.h>

#include <juce_audio_processors/format_types/juce_VST3Headers.h>
