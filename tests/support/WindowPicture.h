#pragma once

#include "support/RepaintCounter.h"

#include <cmath>
#include <cstdlib>

/*  What a window shows of a view that asks for partial repaints: the picture is painted in full
    once, and afterwards only within the areas the view asked for, rounded out to whole device
    pixels as a window does. Comparing it with a full paint finds areas the view forgot to ask for.

        WindowPicture window (view, 2.0f);
        view.setValues (...);
        window.repaintAskedAreas();
        EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0);

    Message thread only; the view must stay alive and keep its size.
*/
class WindowPicture
{
public:
    WindowPicture (juce::Component& viewToShow, float displayScale)
        : view (viewToShow),
          scale (displayScale),
          repaints (RepaintCounter::attach (viewToShow)),
          width (juce::roundToInt ((float) viewToShow.getWidth() * displayScale)),
          height (juce::roundToInt ((float) viewToShow.getHeight() * displayScale)),
          shown (paintWithin (juce::RectangleList<int> ({ 0, 0, width, height })))
    {
    }

    /** Clears the areas asked for since the last call and paints them again, as a window does. */
    void repaintAskedAreas()
    {
        juce::RectangleList<int> physical;

        for (auto area : repaints.takeAreas())
            physical.add ((area.toFloat() * scale).getSmallestIntegerContainer());

        for (auto area : physical)
            shown.clear (area);

        paintWithin (physical, &shown);
    }

    /** The colour components that differ from a full paint by more than the tolerance. At a
        fractional scale JUCE's stretched images step across each span from its own start, so a
        partial paint may come out a level apart there; a forgotten area is far off. */
    int pixelsUnlikeAFullPaint()
    {
        const auto tolerance = scale == std::floor (scale) ? 0 : 2;
        const auto full = paintWithin (juce::RectangleList<int> ({ 0, 0, width, height }));
        const juce::Image::BitmapData a (full, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (shown, juce::Image::BitmapData::readOnly);
        auto differing = 0;

        for (int y = 0; y < height; ++y)
        {
            const auto* p = a.getLinePointer (y);
            const auto* q = b.getLinePointer (y);

            for (int i = 0; i < width * a.pixelStride; ++i)
                differing += std::abs ((int) p[i] - (int) q[i]) > tolerance ? 1 : 0;
        }

        return differing;
    }

    RepaintCounter& counter() noexcept { return repaints; }

private:
    juce::Image paintWithin (const juce::RectangleList<int>& physical, juce::Image* onto = nullptr)
    {
        auto target = onto != nullptr ? *onto : juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (target);
        g.reduceClipRegion (physical);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
        return target;
    }

    juce::Component& view;
    const float scale;
    RepaintCounter& repaints;
    const int width, height;
    juce::Image shown;
};
