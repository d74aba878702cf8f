// Pictures of the correlation history: before any history, an empty history, steady safe,
// check and not-safe mixes, a history with gaps and one that wanders through all zones.

#include "ViewGallery.h"

#include "editor/views/HistoryGraph.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr int width = 532, height = 254;
using Ring = std::array<float, HistoryGraph::ringSize>;
// NaN marks a slot with no value; makeRings writes it into both rings for any index inside a gap
// range.
const float gap = std::numeric_limits<float>::quiet_NaN();

// Both rings hold HistoryGraph::ringSize values; head is handed to setHistory with them.
struct Rings
{
    Ring full, low;
    int head = 0;
};

// Values wobble a little around the centre; gaps are [from, to) in display order (0 the oldest).
std::shared_ptr<Rings> makeRings (float fullCentre, float lowCentre, float wobble, std::vector<std::pair<int, int>> gaps = {},
                                  int head = 137)
{
    auto rings = std::make_shared<Rings>();
    rings->head = head;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        // Centre plus a slow and a faster sine; at i = 0 both sines are zero, so full equals
        // fullCentre exactly, whatever the wobble.
        auto full = fullCentre + wobble * (float) std::sin (i * 0.05) + 0.3f * wobble * (float) std::sin (i * 0.31);
        auto low = lowCentre + 0.5f * wobble * (float) std::sin (i * 0.023 + 1.0);

        for (const auto& [from, to] : gaps)
            if (i >= from && i < to)
                full = low = gap;

        // Display index i goes to slot (i + head) mod ringSize, so with head 137 the oldest value
        // lands in slot 137 and index ringSize - 137 wraps to slot 0.
        const auto slot = (size_t) ((i + head) % HistoryGraph::ringSize);
        rings->full[slot] = full;
        rings->low[slot] = low;
    }

    return rings;
}

ViewPicture picture (const char* name, std::shared_ptr<Rings> rings)
{
    return { name, width, height, [rings]
    {
        auto graph = std::make_unique<HistoryGraph>();
        graph->setSize (width, height);

        // A null pointer skips setHistory, giving the picture before any history.
        if (rings != nullptr)
            graph->setHistory (rings->full.data(), rings->low.data(), rings->head);

        return std::unique_ptr<juce::Component> (std::move (graph));
    } };
}

// head stays 0, so slot equals display index; full swings between -0.55 and 0.95, and low is a gap
// for its first 100 entries.
std::shared_ptr<Rings> wandering()
{
    auto rings = std::make_shared<Rings>();

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        rings->full[(size_t) i] = 0.2f + 0.75f * (float) std::sin (i * 0.021);
        rings->low[(size_t) i] = i < 100 ? gap : 0.6f + 0.35f * (float) std::cos (i * 0.017);
    }

    return rings;
}

// out-of-range uses centres 1.6 and -1.4, past ±1; no-signal makes indices 0 to 480 gaps.
const ViewPictureRegistrar registrar ({
    picture ("HistoryGraph-before-history", nullptr),
    picture ("HistoryGraph-no-signal", makeRings (0.0f, 0.0f, 0.0f, { { 0, 480 } })),
    picture ("HistoryGraph-safe", makeRings (0.75f, 0.93f, 0.1f)),
    picture ("HistoryGraph-check", makeRings (0.15f, 0.6f, 0.08f)),
    picture ("HistoryGraph-not-safe", makeRings (-0.45f, -0.2f, 0.15f)),
    picture ("HistoryGraph-with-gaps", makeRings (0.5f, 0.85f, 0.3f, { { 0, 60 }, { 180, 230 }, { 300, 304 } })),
    picture ("HistoryGraph-wandering", wandering()),
    picture ("HistoryGraph-out-of-range", makeRings (1.6f, -1.4f, 0.2f)),
});
} // namespace
