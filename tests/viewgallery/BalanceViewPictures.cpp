// Pictures of the balance and peaks view: before any value, each balance grade, no signal with
// peaks still shown, and both clip latches.

#include "ViewGallery.h"

#include "editor/views/BalanceView.h"

#include <optional>

namespace
{
// Arguments for BalanceView::setValues in the order the call passes them: signal present, balance,
// current peak per side, held peak per side, then the clip latch per side.
struct Values
{
    bool active;
    float balance, peakLeft, peakRight, holdLeft, holdRight;
    bool clipLeft, clipRight;
};

// A nullopt leaves setValues uncalled, so the view shows its state before any value; each name
// gets a "BalanceView-" prefix and the size is fixed at 186 by 134.
ViewPicture picture (const char* state, std::optional<Values> values)
{
    // values is captured by copy, so every call of the factory builds a new view from the same
    // numbers.
    return { juce::String ("BalanceView-") + state, 186, 134, [values]
    {
        auto view = std::make_unique<BalanceView>();
        view->setSize (186, 134);

        if (values)
            view->setValues (values->active, values->balance, values->peakLeft, values->peakRight,
                             values->holdLeft, values->holdRight, values->clipLeft, values->clipRight);

        return std::unique_ptr<juce::Component> (std::move (view));
    } };
}

// no-signal keeps peaks and holds with active false; clip-left sets the right peak and hold to
// -100 with only the left latch on.
const ViewPictureRegistrar registrar ({
    picture ("no-values", std::nullopt),
    picture ("no-signal", Values { false, 4.0f, -30.0f, -27.5f, -18.0f, -16.2f, false, false }),
    picture ("safe-centred", Values { true, 0.2f, -14.2f, -13.8f, -9.1f, -8.7f, false, false }),
    picture ("check-left", Values { true, -1.5f, -8.4f, -10.9f, -4.2f, -6.3f, false, false }),
    picture ("not-safe-right", Values { true, 20.0f, -41.0f, -5.3f, -36.0f, -2.0f, false, false }),
    picture ("clipping", Values { true, 0.6f, 0.4f, -0.3f, 0.4f, 1.2f, true, true }),
    picture ("clip-left", Values { true, -3.4f, -2.1f, -100.0f, 0.7f, -100.0f, true, false }),
});
} // namespace
