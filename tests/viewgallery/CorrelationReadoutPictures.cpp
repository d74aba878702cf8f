// Pictures of the correlation readout: no signal (with and without a lowest value), safe,
// check and not safe.

#include "ViewGallery.h"

#include "editor/views/CorrelationReadout.h"

namespace
{
constexpr int width = 170, height = 254;

ViewPicture picture (const char* name, bool active, float correlation, bool lowestValid, float lowest)
{
    return { name, width, height, [=]
    {
        auto view = std::make_unique<CorrelationReadout>();
        view->setSize (width, height);
        view->setValues (active, correlation, lowestValid, lowest);
        return std::unique_ptr<juce::Component> (std::move (view));
    } };
}

const ViewPictureRegistrar registrar ({
    picture ("CorrelationReadout-no-signal", false, 0.0f, false, 2.0f),
    picture ("CorrelationReadout-no-signal-with-lowest", false, 0.0f, true, 0.41f),
    picture ("CorrelationReadout-safe", true, 0.87f, true, 0.62f),
    picture ("CorrelationReadout-check", true, 0.11f, true, 0.04f),
    picture ("CorrelationReadout-not-safe", true, -0.58f, true, -0.93f),
});
} // namespace
