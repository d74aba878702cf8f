#include "editor/views/HistoryGraph.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/views/TextWidth.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

#include <cmath>
#include <limits>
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
    repaint (plotArea (getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (plotRepaintMargin)
                 .getIntersection (getLocalBounds()));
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

void HistoryGraph::strokeTrace (juce::Graphics& g, const juce::Path& trace, float width)
{
    // What Graphics::strokePath does, into a stroke path that keeps its storage between repaints.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, trace, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.fillPath (stroke);
}

void HistoryGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto scale = viewCacheScale (g);

    if (background.isNull() || scale != backgroundScale)
        renderBackground (scale);

    drawViewBackground (g, background, bounds, deviceBackground, deviceBackgroundScale, *this);

    if (fullHistory == nullptr)
        return;

    const auto plot = plotArea (bounds);
    auto valueAt = [this] (const float* ring, int i) { return ring[(i + head) % ringSize]; };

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

        g.setColour (atOpacity (ScreenColours::lowBand, lowBandOpacity));
        strokeTrace (g, low, lowBandWidth);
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
    g.setGradientFill (faint);
    g.fillPath (area);
    g.setGradientFill (status);
    strokeTrace (g, line, fullLineWidth);

    const auto newest = valueAt (fullHistory, ringSize - 1);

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
}

void HistoryGraph::lookAndFeelChanged()
{
    background = {};
    deviceBackground = {};
    repaint();
}

void HistoryGraph::parentHierarchyChanged()
{
    followBackdrop (*this);
}
