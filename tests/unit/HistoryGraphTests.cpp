#include "editor/Backdrop.h"
#include "editor/look/Fonts.h"
#include "editor/views/HistoryGraph.h"
#include "editor/views/TextWidth.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "support/RepaintCounter.h"
#include "support/ViewInWindow.h"
#include "support/WindowPicture.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using Ring = std::array<float, HistoryGraph::ringSize>;
const float gap = std::numeric_limits<float>::quiet_NaN();

Ring ringOf (float value, int gapFrom = 0, int gapTo = 0)
{
    Ring ring;
    ring.fill (value);

    for (int i = gapFrom; i < gapTo; ++i)
        ring[(size_t) i] = gap;

    return ring;
}

juce::Image render (HistoryGraph& graph)
{
    juce::Image image (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);
    juce::Graphics g (image);
    graph.paint (g);
    return image;
}

// The picture of a graph at 532 x 254 showing the rings (or only its background without rings).
juce::Image renderRings (const Ring* full, const Ring* low, int head = 0)
{
    HistoryGraph graph;
    graph.setSize (532, 254);

    if (full != nullptr)
        graph.setHistory (full->data(), low != nullptr ? low->data() : nullptr, head);

    return render (graph);
}

int columnOf (int entry)
{
    return (int) HistoryGraph::historyX (entry, HistoryGraph::plotArea ({ 0, 0, 532, 254 }));
}
} // namespace

TEST (HistoryGraph, GeometryAt532By254AndWhenTooSmall)
{
    const struct { float w, h; juce::Rectangle<float> plot; } plots[] = {
        { 532, 254, { 46, 14, 472, 210 } }, { 100, 100, { 46, 14, 40, 56 } },
        { 40, 30, { 46, 14, 0, 0 } }, { 60, 44, { 46, 14, 0, 0 } }, { 0, 0, { 46, 14, 0, 0 } },
    };

    for (const auto& p : plots)
        EXPECT_EQ (HistoryGraph::plotArea ({ 0, 0, p.w, p.h }), p.plot) << p.w << " x " << p.h;

    const auto plot = HistoryGraph::plotArea ({ 0, 0, 532, 254 });
    const auto flat = HistoryGraph::plotArea ({ 0, 0, 532, 40 });
    const struct { float correlation; int row; } lines[] = { { 1.0f, 14 }, { 0.5f, 66 }, { 0.0f, 119 }, { -0.5f, 172 }, { -1.0f, 224 } };

    for (const auto& line : lines)
    {
        EXPECT_EQ (HistoryGraph::valueLineRow (line.correlation, plot), line.row) << line.correlation;
        EXPECT_EQ (HistoryGraph::valueLineRow (line.correlation, flat), 14) << line.correlation;
    }

    const struct { int seconds; float centre; } times[] = { { 8, 66 }, { 6, 164 }, { 4, 282 }, { 2, 400 }, { 0, 498 } };

    for (const auto& t : times)
        EXPECT_FLOAT_EQ (HistoryGraph::timeLabelCentre (t.seconds, plot), t.centre) << t.seconds << " s";

    EXPECT_FLOAT_EQ (HistoryGraph::historyX (0, plot), 46.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::historyX (479, plot), 518.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::correlationY (1.0f, plot), 14.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::correlationY (0.0f, plot), 119.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::correlationY (4.0f, plot), 14.0f);
    EXPECT_FLOAT_EQ (HistoryGraph::correlationY (-4.0f, plot), 224.0f);
}

TEST (HistoryGraph, LabelTexts)
{
    const struct { float correlation; juce::String text; } values[] = {
        { 1.0f, "+1" }, { 0.5f, "+0.5" }, { 0.0f, "0" }, { -0.5f, minusSign + "0.5" }, { -1.0f, minusSign + "1" },
    };

    for (const auto& v : values)
        EXPECT_EQ (HistoryGraph::valueLabel (v.correlation), v.text);

    const struct { int seconds; juce::String text; } times[] = {
        { 8, minusSign + "8 s" }, { 6, minusSign + "6 s" }, { 2, minusSign + "2 s" }, { 0, "now" },
    };

    for (const auto& t : times)
        EXPECT_EQ (HistoryGraph::timeLabel (t.seconds), t.text);
}

TEST (HistoryGraph, ZoneLabelPillIsTheTextWidthPlusPadding)
{
    const auto plot = HistoryGraph::plotArea ({ 0, 0, 532, 254 });

    for (auto* text : { "Holds in mono", "Very wide", "Cancels in mono" })
    {
        const auto box = HistoryGraph::zoneLabelBox (text, 0.42f, plot);
        EXPECT_FLOAT_EQ (box.getX(), 52.0f);
        EXPECT_FLOAT_EQ (box.getWidth(), textWidth (semiBoldFont (12.0f), text) + 14.0f) << text;
        EXPECT_FLOAT_EQ (box.getHeight(), 18.0f);
        EXPECT_FLOAT_EQ (box.getCentreY(), HistoryGraph::correlationY (0.42f, plot));
    }
}

TEST (HistoryGraph, RingPositionIsBroughtIntoRange)
{
    Ring full;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
        full[(size_t) i] = (float) i / 240.0f - 1.0f;

    const struct { int given, head; } cases[] = {
        { 0, 0 }, { 479, 479 }, { 480, 0 }, { 485, 5 }, { -1, 479 }, { -480, 0 }, { INT_MAX, INT_MAX % 480 },
        { INT_MIN, 480 + INT_MIN % 480 },
    };

    for (const auto& c : cases)
    {
        HistoryGraph graph;
        graph.setHistory (full.data(), full.data(), c.given);
        EXPECT_EQ (graph.getHead(), c.head) << c.given;
    }

    // Painting with a wild position reads inside the rings and shows what its in-range twin shows.
    EXPECT_TRUE (imageCompare::samePixels (renderRings (&full, &full, 485), renderRings (&full, &full, 5), { 0, 0, 532, 254 }));
    EXPECT_TRUE (imageCompare::samePixels (renderRings (&full, &full, -7), renderRings (&full, &full, 473), { 0, 0, 532, 254 }));
}

TEST (HistoryGraph, GapsSplitTheLinesAndEachPieceClosesToTheZeroLine)
{
    const auto background = renderRings (nullptr, nullptr);
    const auto allGaps = ringOf (gap);
    const auto gapColumn = columnOf (240);
    const auto plotRows = juce::Rectangle<int> (0, 14, 1, 210);

    {
        // Full mix at 0.6 (y 56) with entries 200..279 missing; no low band.
        const auto full = ringOf (0.6f, 200, 280);
        const auto image = renderRings (&full, &allGaps);

        EXPECT_TRUE (imageCompare::samePixels (image, background, plotRows.withX (gapColumn))) << "nothing drawn in the gap";

        for (auto column : { columnOf (150), columnOf (195), columnOf (300), columnOf (400) })
        {
            EXPECT_NE (image.getPixelAt (column, 56), background.getPixelAt (column, 56)) << "line at " << column;
            // The area reaches down to the zero line (119) right up to the gap on both sides.
            EXPECT_NE (image.getPixelAt (column, 110), background.getPixelAt (column, 110)) << "area at " << column;
            EXPECT_TRUE (imageCompare::samePixels (image, background, { column, 122, 1, 100 })) << "nothing below zero at " << column;
        }
    }

    {
        // Low band at -0.5 (y 171.5) with the same gap; no full mix: only the thin line splits.
        const auto low = ringOf (-0.5f, 200, 280);
        const auto image = renderRings (&allGaps, &low);

        EXPECT_TRUE (imageCompare::samePixels (image, background, plotRows.withX (gapColumn)));
        EXPECT_NE (image.getPixelAt (columnOf (400), 171), background.getPixelAt (columnOf (400), 171));
        EXPECT_TRUE (imageCompare::samePixels (image, background, { columnOf (400), 14, 1, 150 })) << "no area under the low band";
    }

    {
        // A gap in the low band alone leaves the full-mix line whole.
        const auto full = ringOf (0.6f);
        const auto low = ringOf (-0.5f, 200, 280);
        const auto image = renderRings (&full, &low);
        EXPECT_NE (image.getPixelAt (gapColumn, 56), background.getPixelAt (gapColumn, 56));
        EXPECT_TRUE (imageCompare::samePixels (image, background, { gapColumn, 160, 1, 20 }));
    }
}

TEST (HistoryGraph, EmptyRingsShowOnlyTheZoneLabels)
{
    const auto background = renderRings (nullptr, nullptr);
    const auto allGaps = ringOf (gap);
    const auto image = renderRings (&allGaps, &allGaps);

    EXPECT_TRUE (imageCompare::samePixels (image, background, { 200, 0, 332, 254 })) << "no line, area or dot";
    EXPECT_FALSE (imageCompare::samePixels (image, background, { 46, 14, 154, 210 })) << "the zone labels show";
}

TEST (HistoryGraph, NewestValueDotTakesItsStatusColour)
{
    const auto plot = HistoryGraph::plotArea ({ 0, 0, 532, 254 });
    const struct { float value; juce::Colour colour; } cases[] = {
        { 0.3f, ScreenColours::safe }, { 0.9f, ScreenColours::safe }, { 0.0f, ScreenColours::check },
        { 0.29f, ScreenColours::check }, { -0.01f, ScreenColours::notSafe },
    };

    for (const auto& c : cases)
    {
        auto full = ringOf (0.5f);
        full.back() = c.value;
        const auto image = renderRings (&full, nullptr);
        const auto row = (int) HistoryGraph::correlationY (c.value, plot);
        EXPECT_EQ (image.getPixelAt (518, row), c.colour) << c.value;
    }

    // No dot when the newest entry is missing.
    auto full = ringOf (0.5f);
    full.back() = gap;
    EXPECT_TRUE (imageCompare::samePixels (renderRings (&full, nullptr), renderRings (nullptr, nullptr), { 519, 60, 5, 14 }));
}

TEST (HistoryGraph, ValuesBeyondTheRangeSitAtThePlotEdges)
{
    const auto high = ringOf (3.0f), top = ringOf (1.0f), low = ringOf (-7.0f), bottom = ringOf (-1.0f);
    EXPECT_TRUE (imageCompare::samePixels (renderRings (&high, &low), renderRings (&top, &bottom), { 0, 0, 532, 254 }));
}

TEST (HistoryGraph, RepaintsOnEveryHandOverAndThemeSwitch)
{
    const auto full = ringOf (0.5f);
    HistoryGraph graph;
    graph.setSize (532, 254);
    auto& repaints = RepaintCounter::attach (graph);

    for (int n = 1; n <= 3; ++n)
    {
        graph.setHistory (full.data(), full.data(), 7);
        EXPECT_EQ (repaints.count(), n);
    }

    render (graph);
    EXPECT_FALSE (graph.getBackground().isNull());
    EXPECT_EQ (graph.getBackground().getWidth(), 1064);
    EXPECT_EQ (graph.getBackgroundScale(), 2.0f);

    graph.lookAndFeelChanged();
    EXPECT_EQ (repaints.count(), 4);
    EXPECT_TRUE (graph.getBackground().isNull());

    render (graph);
    graph.setSize (400, 254);
    EXPECT_TRUE (graph.getBackground().isNull());
}

TEST (HistoryGraph, RepaintingOnlyTheAskedAreaGivesTheSamePixelsAsAFullPaint)
{
    // A new history repaints only the plot: the lines, the dot at the newest value and the zone
    // labels, with values at the plot's edges and a gap, must all lie inside what it asks for.
    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        HistoryGraph graph;
        graph.setSize (532, 254);
        WindowPicture window (graph, scale);
        Ring full, low;

        for (int step = 0; step < 6; ++step)
        {
            for (int i = 0; i < HistoryGraph::ringSize; ++i)
            {
                const auto phase = 0.05f * (float) (i + 37 * step);
                full[(size_t) i] = (i / 60 + step) % 5 == 3 ? gap : std::sin (phase) * (step == 2 ? 1.5f : 1.0f);
                low[(size_t) i] = std::cos (phase) * (step == 4 ? 1.5f : 1.0f);
            }

            graph.setHistory (full.data(), low.data(), 11 * step);
            window.repaintAskedAreas();
            EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", step " << step;
        }
    }
}

TEST (HistoryGraph, BackgroundShowsTheSameAtEveryScaleWhetherCopiedOrResampled)
{
    // On whole display scales paint copies a background resampled once; the pixels must be those
    // of the cached background stretched over the view.
    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        HistoryGraph graph;
        graph.setSize (532, 254);
        juce::Image shown (juce::Image::ARGB, juce::roundToInt (532 * scale), juce::roundToInt (254 * scale), true);

        auto paintOnto = [&] (const std::function<void (juce::Graphics&)>& painter)
        {
            juce::Graphics g (shown);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colours::darkgrey);
            painter (g);
        };

        paintOnto ([&] (juce::Graphics& g) { graph.paint (g); });
        paintOnto ([&] (juce::Graphics& g) { graph.paint (g); });
        const auto viaPaint = shown.createCopy();
        paintOnto ([&] (juce::Graphics& g)
        {
            g.drawImage (graph.getBackground(), { 532.0f, 254.0f }, juce::RectanglePlacement::stretchToFit);
        });

        EXPECT_TRUE (imageCompare::samePixels (viaPaint, shown, shown.getBounds())) << "scale " << scale;
    }
}

TEST (HistoryGraph, OwnPlotPictureGivesThePixelsOfDrawingStraightOntoTheContext)
{
    // On whole display scales the traces are drawn into the view's own picture, with its own fills,
    // and copied out; the window's pixels must be those of drawing them with JUCE straight onto
    // it: alone and on the editor's backdrop, in ARGB and RGB windows, for traces that swing, sit
    // nearly flat (each row crowded with edges), wander like music, break into gaps, leave the
    // range, or hold no full mix at all. The view sits away from the window's origin, where JUCE
    // lays paths out with the view's offset.
    juce::Random random (3);
    std::vector<std::pair<const char*, std::pair<Ring, Ring>>> traces;
    Ring full, low;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        full[(size_t) i] = 0.2f + 0.7f * std::sin ((float) i * 0.05f);
        low[(size_t) i] = 0.7f + 0.2f * std::cos ((float) i * 0.03f);
    }

    traces.push_back ({ "swing", { full, low } });

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        full[(size_t) i] = 0.7563f + 0.0022f * (random.nextFloat() - 0.5f);
        low[(size_t) i] = 0.99997f;
    }

    traces.push_back ({ "flat", { full, low } });
    auto value = 0.3f;

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
    {
        value += 0.054f * (0.3f + 1.6f * (random.nextFloat() - 0.5f) - value);
        full[(size_t) i] = value;
        low[(size_t) i] = (i / 50) % 4 == 1 ? gap : 0.9f + 0.2f * (random.nextFloat() - 0.5f);
    }

    traces.push_back ({ "wander", { full, low } });

    for (int i = 0; i < HistoryGraph::ringSize; ++i)
        full[(size_t) i] = (i / 70) % 3 == 1 ? gap : 1.6f * std::sin ((float) i * 0.11f);

    traces.push_back ({ "gaps beyond range", { full, low } });
    traces.push_back ({ "no full mix", { ringOf (gap), low } });

    // The display's scale, and the scale of a parent between window and view, as the editor's
    // content is scaled when the host makes the window larger.
    for (auto onBackdrop : { false, true })
    {
        for (const auto scales : ViewInWindow::everyScale)
        {
            const auto scale = scales.display;
            HistoryGraph graph;
            ViewInWindow shown (graph, { 34, 50, 532, 254 }, { 20, 20, 560, 280 }, { 600, 320 }, scales, onBackdrop);

            for (const auto& [name, rings] : traces)
            {
                graph.setHistory (rings.first.data(), rings.second.data(), 29);

                for (auto format : { juce::Image::ARGB, juce::Image::RGB })
                {
                    juce::Image pictures[2];

                    for (auto own : { false, true })
                    {
                        graph.setOwnPlotPicture (own);
                        pictures[own ? 1 : 0] = shown.paint (format, scale);
                    }

                    EXPECT_TRUE (imageCompare::samePixels (pictures[0], pictures[1]))
                        << name << ", display scale " << scale << ", content scale " << scales.content
                        << (format == juce::Image::RGB ? ", RGB" : ", ARGB") << (onBackdrop ? ", on the backdrop" : "");
                }
            }
        }
    }
}
