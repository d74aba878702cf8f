#include "editor/views/KeyText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// U+2212 MINUS SIGN, as formatSigned writes it.
constexpr const char* minusSignUtf8 = "\xe2\x88\x92";
}

KeyText::KeyText() noexcept
{
    chars[0] = 0;
}

KeyText& KeyText::clear() noexcept
{
    length = 0;
    chars[0] = 0;
    return *this;
}

KeyText& KeyText::appendFlag (bool value) noexcept
{
    return append (value ? "1" : "0");
}

KeyText& KeyText::append (const char* utf8) noexcept
{
    const auto room = (size_t) (capacity - length);
    const auto n = juce::jmin (std::strlen (utf8), room);
    std::memcpy (chars.data() + length, utf8, n);
    length += (int) n;
    chars[(size_t) length] = 0;
    return *this;
}

KeyText& KeyText::appendFixed (float value, int decimals) noexcept
{
    // juce::String (value, decimals) writes through a classic-locale stream in fixed notation,
    // which is printf's %.*f.
    char number[64];
    std::snprintf (number, sizeof (number), "%.*f", juce::jmax (1, decimals), (double) value);
    return append (number);
}

KeyText& KeyText::appendSigned (float value, int decimals) noexcept
{
    char magnitude[64];
    std::snprintf (magnitude, sizeof (magnitude), "%.*f", juce::jmax (1, decimals), (double) std::abs (value));

    // A value that rounds to zero at this precision carries no sign.
    const auto roundsToZero = std::strpbrk (magnitude, "123456789infa") == nullptr;

    if (! roundsToZero)
        append (value > 0.0f ? "+" : minusSignUtf8);

    return append (magnitude);
}

KeyText& KeyText::appendExact (double value) noexcept
{
    char number[64];
    std::snprintf (number, sizeof (number), "%.17g", value);
    return append (number);
}

bool KeyText::operator== (const KeyText& other) const noexcept
{
    return length == other.length && std::memcmp (chars.data(), other.chars.data(), (size_t) length) == 0;
}

juce::String KeyText::toString() const
{
    return juce::String::fromUTF8 (chars.data(), length);
}
