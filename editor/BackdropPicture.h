#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cached picture of an editor's backdrop: what JUCE's own buffering keeps (the component
    painted once into an image at the display's scale, painted again only where it was
    invalidated), and besides a way to copy just a part of it. The views that repaint at the tick
    rate copy the backdrop behind them on every paint; copying only their own part, instead of
    handing the whole picture to the renderer to be clipped, costs a fraction. Message thread
    only; owned by the component it pictures (juce::Component::setCachedComponentImage).
*/
class BackdropPicture final : public juce::CachedComponentImage
{
public:
    explicit BackdropPicture (juce::Component& owner);

    /** Paints the owner's area (pixels of the owner's coordinates, which g must use) as paint
        would, with the same pixels: on a whole display scale by copying only that part of the
        picture, on other scales by paint itself. */
    void paintArea (juce::Graphics& g, juce::Rectangle<int> area);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    /** Brings the picture up to date for the context's scale. */
    void refresh (juce::Graphics& g);

    /** The transform that maps the picture onto the owner's bounds. */
    juce::AffineTransform pictureToOwner() const;

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackdropPicture)
};
