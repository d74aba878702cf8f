#include "editor/views/HistoryGraph.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/views/DevicePicture.h"
#include "editor/views/TextWidth.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

namespace
{
constexpr float plotLeft = 46.0f, plotTop = 14.0f, plotRight = 14.0f, plotBottom = 30.0f;
constexpr float screenCorner = 14.0f;

// Zones, as fractions of the plot height from its top (correlations 1 to 0.3, 0.3 to 0, below 0).
constexpr float checkZoneTop = 0.35f, notSafeZoneTop = 0.5f;
constexpr float safeZoneOpacity = 0.06f, checkZoneOpacity = 0.08f, notSafeZoneOpacity = 0.07f;

// Grid and labels.
constexpr float labelFontHeight = 12.0f, labelOpacity = 0.62f;
constexpr float zeroLineOpacity = 0.3f, valueLineOpacity = 0.12f, timeLineOpacity = 0.07f;
constexpr float secondsShown = 8.0f;
constexpr float timeLabelLeftmost = 66.0f, timeLabelRightInset = 20.0f, timeLabelWidth = 50.0f;
constexpr float timeLabelGap = 6.0f, labelHeight = 16.0f;
constexpr float valueLabelX = 2.0f, valueLabelWidth = 36.0f;

// The lines and the newest-value dot.
constexpr float lowBandOpacity = 0.9f, lowBandWidth = 1.6f;
constexpr float fullLineWidth = 2.4f, areaOpacity = 0.15f;
constexpr float dotDiameter = 9.0f, dotRingDiameter = 8.0f, dotRingWidth = 1.2f, dotRingOpacity = 0.8f;

// The lines' caps and the newest-value dot reach this far past the plot; the labels outside it
// never change, so a new history repaints only the plot and this margin.
constexpr int plotRepaintMargin = 6;

// Zone labels.
constexpr float pillInset = 6.0f, pillPadding = 14.0f, pillHeight = 18.0f, pillCorner = 6.0f, pillOpacity = 0.82f;

int positiveModulo (int value, int divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// Where the plot is drawn privately: the view's device-resolution picture, the device rectangle
// it covers there, and where the view's origin lies on the device of the context it is painted
// on. Paths are laid out in that context's device space, exactly as JUCE lays them out there
// (its float transform of each point depends on the offset), then moved onto the picture.
struct PlotTarget
{
    juce::Image& picture;
    juce::Rectangle<int> area;      // in picture pixels
    juce::Point<int> deviceOrigin;  // the view's origin in the context's device pixels
    float physical;

    juce::AffineTransform transform() const noexcept { return viewToDevice (deviceOrigin, physical); }
};

// Pixel sink for juce::EdgeTable::iterate, taking the table's device rows and columns onto the
// picture. Shared by the two fills below.
template <typename PixelType>
struct PictureRows
{
    const juce::Image::BitmapData& dest;
    juce::Point<int> offset;        // device position of the picture's pixel (0, 0)
    juce::uint8* line = nullptr;

    void setRow (int y) noexcept { line = dest.getLinePointer (y - offset.y); }
    PixelType* pixel (int x) const noexcept { return reinterpret_cast<PixelType*> (line + (x - offset.x) * (int) sizeof (PixelType)); }
};

// JUCE's software renderer's gradient filler with a linear gradient that runs vertically (one
// colour per row). Pixels partly covered use JUCE's own blend; runs of whole coverage, most of the
// faint area, are blended by a plain loop the compiler can vectorise, with the same arithmetic.
template <typename PixelType>
struct VerticalGradientFill : PictureRows<PixelType>
{
    static constexpr int numScaleBits = 12;   // JUCE's fixed-point position along the gradient

    const juce::PixelARGB* colours;
    int lastColour, scale, start;
    juce::PixelARGB colour;

    void setEdgeTableYPos (int y) noexcept
    {
        this->setRow (y);
        colour = colours[juce::jlimit (0, lastColour, (y * scale - start) >> numScaleBits)];
    }

    void handleEdgeTablePixel (int x, int alpha) const noexcept { this->pixel (x)->blend (colour, (juce::uint32) alpha); }
    void handleEdgeTablePixelFull (int x) const noexcept { this->pixel (x)->blend (colour); }

    void handleEdgeTableLine (int x, int width, int alpha) const noexcept
    {
        if (alpha < 0xff)
        {
            for (auto* p = this->pixel (x); --width >= 0; ++p)
                p->blend (colour, (juce::uint32) alpha);
        }
        else
        {
            blendRun (x, width);
        }
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept { blendRun (x, width); }

    // PixelType::blend of one colour over a run: every byte becomes the colour's byte plus the
    // old byte times (256 - the colour's alpha) / 256, rounded down, at most 255.
    void blendRun (int x, int width) const noexcept
    {
        constexpr int size = (int) sizeof (PixelType);
        PixelType source;
        source.set (colour);
        juce::uint8 sourceBytes[size];
        std::memcpy (sourceBytes, &source, (size_t) size);
        const auto inverseAlpha = 0x100u - colour.getAlpha();
        auto* p = reinterpret_cast<juce::uint8*> (this->pixel (x));

        for (int i = 0; i < width; ++i, p += size)
            for (int c = 0; c < size; ++c)
                p[c] = (juce::uint8) juce::jmin (0xffu, sourceBytes[c] + ((p[c] * inverseAlpha) >> 8));
    }
};

// JUCE's software renderer's solid colour filler (blending, not replacing).
template <typename PixelType>
struct SolidFill : PictureRows<PixelType>
{
    juce::PixelARGB colour;

    void setEdgeTableYPos (int y) noexcept { this->setRow (y); }
    void handleEdgeTablePixel (int x, int alpha) const noexcept { this->pixel (x)->blend (colour, (juce::uint32) alpha); }
    void handleEdgeTablePixelFull (int x) const noexcept { this->pixel (x)->blend (colour); }
    void handleEdgeTableLine (int x, int width, int alpha) const noexcept
    {
        auto c = colour;
        c.multiplyAlpha (alpha);
        fillRun (x, width, c);
    }
    void handleEdgeTableLineFull (int x, int width) const noexcept { fillRun (x, width, colour); }

    void fillRun (int x, int width, juce::PixelARGB c) const noexcept
    {
        auto* p = this->pixel (x);

        if (c.getAlpha() >= 0xff)
            for (; --width >= 0; ++p)
                p->set (c);
        else
            for (; --width >= 0; ++p)
                p->blend (c);
    }
};

// The coverage JUCE's fillPath finds for path on the target's context, or none when the path
// lies outside the target's area. JUCE gives the table a row for every row of the clip, each as
// long as the fullest row, and a nearly flat trace crowds a few rows with thousands of edges;
// here it spans only the rows and columns the path reaches (and a pixel more, so that no edge is
// clamped at the table's border that JUCE would not clamp), which gives every row the same
// coverage from a fraction of the memory.
std::optional<juce::EdgeTable> edgeTableFor (const PlotTarget& target, const juce::Path& path)
{
    const auto deviceArea = target.area + target.deviceOrigin;
    const auto transform = target.transform();
    const auto pathArea = path.getBoundsTransformed (transform).getSmallestIntegerContainer();

    if (path.isEmpty() || ! pathArea.intersects (deviceArea))
        return std::nullopt;

    return juce::EdgeTable (pathArea.expanded (1).getIntersection (deviceArea), path, transform);
}

// Graphics::fillPath with a colour on the target's context, done into its picture.
void fillSolid (const PlotTarget& target, const juce::Path& path, juce::Colour colour)
{
    const auto table = edgeTableFor (target, path);

    if (! table.has_value())
        return;

    const juce::Image::BitmapData data (target.picture, juce::Image::BitmapData::readWrite);

    if (data.pixelFormat == juce::Image::RGB)
    {
        SolidFill<juce::PixelRGB> fill { { data, target.deviceOrigin }, colour.getPixelARGB() };
        table->iterate (fill);
    }
    else
    {
        SolidFill<juce::PixelARGB> fill { { data, target.deviceOrigin }, colour.getPixelARGB() };
        table->iterate (fill);
    }
}

// Graphics::fillPath with a linear gradient on the target's context, done into its picture.
// False, having drawn nothing, when the gradient does not run vertically on the device.
bool fillVerticalGradient (const PlotTarget& target, const juce::Path& path, const juce::ColourGradient& gradient,
                           juce::HeapBlock<juce::PixelARGB>& colours)
{
    // The gradient's placement, its colour table and its per-row position as the renderer
    // derives them (device transform, half-pixel offset, fixed-point rows).
    auto shifted = gradient;
    shifted.multiplyOpacity (1.0f);
    auto t = target.transform().translated (-0.5f, -0.5f);

    if (t.isOnlyTranslation())
    {
        shifted.point1.applyTransform (t);
        shifted.point2.applyTransform (t);
        t = {};
    }

    auto p1 = shifted.point1, p2 = shifted.point2;

    if (! t.isIdentity())
    {
        auto p3 = juce::Line<float> (p2, p1).getPointAlongLine (0.0f, 100.0f);
        p1.applyTransform (t);
        p2.applyTransform (t);
        p3.applyTransform (t);
        p2 = juce::Line<float> (p2, p3).findNearestPointTo (p1);
    }

    if (! (std::abs (p1.x - p2.x) < 0.001f) || shifted.isRadial)
        return false;

    const auto table = edgeTableFor (target, path);

    if (! table.has_value())
        return true;

    const auto lastColour = shifted.createLookupTable (t, colours) - 1;
    const auto scale = juce::roundToInt ((double) ((juce::int64) lastColour << VerticalGradientFill<juce::PixelARGB>::numScaleBits)
                                         / (double) (p2.y - p1.y));
    const auto start = juce::roundToInt (p1.y * (float) scale);
    const juce::Image::BitmapData data (target.picture, juce::Image::BitmapData::readWrite);

    if (data.pixelFormat == juce::Image::RGB)
    {
        VerticalGradientFill<juce::PixelRGB> fill { { data, target.deviceOrigin }, colours, lastColour, scale, start, {} };
        table->iterate (fill);
    }
    else
    {
        VerticalGradientFill<juce::PixelARGB> fill { { data, target.deviceOrigin }, colours, lastColour, scale, start, {} };
        table->iterate (fill);
    }

    return true;
}
} // namespace

HistoryGraph::HistoryGraph() = default;
HistoryGraph::~HistoryGraph() = default;

//==============================================================================
juce::Rectangle<float> HistoryGraph::plotArea (juce::Rectangle<float> bounds) noexcept
{
    const auto w = juce::jmax (juce::jmax (bounds.getWidth() - plotLeft, 0.0f) - plotRight, 0.0f);
    const auto h = juce::jmax (juce::jmax (bounds.getHeight() - plotTop, 0.0f) - plotBottom, 0.0f);
    return { bounds.getX() + plotLeft, bounds.getY() + plotTop, w, h };
}

float HistoryGraph::correlationY (float correlation, juce::Rectangle<float> plot) noexcept
{
    return plot.getY() + (1.0f - juce::jlimit (-1.0f, 1.0f, correlation)) * 0.5f * plot.getHeight();
}

float HistoryGraph::historyX (int entry, juce::Rectangle<float> plot) noexcept
{
    return plot.getX() + (float) entry / (float) (ringSize - 1) * plot.getWidth();
}

int HistoryGraph::valueLineRow (float correlation, juce::Rectangle<float> plot) noexcept
{
    // Unclamped: the background's lines sit exactly at +1 and -1.
    return (int) std::nearbyint (plot.getY() + (1.0f - correlation) * 0.5f * plot.getHeight());
}

float HistoryGraph::timeLabelCentre (int secondsAgo, juce::Rectangle<float> plot) noexcept
{
    const auto x = plot.getRight() - (float) secondsAgo / secondsShown * plot.getWidth();
    return x < timeLabelLeftmost ? timeLabelLeftmost : juce::jmin (x, plot.getRight() - timeLabelRightInset);
}

juce::String HistoryGraph::valueLabel (float correlation)
{
    if (correlation == 0.0f)
        return "0";

    return formatSigned (correlation, std::abs (correlation) < 1.0f ? 1 : 0);
}

juce::String HistoryGraph::timeLabel (int secondsAgo)
{
    return secondsAgo > 0 ? minusSign + juce::String (secondsAgo) + " s" : juce::String ("now");
}

juce::Rectangle<float> HistoryGraph::zoneLabelBox (const juce::String& text, float correlation, juce::Rectangle<float> plot)
{
    const auto width = textWidth (semiBoldFont (labelFontHeight), text);
    return { plot.getX() + pillInset, correlationY (correlation, plot) - pillHeight / 2.0f, width + pillPadding, pillHeight };
}

//==============================================================================
void HistoryGraph::setHistory (const float* full, const float* low, int newHead)
{
    fullHistory = full;
    lowHistory = low;
    head = positiveModulo (newHead, ringSize);
    repaint (plotRepaintArea());
}

juce::Rectangle<int> HistoryGraph::plotRepaintArea() const
{
    return plotArea (getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (plotRepaintMargin)
        .getIntersection (getLocalBounds());
}

void HistoryGraph::renderBackground (float scale)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    backgroundScale = scale;
    deviceBackground = {};
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::nearbyint (w * scale)),
                              juce::jmax (1, (int) std::nearbyint (h * scale)), true);

    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));

    drawScreen (g, { 0.0f, 0.0f, w, h }, screenCorner);

    const auto plot = plotArea ({ 0.0f, 0.0f, w, h });
    const auto pw = plot.getWidth(), ph = plot.getHeight();

    g.setColour (atOpacity (ScreenColours::safe, safeZoneOpacity));
    g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getY(), pw, checkZoneTop * ph));
    g.setColour (atOpacity (ScreenColours::check, checkZoneOpacity));
    g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getY() + checkZoneTop * ph, pw, (notSafeZoneTop - checkZoneTop) * ph));
    g.setColour (atOpacity (ScreenColours::notSafe, notSafeZoneOpacity));
    g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getY() + notSafeZoneTop * ph, pw, (1.0f - notSafeZoneTop) * ph));

    g.setFont (semiBoldFont (labelFontHeight));
    const auto labelColour = atOpacity (ScreenColours::label, labelOpacity);

    for (auto c : { 1.0f, 0.5f, 0.0f, -0.5f, -1.0f })
    {
        const auto y = plot.getY() + (1.0f - c) * 0.5f * ph;
        g.setColour (atOpacity (ScreenColours::grid, c == 0.0f ? zeroLineOpacity : valueLineOpacity));

        if (pw > 0.0f)
            g.fillRect (juce::Rectangle<float> (plot.getX(), (float) valueLineRow (c, plot), pw, 1.0f));

        g.setColour (labelColour);
        g.drawText (valueLabel (c), juce::Rectangle<float> (valueLabelX, y - labelHeight / 2.0f, valueLabelWidth, labelHeight),
                    juce::Justification::centredRight, true);
    }

    for (auto n : { 8, 6, 4, 2, 0 })
    {
        const auto x = plot.getRight() - (float) n / secondsShown * pw;
        g.setColour (atOpacity (ScreenColours::grid, timeLineOpacity));

        if (ph > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) std::nearbyint (x), plot.getY(), 1.0f, ph));

        g.setColour (labelColour);
        g.drawText (timeLabel (n),
                    juce::Rectangle<float> (timeLabelCentre (n, plot) - timeLabelWidth / 2.0f, plot.getBottom() + timeLabelGap,
                                            timeLabelWidth, labelHeight),
                    juce::Justification::centred, true);
    }
}

void HistoryGraph::strokeTrace (const juce::Path& trace, float width, float physical)
{
    // What Graphics::strokePath does before filling, into a stroke path that keeps its storage
    // between repaints.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, trace, {}, physical);
}

void HistoryGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto scale = viewCacheScale (g);

    if (background.isNull() || scale != backgroundScale)
        renderBackground (scale);

    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto plotRegion = plotRepaintArea();
    juce::Point<int> deviceOrigin;

    if (fullHistory == nullptr || ! ownPlotPicture || plotRegion.isEmpty()
        || ! deviceOriginOnTopLevel (*this, physical, deviceOrigin))
    {
        drawViewBackground (g, background, bounds, deviceBackground, deviceBackgroundScale, *this);

        if (fullHistory != nullptr)
        {
            drawTraces (g, nullptr, {}, {});
            drawMarks (g);
        }

        return;
    }

    // On a whole display scale the device background is copied; the plot's part of it is copied
    // into the view's own picture instead, the traces drawn there, and the picture copied out.
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (plotRegion);
        drawViewBackground (g, background, bounds, deviceBackground, deviceBackgroundScale, *this);
    }

    const auto pictureArea = (plotRegion.toFloat() * physical).toNearestInt();

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plotRegion);

        if (deviceBackgroundScale == physical && ! plotPicture.isFor (deviceBackground))
            plotPicture.setBackground (deviceBackground, pictureArea);

        if (deviceBackgroundScale == physical && plotPicture.copyIn (pictureArea))
        {
            drawTraces (g, &plotPicture.getImage(), pictureArea, deviceOrigin);
            g.drawImage (plotPicture.getImage(), bounds, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            drawViewBackground (g, background, bounds, deviceBackground, deviceBackgroundScale, *this);
            drawTraces (g, nullptr, {}, {});
        }
    }

    drawMarks (g);
}

void HistoryGraph::drawTraces (juce::Graphics& g, juce::Image* picture, juce::Rectangle<int> pictureArea, juce::Point<int> deviceOrigin)
{
    const auto plot = plotArea (getLocalBounds().toFloat());
    auto valueAt = [this] (const float* ring, int i) { return ring[(i + head) % ringSize]; };
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    std::optional<PlotTarget> target;

    if (picture != nullptr)
        target.emplace (PlotTarget { *picture, pictureArea, deviceOrigin, physical });

    // A zero-height plot would make the gradient's two points meet; keep them a pixel apart.
    juce::ColourGradient status (ScreenColours::safe, 0.0f, plot.getY(),
                                 ScreenColours::notSafe, 0.0f, juce::jmax (plot.getBottom(), plot.getY() + 1.0f), false);
    status.addColour (0.349, ScreenColours::safe);
    status.addColour (0.35, ScreenColours::check);
    status.addColour (0.499, ScreenColours::check);
    status.addColour (0.5, ScreenColours::notSafe);

    if (lowHistory != nullptr)
    {
        auto& low = lowTrace;
        low.clear();
        auto penDown = false;

        for (int i = 0; i < ringSize; ++i)
        {
            const auto v = valueAt (lowHistory, i);

            if (std::isnan (v))
            {
                penDown = false;
                continue;
            }

            const juce::Point<float> p (historyX (i, plot), correlationY (v, plot));

            if (penDown)
                low.lineTo (p);
            else
                low.startNewSubPath (p);

            penDown = true;
        }

        const auto colour = atOpacity (ScreenColours::lowBand, lowBandOpacity);
        strokeTrace (low, lowBandWidth, physical);

        if (target.has_value())
        {
            fillSolid (*target, stroke, colour);
        }
        else
        {
            g.setColour (colour);
            g.fillPath (stroke);
        }
    }

    auto& line = fullTrace;
    auto& area = fullArea;
    line.clear();
    area.clear();
    const auto zeroY = plot.getY() + 0.5f * plot.getHeight();
    auto runOpen = false;
    auto runEndX = 0.0f;

    for (int i = 0; i <= ringSize; ++i)
    {
        const auto v = i < ringSize ? valueAt (fullHistory, i) : std::numeric_limits<float>::quiet_NaN();

        if (std::isnan (v))
        {
            if (runOpen)
            {
                area.lineTo (runEndX, zeroY);
                area.closeSubPath();
            }

            runOpen = false;
            continue;
        }

        const auto x = historyX (i, plot), y = correlationY (v, plot);

        if (runOpen)
        {
            line.lineTo (x, y);
            area.lineTo (x, y);
        }
        else
        {
            line.startNewSubPath (x, y);
            area.startNewSubPath (x, zeroY);
            area.lineTo (x, y);
            runOpen = true;
        }

        runEndX = x;
    }

    auto faint = status;
    faint.multiplyOpacity (areaOpacity);
    auto fillGradient = [&] (const juce::Path& path, const juce::ColourGradient& gradient)
    {
        if (! target.has_value() || ! fillVerticalGradient (*target, path, gradient, gradientColours))
        {
            g.setGradientFill (gradient);
            g.fillPath (path);
        }
    };

    fillGradient (area, faint);
    strokeTrace (line, fullLineWidth, physical);
    fillGradient (stroke, status);

}

void HistoryGraph::drawMarks (juce::Graphics& g)
{
    const auto plot = plotArea (getLocalBounds().toFloat());
    const auto newest = fullHistory[(ringSize - 1 + head) % ringSize];

    if (! std::isnan (newest))
    {
        const juce::Point<float> centre (plot.getRight(), correlationY (newest, plot));
        g.setColour (statusColour (correlationStatus (newest), true));
        g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (centre));
        g.setColour (atOpacity (juce::Colours::white, dotRingOpacity));
        g.drawEllipse (juce::Rectangle<float> (dotRingDiameter, dotRingDiameter).withCentre (centre), dotRingWidth);
    }

    for (const auto& label : zoneLabels)
    {
        g.setColour (atOpacity (ScreenColours::bottom, pillOpacity));
        g.fillPath (label.pill);
        g.setColour (statusColour (label.status, true));
        label.text.draw (g);
    }
}

void HistoryGraph::resized()
{
    const auto plot = plotArea (getLocalBounds().toFloat());
    const auto labelFont = semiBoldFont (labelFontHeight);
    const std::array<std::tuple<const char*, float, int>, 3> zones { { { "Holds in mono", 0.42f, Severity::safe },
                                                                      { "Very wide", 0.15f, Severity::check },
                                                                      { "Cancels in mono", -0.86f, Severity::notSafe } } };

    for (size_t i = 0; i < zones.size(); ++i)
    {
        const auto [text, correlation, status] = zones[i];
        const auto box = zoneLabelBox (text, correlation, plot);
        auto& label = zoneLabels[i];
        label.pill = roundedRectanglePath (box, pillCorner);
        label.status = status;

        // Laid out as Graphics::drawText would: one line, centred in the pill, never shortened.
        label.text.clear();
        label.text.addCurtailedLineOfText (labelFont, text, 0.0f, 0.0f, box.getWidth(), false);
        label.text.justifyGlyphs (0, label.text.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                  juce::Justification::centred);
    }

    background = {};
    deviceBackground = {};
    plotPicture.reset();
}

void HistoryGraph::lookAndFeelChanged()
{
    background = {};
    deviceBackground = {};
    plotPicture.reset();
    repaint();
}

void HistoryGraph::parentHierarchyChanged()
{
    followBackdrop (*this);
}
