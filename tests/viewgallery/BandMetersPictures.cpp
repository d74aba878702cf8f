// Pictures of the band meters: before any signal and with the three bands safe, in check and not
// safe, on a real processor's split parameters.

#include "ViewGallery.h"

#include "editor/views/BandMeters.h"
#include "processor/TessalineProcessor.h"

namespace
{
// Owns the processor whose split parameters the view's handles hold.
class BandMetersPicture final : public juce::Component
{
public:
    BandMetersPicture()
    {
        addAndMakeVisible (view);
        setSize (312, 132);
    }

    void resized() override { view.setBounds (getLocalBounds()); }

    TessalineProcessor processor;
    BandMeters view { *processor.parameters.getParameter ("lowSplit"), *processor.parameters.getParameter ("highSplit") };
};

std::function<std::unique_ptr<juce::Component>()> bandMeters (std::vector<float> correlations, bool active)
{
    return [=]
    {
        auto picture = std::make_unique<BandMetersPicture>();

        if (! correlations.empty())
        {
            const bool activeBands[] = { active, active, active };
            picture->view.setValues (correlations.data(), activeBands);
        }

        return picture;
    };
}

const ViewPictureRegistrar registrar ({
    { "BandMeters-no-signal", 312, 132, bandMeters ({}, false) },
    { "BandMeters-safe", 312, 132, bandMeters ({ 0.93f, 0.71f, 0.42f }, true) },
    { "BandMeters-check", 312, 132, bandMeters ({ 0.62f, 0.12f, 0.0f }, true) },
    { "BandMeters-not-safe", 312, 132, bandMeters ({ -0.35f, -0.48f, -1.0f }, true) },
    { "BandMeters-quiet-after-signal", 312, 132, bandMeters ({ 0.93f, -0.48f, 0.42f }, false) },
});
} // namespace
