#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The identifiers of the host parameters, made once when the module is loaded. Any thread may
// read them.
namespace ParamIDs
{
extern const juce::String listen;
extern const juce::String swap;
extern const juce::String flip;
extern const juce::String monoBass;
extern const juce::String width;
extern const juce::String output;
extern const juce::String lowSplit;
extern const juce::String highSplit;
extern const juce::String verdict;
} // namespace ParamIDs

// Value texts of the float parameters and their inverses. Each takes the parameter's real value
// (Hz, width factor, dB, meter value 0..1) or the text typed by the user. They keep no state, so
// any thread JUCE asks for a text on may call them. None of them limits or snaps: the parameter
// maps the result onto its range.
juce::String frequencyToText (float hz);
float frequencyFromText (const juce::String& text);

juce::String monoBassToText (float hz);
float monoBassFromText (const juce::String& text);

juce::String widthToText (float factor);
float widthFromText (const juce::String& text);

juce::String outputToText (float db);
float outputFromText (const juce::String& text);

juce::String verdictToText (float value);
float verdictFromText (const juce::String& text);

// Attributes for a float parameter with JUCE's defaults and the two text functions installed
// (JUCE's maximum text length is ignored). Any thread.
juce::AudioParameterFloatAttributes makeFloatAttributes (std::function<juce::String (float)> toText,
                                                         std::function<float (const juce::String&)> fromText);
