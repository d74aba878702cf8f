// Pictures of the warning strip: calm, a few warnings, one too long for a narrow strip.

#include "ViewGallery.h"

#include "editor/views/WarningStrip.h"

namespace
{
ViewPicture picture (const char* state, int width, int listenMode, bool swap, bool flip)
{
    return { juce::String ("WarningStrip-") + state, width, 28, [=]
    {
        auto view = std::make_unique<WarningStrip>();
        view->setSize (width, 28);
        view->setMonitor (listenMode, swap, flip);
        return std::unique_ptr<juce::Component> (std::move (view));
    } };
}

const ViewPictureRegistrar registrar ({
    picture ("calm", 1020, 0, false, false),
    picture ("warning-side", 1020, 3, false, false),
    picture ("warning-mid-flip", 1020, 2, false, true),
    picture ("warning-stereo-swap-flip", 1020, 0, true, true),
    picture ("warning-squeezed", 560, 1, true, true),
});
} // namespace
