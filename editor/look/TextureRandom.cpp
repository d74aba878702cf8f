/*
 * Steps a 48-bit linear congruential state once per call and maps it to values: the top 32 state
 * bits become floats and bounded integers, the top 8 bits become bytes.
 */
#include "editor/look/TextureRandom.h"

#include <algorithm>

namespace
{
constexpr std::uint64_t multiplier = 25214903917ull;
constexpr std::uint64_t increment = 11ull;
constexpr std::uint64_t stateMask = (1ull << 48) - 1;

// The conversion of a 32-bit value to float can round up to 2^32, which would give 1.0.
constexpr float largestBelowOne = 0.99999988f;
constexpr float twoToMinus32 = 1.0f / 4294967296.0f;
} // namespace

TextureRandom::TextureRandom (std::uint64_t seed) noexcept
    : state (seed & stateMask)
{
}

void TextureRandom::step() noexcept
{
    state = (state * multiplier + increment) & stateMask;
}

std::uint32_t TextureRandom::nextBits() noexcept
{
    step();
    return (std::uint32_t) (state >> 16);
}

float TextureRandom::nextFloat() noexcept
{
    return std::min ((float) nextBits() * twoToMinus32, largestBelowOne);
}

int TextureRandom::nextInt (int n) noexcept
{
    // Scales the 32-bit value into 0..n-1 by keeping the high half of the product: bits 2^31 with
    // n = 6 gives 6·2^31 >> 32 = 3.
    return (int) (((std::uint64_t) nextBits() * (std::uint64_t) n) >> 32);
}

int TextureRandom::nextByte() noexcept
{
    step();
    // Shifting by 40 leaves the state's top 8 bits, so the result stays within 0..255.
    return (int) (state >> 40);
}
