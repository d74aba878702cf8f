#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A hosted component's saved state, as a host stores it, starts with the plug-in's XML state blob:
// the magic "VC2!", the text's length as an unsigned 32-bit little-endian number, the XML text
// and a zero byte. Whatever follows (JUCE's own trailer) belongs to the wrapper. These helpers let
// a test read and rewrite the text as a user's edited or an older project file would. Any thread.

/** The XML text at the start of a component state, or nothing when it holds no whole blob. */
std::optional<juce::String> readStateText (const juce::MemoryBlock& componentState);

/** The bytes after the blob (JUCE's own trailer), or nothing when the state holds no whole blob. */
std::optional<juce::MemoryBlock> readWrapperData (const juce::MemoryBlock& componentState);

/** The component state with its XML text replaced by text and the length field set to match; the
    bytes after the blob are kept as they are. Nothing when the state holds no whole blob. */
std::optional<juce::MemoryBlock> replaceStateText (const juce::MemoryBlock& componentState, const juce::String& text);
