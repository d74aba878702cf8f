#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Hostile texts are written byte for byte: overlong forms, surrogates and stray bytes that no
// well-made string holds.

/** A string holding exactly these bytes, which need not be UTF-8: JUCE copies UTF-8 between its
    strings unchecked. */
inline juce::String rawText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

/** The bytes of piece, times times over. */
inline std::string repeatedBytes (const std::string& piece, int times)
{
    std::string text;
    text.reserve (piece.size() * static_cast<size_t> (juce::jmax (0, times)));

    for (int i = 0; i < times; ++i)
        text += piece;

    return text;
}
