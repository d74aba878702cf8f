#pragma once

#include "host/vst3host/Vst3Interfaces.h"

#include <vector>

/** Conversions between JUCE's strings and the VST3 interfaces' UTF-16 strings. Any thread. */
inline juce::String fromVstString (const Steinberg::Vst::TChar* text)
{
    if (text == nullptr)
        return {};

    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** A zero-terminated UTF-16 copy of text, for interfaces that take a TChar pointer. */
inline std::vector<Steinberg::Vst::TChar> toVstString (const juce::String& text)
{
    std::vector<Steinberg::Vst::TChar> result;

    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < 0x10000)
        {
            result.push_back ((Steinberg::Vst::TChar) c);
        }
        else
        {
            const auto v = c - 0x10000;
            result.push_back ((Steinberg::Vst::TChar) (0xd800 + (v >> 10)));
            result.push_back ((Steinberg::Vst::TChar) (0xdc00 + (v & 0x3ff)));
        }
    }

    result.push_back (0);
    return result;
}
