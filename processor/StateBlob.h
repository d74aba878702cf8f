#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Reading the plug-in's state blob, JUCE's XML state format: the magic "VC2!", a 32-bit
// little-endian text length, the XML text, a zero byte. These helpers keep no state; the processor
// calls them on the message thread.

// The most '<' a state's text may hold. JUCE's XML reader and the value tree recurse once per
// nesting level, so a text nested deeply enough would exhaust the stack; every level needs a '<',
// and a state of ours holds about a dozen elements. The '<' are counted as bytes, which is what
// the reader sees: XmlTextGuard accepts only strict UTF-8, where no other bytes spell a '<'.
constexpr int maxStateMarkupOpenings = 512;

// The root element of a state blob, or null when the blob is not a readable XML state: it must be
// longer than 8 bytes, start with "VC2!", carry a length field above 0 read as a signed number
// (a length running past the data is cut at the data's end), and its text must parse as XML.
// A text that declares a document type, holds more than maxStateMarkupOpenings '<' or is refused
// by XmlTextGuard is refused unread, as JUCE's reader would overrun, recurse, loop or assert on
// it. Text content is removed from the elements: a state holds none and a value tree has no
// place for it. Message thread; sizeInBytes in bytes.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// Replaces destData with the state blob of the element: its text as XmlTextGuard::toWritableText
// makes it, in one line. Returns false, with destData empty, when that text would not pass
// readStateXml (a name it does not take, nesting too deep, more markup than
// maxStateMarkupOpenings): the plug-in never saves a state it could not load. Message thread.
bool writeStateBlob (const juce::XmlElement& state, juce::MemoryBlock& destData);

// Makes the "value" of every child of a loaded state tree whose "id" names one of the value-tree
// state's parameters a value that parameter can take: a value that is not a finite number becomes
// the parameter's default, as a missing one would; a finite value outside the parameter's range is
// limited to it. Message thread, on a tree that is not yet the live state.
void limitParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
