#pragma once

#include <cstdint>

/** The 48-bit linear congruential generator behind the grain, brushed and vein textures.

    Its sequence is part of what the textures look like, so it must never change: the same seed
    gives the same pixels on every platform and in every run. Any thread (one object per thread).
*/
class TextureRandom
{
public:
    explicit TextureRandom (std::uint64_t seed) noexcept;

    /** Next value in 0..0.99999988 (never 1). */
    float nextFloat() noexcept;

    /** Next integer in 0..n-1, for n > 0. */
    int nextInt (int n) noexcept;

    /** Next value from the top 8 bits of the state, 0..255; the grain's sparkle positions. */
    int nextByte() noexcept;

private:
    std::uint64_t state;

    void step() noexcept;
    std::uint32_t nextBits() noexcept;
};
