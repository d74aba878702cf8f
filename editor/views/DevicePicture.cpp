#include "editor/views/DevicePicture.h"

#include <cstring>

namespace
{
// Whether the pixels are JUCE's plain software ARGB or RGB, which the views' fills can write.
bool isPlainPicture (const juce::Image::BitmapData& data) noexcept
{
    return (data.pixelFormat == juce::Image::RGB && data.pixelStride == (int) sizeof (juce::PixelRGB))
        || (data.pixelFormat == juce::Image::ARGB && data.pixelStride == (int) sizeof (juce::PixelARGB));
}

// Edge-table sink that finds any pixel of some coverage which is not fully opaque.
struct OpacityCheck
{
    const juce::Image::BitmapData& data;
    int row = 0;
    bool opaque = true;

    void setEdgeTableYPos (int y) noexcept { row = y; }
    void handleEdgeTablePixel (int x, int) noexcept { check (x, 1); }
    void handleEdgeTablePixelFull (int x) noexcept { check (x, 1); }
    void handleEdgeTableLine (int x, int width, int) noexcept { check (x, width); }
    void handleEdgeTableLineFull (int x, int width) noexcept { check (x, width); }

    void check (int x, int width) noexcept
    {
        for (int i = x; i < x + width && opaque; ++i)
            opaque = juce::isPositiveAndBelow (i, data.width) && juce::isPositiveAndBelow (row, data.height)
                     && reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (i, row))->getAlpha() == 0xff;
    }
};
} // namespace

bool DevicePicture::deviceOriginOnTopLevel (const juce::Component& view, float physical, juce::Point<int>& origin)
{
    // Windows and pictures paint from their top-level component, which JUCE places at the device
    // origin; the view's own origin lies where its position within it says, and a parent scaled
    // by a whole factor (the editor's content in a window the host made larger) multiplies what
    // lies inside it. Only whole pixels throughout give the same float layout as JUCE's.
    juce::AffineTransform toTopLevel;

    for (auto* c = &view; c != nullptr; c = c->getParentComponent())
    {
        if (c->getParentComponent() == nullptr)
        {
            if (c->isTransformed())
                return false;

            break;
        }

        toTopLevel = toTopLevel.translated (c->getPosition());

        if (c->isTransformed())
            toTopLevel = toTopLevel.followedBy (c->getTransform());
    }

    const auto factor = toTopLevel.mat00;
    const auto isWhole = [] (float v) { return v == std::floor (v); };

    if (toTopLevel.mat01 != 0.0f || toTopLevel.mat10 != 0.0f || toTopLevel.mat11 != factor || ! (factor >= 1.0f)
        || ! isWhole (factor) || ! isWhole (physical / factor))
        return false;

    const auto display = physical / factor;
    const auto x = toTopLevel.mat02 * display, y = toTopLevel.mat12 * display;

    if (! isWhole (x) || ! isWhole (y))
        return false;

    origin = { (int) x, (int) y };
    return true;
}

void DevicePicture::setBackground (const juce::Image& deviceBackground, const juce::EdgeTable& drawnArea)
{
    source = deviceBackground;
    usable = false;
    picture = {};

    if (deviceBackground.isNull())
        return;

    const juce::Image::BitmapData data (deviceBackground, juce::Image::BitmapData::readOnly);

    if (! isPlainPicture (data))
        return;

    if (data.pixelFormat == juce::Image::ARGB)
    {
        OpacityCheck check { data };
        drawnArea.iterate (check);

        if (! check.opaque)
            return;
    }

    picture = juce::Image (deviceBackground.getFormat(), deviceBackground.getWidth(), deviceBackground.getHeight(), true,
                           juce::SoftwareImageType());
    usable = true;
}

bool DevicePicture::copyIn (juce::Rectangle<int> area)
{
    if (! usable || area.isEmpty() || ! source.getBounds().contains (area))
        return false;

    const juce::Image::BitmapData from (source, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) (area.getWidth() * from.pixelStride);

    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);

    return true;
}

void DevicePicture::reset()
{
    picture = source = {};
    usable = false;
}
