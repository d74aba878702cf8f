/*
 * Builds a square vein texture of n by n pixels in two layers of points scattered over a wrapping
 * unit square. Each pixel's position is warped by sine waves, then scored by how close it sits to
 * the border between its nearest and second-nearest point. The scores are cubed, weighted per
 * layer and summed, then scaled by the brightest pixel and stored as white with that alpha.
 */
#pragma once

#include "editor/look/TextureRandom.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The vein texture written plainly, pixel by pixel and point by point, straight from its
// formulas: the yardstick that the optimised generator must match pixel for pixel, and the
// baseline its benchmark is compared with.
inline juce::Image renderNoiseTextureReference (int n)
{
    struct Layer { int count; float weight, radius; int seed; };
    const Layer layers[] = { { 11, 1.0f, 0.055f, 22291 }, { 29, 0.5f, 0.04f, 11165 } };
    const float twoPi = 6.2831855f;

    // Both layers add into one row-major grid, indexed r * n + c.
    std::vector<float> cells ((size_t) (n * n), 0.0f);

    for (const auto& layer : layers)
    {
        // A fixed seed per layer gives the same points every run, x drawn before y.
        TextureRandom random ((std::uint64_t) layer.seed);
        std::vector<juce::Point<float>> points;

        for (int i = 0; i < layer.count; ++i)
        {
            const auto x = random.nextFloat();
            points.push_back ({ x, random.nextFloat() });
        }

        // Edge width; thinner for denser layers, e.g. 3 * 0.055 / sqrt (11) ≈ 0.0497.
        const auto k = 3.0f * layer.radius / std::sqrt ((float) layer.count);

        for (int r = 0; r < n; ++r)
        {
            for (int c = 0; c < n; ++c)
            {
                const auto v = ((float) r + 0.5f) / (float) n;
                const auto u = ((float) c + 0.5f) / (float) n + 0.018f * std::sin (twoPi * (2.0f * v + 0.3f))
                               + 0.008f * std::sin (twoPi * 5.0f * v);
                const auto w = v + 0.018f * std::sin (twoPi * (3.0f * u + 0.7f)) + 0.008f * std::sin (twoPi * 4.0f * u);
                float d1 = 9.0f, d2 = 9.0f;

                for (const auto& p : points)
                {
                    // Distances wrap around the unit square so the texture tiles: u = 0.95 and p.x
                    // = 0.05 give dx = 0.1, not 0.9.
                    auto dx = std::fmod (std::abs (u - p.x), 1.0f);
                    dx = std::min (dx, 1.0f - dx);
                    auto dy = std::fmod (std::abs (w - p.y), 1.0f);
                    dy = std::min (dy, 1.0f - dy);
                    const auto d = std::sqrt (dx * dx + dy * dy);

                    // Keeps the nearest and second-nearest distances; 9 exceeds any wrapped
                    // distance.
                    if (d < d1)
                    {
                        d2 = d1;
                        d1 = d;
                    }
                    else
                    {
                        d2 = std::min (d2, d);
                    }
                }

                // e is 1 where both points are equally near and 0 once their gap reaches k.
                const auto e = juce::jlimit (0.0f, 1.0f, 1.0f - (d2 - d1) / k);
                cells[(size_t) (r * n + c)] += layer.weight * e * e * e;
            }
        }
    }

    // The small floor keeps an all-zero grid from dividing by zero.
    auto m = 0.000001f;

    for (auto cell : cells)
        m = std::max (m, cell);

    juce::Image image (juce::Image::ARGB, n, n, true);

    for (int r = 0; r < n; ++r)
    {
        for (int c = 0; c < n; ++c)
        {
            const auto a = std::pow (cells[(size_t) (r * n + c)] / m, 1.2f);
            image.setPixelAt (c, r, juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, a)));
        }
    }

    return image;
}
