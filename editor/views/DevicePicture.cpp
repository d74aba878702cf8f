/*
 * Keeps a device background and a blank software image of the same size and format, into which
 * copyIn copies chosen rectangles of the background. setBackground accepts only plain software RGB
 * or ARGB pixels and, for ARGB, a drawn area in which every pixel is fully opaque. Until it
 * accepts one, copyIn copies nothing and returns false.
 */
#include "editor/views/DevicePicture.h"

#include <cstring>

namespace
{
// Whether the pixels are JUCE's plain software ARGB or RGB, which the views' fills can write.
bool isPlainPicture (const juce::Image::BitmapData& data) noexcept
{
    // Both format and pixel stride must match, so that rows can be copied as raw bytes.
    return (data.pixelFormat == juce::Image::RGB && data.pixelStride == (int) sizeof (juce::PixelRGB))
        || (data.pixelFormat == juce::Image::ARGB && data.pixelStride == (int) sizeof (juce::PixelARGB));
}

} // namespace

void DevicePicture::setBackground (const juce::Image& deviceBackground, juce::Rectangle<int> drawnArea)
{
    // State is cleared first, so every early return leaves the picture unusable.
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
        if (! deviceBackground.getBounds().contains (drawnArea))
            return;

        // Every pixel of the drawn area must have alpha 0xff, or the background is refused.
        for (int y = drawnArea.getY(); y < drawnArea.getBottom(); ++y)
            for (int x = drawnArea.getX(); x < drawnArea.getRight(); ++x)
                if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0xff)
                    return;
    }

    // The copy target is a cleared image, separate from the source.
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
    // A 100-pixel ARGB row is 400 bytes; rows are copied one at a time through each image's own
    // line pointer.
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
