#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A view's own picture at device resolution, for whole display scales: the part of the view's
    device background that is being repainted is copied in, the view draws over it with fills of
    its own (cheaper than JUCE's, with the same pixels), and the part is copied to the context in
    one step.

    Drawing over the background here and copying the result gives the pixels of drawing over it
    in place only where the background is opaque; the view says once per background where its
    fills can reach, and the picture refuses backgrounds that are not opaque there.
    Message thread (paint calls).
*/
class DevicePicture final
{
public:
    DevicePicture() = default;

    /** Whether the picture was made for this device background, as the last setBackground did. */
    bool isFor (const juce::Image& deviceBackground) const noexcept { return source == deviceBackground; }

    /** Makes the picture for a device background: same size and format, and usable only when the
        background is a plain software picture that is opaque all over drawnArea (in the
        background's pixels). */
    void setBackground (const juce::Image& deviceBackground, juce::Rectangle<int> drawnArea);

    /** Copies area (picture pixels) of the device background in; false, having copied nothing,
        when the background is not usable or does not hold the area. */
    bool copyIn (juce::Rectangle<int> area);

    juce::Image& getImage() noexcept { return picture; }

    /** Forgets the picture and its background, as when the view's background is remade. */
    void reset();

private:
    juce::Image picture;
    juce::Image source;     // the device background the picture was made for
    bool usable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevicePicture)
};
