#pragma once

// One second-order section in transposed direct form II, a0 normalised to 1. Plain data in
// double precision: the thread that owns the filter uses it; nothing is shared.
struct Biquad
{
    // Runs one sample through the section and advances its states.
    double tick (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept
    {
        s1 = 0.0;
        s2 = 0.0;
    }

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
};
