#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Reading the plug-in's state blob, JUCE's XML state format: the magic "VC2!", a 32-bit
// little-endian text length, the XML text, a zero byte. These helpers keep no state; the processor
// calls them on the message thread.

// The blob's magic "VC2!", read as a little-endian number, and the bytes of the magic and the
// length field before the text.
constexpr juce::uint32 stateBlobMagic = 0x21324356;
constexpr int stateBlobHeaderBytes = 8;

// The most '<' a state's text may hold. JUCE's XML reader and the value tree recurse once per
// nesting level, so a text nested deeply enough would exhaust the stack; every level needs a '<',
// and a state of ours holds about a dozen elements. The '<' are counted as bytes, which is what
// the reader sees: XmlTextGuard accepts only strict UTF-8, where no other bytes spell a '<'.
constexpr int maxStateMarkupOpenings = 512;

// The most attributes one element of a state, and all its elements together, may hold, and the
// longest text a state may have, in bytes. A state of ours holds about a dozen elements of two or
// three attributes each, about 500 bytes in all; the bounds leave room for what a later version
// adds. Beyond them JUCE's classes cost the host's message thread seconds: every new attribute
// name goes into JUCE's global string pool (one sorted array), and a value tree is turned into
// XML by looking each attribute up among those of its element, on every save.
constexpr int maxStateAttributesPerElement = 256;
constexpr int maxStateAttributes = 4096;
constexpr int maxStateTextBytes = 256 * 1024;

// The root element of a state blob, or null when the blob is not a readable XML state: it must be
// longer than 8 bytes, start with "VC2!", carry a length field above 0 read as a signed number
// (a length running past the data is cut at the data's end), and its text must parse as XML.
// The text ends at its first zero byte, as the reader sees it. A text longer than
// maxStateTextBytes, that declares a document type, holds more than maxStateMarkupOpenings '<',
// more attributes than maxStateAttributesPerElement on a tag or maxStateAttributes in all, or is
// refused by XmlTextGuard is refused unread, as JUCE's reader would overrun, recurse, loop or
// assert on it, or take seconds; the work before refusing grows at most with
// maxStateTextBytes. Text content is removed from the elements: a state holds none and a value
// tree has no place for it. Message thread; sizeInBytes in bytes.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// Replaces destData with the state blob of the element: its text as XmlTextGuard::toWritableText
// makes it, in one line. Returns false, with destData empty, when that text would not pass
// readStateXml (a name it does not take, nesting too deep, more markup, attributes or bytes than
// a state may hold): the plug-in never saves a state it could not load. Message thread.
bool writeStateBlob (const juce::XmlElement& state, juce::MemoryBlock& destData);

// Makes the "value" of every child of a loaded state tree whose "id" names one of the value-tree
// state's parameters a value that parameter can take: a value that is not a finite number becomes
// the parameter's default, as a missing one would; a finite value outside the parameter's range is
// limited to it. Message thread, on a tree that is not yet the live state.
void limitParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);
