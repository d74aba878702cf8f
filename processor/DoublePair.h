#pragma once

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TESSALINE_DOUBLE_PAIR_SSE2 1
#else
 #define TESSALINE_DOUBLE_PAIR_SSE2 0
#endif

// Two doubles handled as one value: the left and right channel of a stereo filter, or two
// independent running means. Every operation works lane by lane with exactly the rounding of
// the same scalar double operation, so a pair computes bit for bit what two scalar lines would;
// it only halves the instruction count. Plain value type, any thread.
struct DoublePair
{
#if TESSALINE_DOUBLE_PAIR_SSE2
    __m128d v;

    static DoublePair of (double first, double second) noexcept  { return { _mm_set_pd (second, first) }; }
    static DoublePair both (double value) noexcept               { return { _mm_set1_pd (value) }; }

    double first() const noexcept                                { return _mm_cvtsd_f64 (v); }
    double second() const noexcept                               { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    // {a.first, b.first} and {a.second, b.second}.
    static DoublePair firsts (DoublePair a, DoublePair b) noexcept   { return { _mm_unpacklo_pd (a.v, b.v) }; }
    static DoublePair seconds (DoublePair a, DoublePair b) noexcept  { return { _mm_unpackhi_pd (a.v, b.v) }; }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
#else
    double a, b;

    static DoublePair of (double first, double second) noexcept  { return { first, second }; }
    static DoublePair both (double value) noexcept               { return { value, value }; }

    double first() const noexcept                                { return a; }
    double second() const noexcept                               { return b; }

    static DoublePair firsts (DoublePair x, DoublePair y) noexcept   { return { x.a, y.a }; }
    static DoublePair seconds (DoublePair x, DoublePair y) noexcept  { return { x.b, y.b }; }

    friend DoublePair operator+ (DoublePair x, DoublePair y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend DoublePair operator- (DoublePair x, DoublePair y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend DoublePair operator* (DoublePair x, DoublePair y) noexcept { return { x.a * y.a, x.b * y.b }; }
#endif
};
