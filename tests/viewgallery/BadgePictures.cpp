// Pictures of the compact badge in each of its states: waiting, safe, check and not safe.

#include "ViewGallery.h"

#include "editor/BadgeView.h"
#include "processor/MeterState.h"

namespace
{
// Each picture builds a fresh MeterState that sets only the verdict kind, its severity and the
// lamp filter, so every other meter field keeps its default; the badge gets BadgeView's design
// size both in the picture record and on the component.
ViewPicture picture (const char* name, int kind, int severity, int lamp)
{
    return { name, BadgeView::designWidth, BadgeView::designHeight, [=]
    {
        MeterState meters;
        meters.verdict.kind = kind;
        meters.verdict.severity = severity;
        meters.lampFilter.lamp = lamp;

        auto badge = std::make_unique<BadgeView>();
        badge->setSize (BadgeView::designWidth, BadgeView::designHeight);
        badge->update (meters);
        return std::unique_ptr<juce::Component> (std::move (badge));
    } };
}

// Each entry pairs a verdict kind with a severity and a lamp; the waiting picture combines
// Severity::none with the check lamp.
const ViewPictureRegistrar registrar ({
    picture ("Badge-waiting", VerdictKind::waiting, Severity::none, Lamp::check),
    picture ("Badge-safe", VerdictKind::safe, Severity::safe, Lamp::safe),
    picture ("Badge-check", VerdictKind::partsCancel, Severity::check, Lamp::check),
    picture ("Badge-not-safe", VerdictKind::mostlyCancels, Severity::notSafe, Lamp::notSafe),
});
} // namespace
