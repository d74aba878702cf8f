// Pictures of the mono drop view: before any value, no signal with a remembered worst value,
// each grade, and a mix with nothing left in mono.

#include "ViewGallery.h"

#include "editor/views/MonoDropView.h"

#include <optional>

namespace
{
struct Values
{
    bool active;
    float drop, worst;
};

ViewPicture picture (const char* state, std::optional<Values> values)
{
    return { juce::String ("MonoDropView-") + state, 186, 134, [values]
    {
        auto view = std::make_unique<MonoDropView>();
        view->setSize (186, 134);

        if (values)
            view->setValues (values->active, values->drop, values->worst);

        return std::unique_ptr<juce::Component> (std::move (view));
    } };
}

const ViewPictureRegistrar registrar ({
    picture ("no-values", std::nullopt),
    picture ("no-signal", Values { false, -3.0f, -6.4f }),
    picture ("safe-same", Values { true, -0.1f, -1.2f }),
    picture ("safe", Values { true, -1.4f, -1.9f }),
    picture ("check", Values { true, -2.7f, -3.4f }),
    picture ("not-safe", Values { true, -5.2f, -14.0f }),
    picture ("silent", Values { true, -60.0f, -60.0f }),
});
} // namespace
