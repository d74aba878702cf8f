#include "editor/views/KeyText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

KeyText& KeyText::append (const KeyText& other) noexcept
{
    return append (other.chars.data());
}

int KeyText::writeMagnitude (char* text, float value, int decimals) noexcept
{
    decimals = juce::jmax (1, decimals);
    const auto magnitude = std::abs (value);

    // A float has 24 significant bits, so times 10, 100 or 1000 it is still exact as a double and
    // rounding it to a whole number (ties to even) is what printf does with the exact value; the
    // keys are built on every tick and this is many times quicker. Anything else goes to printf.
    if (decimals <= 3 && magnitude < 1.0e9f)
    {
        const auto scale = decimals == 1 ? 10.0 : (decimals == 2 ? 100.0 : 1000.0);
        auto units = (long long) std::nearbyint ((double) magnitude * scale);
        char digits[32];
        int n = 0;

        for (int i = 0; i < decimals; ++i, units /= 10)
            digits[n++] = (char) ('0' + units % 10);

        digits[n++] = '.';

        do
        {
            digits[n++] = (char) ('0' + units % 10);
            units /= 10;
        }
        while (units > 0);

        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];

        text[n] = 0;
        return n;
    }

    return std::snprintf (text, 64, "%.*f", decimals, (double) magnitude);
}

KeyText& KeyText::appendFixed (float value, int decimals) noexcept
{
    // juce::String (value, decimals) writes through a classic-locale stream in fixed notation,
    // which is printf's %.*f: a minus sign for every negative value, even one that rounds to 0.
    char number[64];

    if (std::signbit (value) && ! std::isnan (value))
        append ("-");

    writeMagnitude (number, value, decimals);
    return append (number);
}

KeyText& KeyText::appendSigned (float value, int decimals) noexcept
{
    char magnitude[64];
    writeMagnitude (magnitude, value, decimals);

    // A value that rounds to zero at this precision carries no sign.
    const auto roundsToZero = std::strpbrk (magnitude, "123456789infa") == nullptr;

    if (! roundsToZero)
        append (value > 0.0f ? "+" : minusSignUtf8);

    return append (magnitude);
}

KeyText& KeyText::appendExact (double value) noexcept
{
    // Every bit, as hexadecimal digits of the value's bit pattern.
    std::uint64_t bits;
    static_assert (sizeof (bits) == sizeof (value));
    std::memcpy (&bits, &value, sizeof (bits));

    char number[17];

    for (int i = 15; i >= 0; --i, bits >>= 4)
        number[i] = "0123456789abcdef"[bits & 15];

    number[16] = 0;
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
