#include "editor/BackdropPicture.h"

#include <cmath>

// paint, refresh and the three overrides do what juce::Component::setBufferedToImage's own
// picture does, so that JUCE paints the backdrop exactly as before.

BackdropPicture::BackdropPicture (juce::Component& o)
    : owner (o)
{
}

void BackdropPicture::refresh (juce::Graphics& g)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                             juce::jmax (1, imageBounds.getWidth()), juce::jmax (1, imageBounds.getHeight()),
                             ! owner.isOpaque());
        validArea.clear();
    }

    if (! validArea.containsRectangle (bounds))
    {
        juce::Graphics imageGraphics (image);
        auto& context = imageGraphics.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));

        for (auto& valid : validArea)
            context.excludeClipRectangle (valid);

        if (! owner.isOpaque())
        {
            context.setFill (juce::Colours::transparentBlack);
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
        }

        owner.paintEntireComponent (imageGraphics, true);
    }

    validArea = bounds;
}

juce::AffineTransform BackdropPicture::pictureToOwner() const
{
    const auto bounds = owner.getLocalBounds();
    return juce::AffineTransform::scale ((float) bounds.getWidth() / (float) image.getWidth(),
                                         (float) bounds.getHeight() / (float) image.getHeight());
}

void BackdropPicture::paint (juce::Graphics& g)
{
    refresh (g);
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image, pictureToOwner(), false);
}

void BackdropPicture::paintArea (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! (physical >= 1.0f && physical == std::floor (physical)) || owner.getAlpha() < 1.0f)
    {
        paint (g);
        return;
    }

    refresh (g);

    const auto part = area.getIntersection (owner.getLocalBounds()).getIntersection (g.getClipBounds());

    if (part.isEmpty())
        return;

    // Drawing the whole picture would first cut all of it down to the areas being repainted; its
    // part behind the area alone is copied the same way, onto the same device pixels. Placed by
    // a whole-pixel translation after the scaling, so the copy stays a plain copy.
    const auto scaleFactor = (int) physical;
    const auto pixels = image.getClippedImage (part * scaleFactor);
    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::black);
    g.drawImageTransformed (pixels, pictureToOwner().translated ((float) part.getX(), (float) part.getY()), false);
}

bool BackdropPicture::invalidateAll()
{
    validArea.clear();
    return true;
}

bool BackdropPicture::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void BackdropPicture::releaseResources()
{
    image = juce::Image();
}
