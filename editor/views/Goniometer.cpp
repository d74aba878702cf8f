#include "editor/views/Goniometer.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/views/ViewHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Colour ramp: opacity 1 - exp (-rampSteepness * i / 255); from whitenFrom on the cyan whitens.
constexpr float rampSteepness = 2.8f * 4.0f;
constexpr float whitenFrom = 0.6f, whitenSpan = 0.4f;

// Resolution: cells per pixel, in quarter steps.
constexpr float minResolution = 1.5f, maxResolution = 3.0f;
constexpr float resolutionPerScale = 0.75f, resolutionSteps = 4.0f;
constexpr int minGridCells = 8;

// Auto gain: the level (rms distance from the origin) it aims at, its limits and how fast it
// falls (louder signal) and rises (quieter signal) per tick.
constexpr float targetLevel = 0.33f, minGain = 0.5f, maxGain = 30.0f;
constexpr float gainFall = 0.35f, gainRise = 0.04f, silentLevel = 0.00001f;

// Splats: the outer grid circle's share of the smaller side, and the per-point weight.
constexpr float outerCircle = 0.46f;
constexpr float diagonal = 0.70710677f;
constexpr float pointWeightBudget = 520.0f, minPointWeight = 0.15f, maxPointWeight = 2.0f;

// Fading.
constexpr float decayPerTick = 0.84f, intensityToIndex = 63.75f, deadTrace = 0.001f;

// A cell that has decayed below this is set to 0 and leaves the live spans, about 1.6 s after it
// stopped showing rather than the 8 s that float underflow takes (a wandering trace would
// otherwise keep the whole screen live). 2^-30 is half the float spacing at the faintest
// intensity that shows (1/63.75 lies in [2^-6, 2^-5), where floats are 2^-29 apart): what is
// dropped, and it only shrinks from there by the decay, is below the rounding that every
// addition of new points makes anyway, so it cannot lift any later value across a ramp step
// beyond what rounding could; now it shows as index 0 either way.
constexpr std::int32_t forgetBelowBits = (127 - 30) << 23;   // 2^-30 as float bits
constexpr std::int32_t topIndexBits = 0x437f0000;              // 255.0f as float bits

std::int32_t floatBits (float value) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float bitsFloat (std::int32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// How far around its visible cells the trace is drawn: the bilinear footprint of a screen pixel
// reaches one cell beyond its mapped position; one more for rounding.
constexpr int inkMarginCells = 2;

// Drawing.
constexpr float screenCorner = 14.0f, traceClipInset = 1.0f, traceClipCorner = 13.0f;
constexpr float captionInsetX = 12.0f, captionInsetY = 8.0f, captionHeight = 16.0f;
constexpr float captionFontHeight = 12.0f, captionOpacity = 0.62f;
constexpr float innerCircleWidth = 0.8f, outerCircleWidth = 1.2f, diagonalWidth = 0.8f, axisWidth = 1.0f;
constexpr float circleOpacity = 0.1f, axisOpacity = 0.2f;
constexpr float labelFontHeight = 13.0f, labelOpacity = 0.75f;

int roundHalfEven (float value) noexcept
{
    return (int) std::nearbyint (value);
}

void strokeCircle (juce::Graphics& g, float cx, float cy, float radius, float width)
{
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, width);
}

// Grid cells covered so far, widened row by row: right and bottom inclusive, right < 0 while
// nothing is covered.
struct CellBounds
{
    int left, top, right = -1, bottom = -1;
};

// Widens the bounds to the non-zero values of row y, whose first value is at column firstColumn.
template <typename Value>
void includeNonZero (CellBounds& bounds, const Value* values, int count, int firstColumn, int y)
{
    auto first = 0;

    while (first < count && values[first] == Value {})
        ++first;

    if (first == count)
        return;

    auto last = count - 1;

    while (values[last] == Value {})
        --last;

    bounds.left = juce::jmin (bounds.left, firstColumn + first);
    bounds.right = juce::jmax (bounds.right, firstColumn + last);
    bounds.top = juce::jmin (bounds.top, y);
    bounds.bottom = y;
}
} // namespace

Goniometer::Goniometer()
    : labelFont (boldFont (labelFontHeight)),
      captionFont (mediumFont (captionFontHeight))
{
    const juce::Colour white (0xffffffffu);

    for (int i = 0; i < 256; ++i)
    {
        const auto a = 1.0f - std::exp (-rampSteepness * (float) i / 255.0f);
        const auto t = juce::jlimit (0.0f, 1.0f, (a - whitenFrom) / whitenSpan);
        const auto c = ScreenColours::trace.interpolatedWith (white, t);
        colourRamp[(size_t) i] = juce::PixelARGB ((juce::uint8) roundHalfEven (a * 255.0f),
                                                  (juce::uint8) roundHalfEven ((float) c.getRed() * a),
                                                  (juce::uint8) roundHalfEven ((float) c.getGreen() * a),
                                                  (juce::uint8) roundHalfEven ((float) c.getBlue() * a));
    }

    setInterceptsMouseClicks (false, false);
}

Goniometer::~Goniometer() = default;

//==============================================================================
float Goniometer::resolutionFor (float physicalScale) noexcept
{
    if (std::isnan (physicalScale))
        return minResolution;

    const auto stepped = std::round (juce::jlimit (0.0f, 100.0f, physicalScale) * resolutionPerScale * resolutionSteps)
                         / resolutionSteps;
    return juce::jlimit (minResolution, maxResolution, stepped);
}

void Goniometer::setResolution (float cellsPerPixel)
{
    resolution = cellsPerPixel;
    splatWeight = (cellsPerPixel / minResolution) * (cellsPerPixel / minResolution);
    gridWidth = juce::jmax (minGridCells, roundHalfEven ((float) getWidth() * cellsPerPixel));
    gridHeight = juce::jmax (minGridCells, roundHalfEven ((float) getHeight() * cellsPerPixel));
    intensity.assign ((size_t) gridWidth * (size_t) gridHeight, 0.0f);
    rowIndices.assign ((size_t) gridWidth, 0);
    rowLiveLeft.assign ((size_t) gridHeight, gridWidth);
    rowLiveRight.assign ((size_t) gridHeight, 0);
    traceImage = juce::Image (juce::Image::ARGB, gridWidth, gridHeight, true);
    traceInk = {};
    hasTrace = false;
    liveTop = liveBottom = 0;
}

float Goniometer::cellAt (int i, int j) const noexcept
{
    if (i < 0 || j < 0 || i >= gridWidth || j >= gridHeight || intensity.empty())
        return 0.0f;

    return intensity[(size_t) j * (size_t) gridWidth + (size_t) i];
}

//==============================================================================
void Goniometer::addPoints (const ScopePoint* points, int count)
{
    if (count < 1 || points == nullptr || intensity.empty())
        return;

    double sum = 0.0;

    for (int n = 0; n < count; ++n)
        sum += (double) points[n].left * points[n].left + (double) points[n].right * points[n].right;

    const auto rms = (float) std::sqrt (sum / count);

    if (rms > silentLevel)
    {
        const auto target = juce::jlimit (minGain, maxGain, targetLevel / rms);
        autoGain += (target - autoGain) * (autoGain > target ? gainFall : gainRise);
    }

    const auto k = (float) juce::jmin (gridWidth, gridHeight) * outerCircle * autoGain * diagonal;
    // The centre of the grid itself: on an odd grid it falls in the middle of a cell.
    const auto cx = (float) gridWidth / 2.0f, cy = (float) gridHeight / 2.0f;
    const auto w = juce::jlimit (minPointWeight, maxPointWeight, pointWeightBudget / (float) count) * splatWeight;
    const auto lastColumn = (float) (gridWidth - 1), lastRow = (float) (gridHeight - 1);
    auto* cells = intensity.data();
    auto* __restrict rowLefts = rowLiveLeft.data();
    auto* __restrict rowRights = rowLiveRight.data();
    auto splatTop = gridHeight, splatBottom = -1;

    for (int n = 0; n < count; ++n)
    {
        const auto left = points[n].left, right = points[n].right;
        const auto x = (right - left) * k + cx;
        const auto y = cy - (left + right) * k;

        // Range test on the float coordinates (NaN fails it too), so the conversion below only
        // ever sees small non-negative values; the last column and row stay free for the splat.
        if (! (x >= 0.0f && x < lastColumn && y >= 0.0f && y < lastRow))
            continue;

        const auto i = (int) x, j = (int) y;
        splatTop = juce::jmin (splatTop, j);
        splatBottom = juce::jmax (splatBottom, j);

        // Each splat reaches one cell right of and below its own.
        rowLefts[j] = juce::jmin (rowLefts[j], i);
        rowRights[j] = juce::jmax (rowRights[j], i + 2);
        rowLefts[j + 1] = juce::jmin (rowLefts[j + 1], i);
        rowRights[j + 1] = juce::jmax (rowRights[j + 1], i + 2);
        const auto fx = x - (float) i, fy = y - (float) j;
        auto* cell = cells + (size_t) j * (size_t) gridWidth + (size_t) i;
        cell[0] += (1.0f - fx) * (1.0f - fy) * w;
        cell[1] += fx * (1.0f - fy) * w;
        cell[gridWidth] += (1.0f - fx) * fy * w;
        cell[gridWidth + 1] += fx * fy * w;
    }

    if (splatBottom >= 0)
    {
        if (liveBottom <= liveTop)
        {
            liveTop = splatTop;
            liveBottom = splatBottom + 2;
        }
        else
        {
            liveTop = juce::jmin (liveTop, splatTop);
            liveBottom = juce::jmax (liveBottom, splatBottom + 2);
        }
    }

    hasTrace = true;
}

void Goniometer::fade()
{
    if (! hasTrace || intensity.empty())
        return;

    // Cells below 2^-30 drop to 0 long before they could reach denormal floats, which the
    // processor handles a hundred times slower; flushing them as well keeps it that way for
    // anything computed on the way.
    const juce::ScopedNoDenormals noDenormals;
    auto largest = 0.0f;
    CellBounds ink { gridWidth, gridHeight }, next { gridWidth, gridHeight };

    {
        const juce::Image::BitmapData pixels (traceImage, juce::Image::BitmapData::writeOnly);
        const auto* ramp = colourRamp.data();

        auto* __restrict indices = rowIndices.data();

        // Only the live cells: the others are 0, stay 0 and are already drawn transparent. Each
        // row in passes that the compiler can vectorise: decay and index, then colours, then the
        // ends of what still glows and what is still non-zero.
        for (int j = liveTop; j < liveBottom; ++j)
        {
            const auto liveLeft = rowLiveLeft[(size_t) j];
            const auto count = rowLiveRight[(size_t) j] - liveLeft;

            if (count <= 0)
                continue;

            auto* __restrict cells = intensity.data() + (size_t) j * (size_t) gridWidth + (size_t) liveLeft;
            std::int32_t rowLargestBits = 0;

            // Intensities are never negative, and the bits of non-negative floats order as the
            // values do: the comparisons below are made on the bits, as integers, because the
            // compiler will not turn float comparisons into branch-free vector code.
            for (int k = 0; k < count; ++k)
            {
                auto bits = floatBits (cells[k] * decayPerTick);
                bits &= -(std::int32_t) (bits >= forgetBelowBits);   // a mask: the select form stays scalar
                const auto v = bitsFloat (bits);
                cells[k] = v;
                rowLargestBits = std::max (rowLargestBits, bits);

                // Clamped before the conversion: intensities of 4 and above share the top of the
                // ramp, and nothing out of range (or NaN, whose bits lie above) can index past it.
                indices[k] = (int) bitsFloat (std::min (floatBits (v * intensityToIndex), topIndexBits));
            }

            largest = juce::jmax (largest, bitsFloat (rowLargestBits));
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (liveLeft, j));

            for (int k = 0; k < count; ++k)
                pixel[k] = ramp[indices[k]];

            includeNonZero (ink, indices, count, liveLeft, j);

            CellBounds rowNext { gridWidth, gridHeight };
            includeNonZero (rowNext, cells, count, liveLeft, j);
            rowLiveLeft[(size_t) j] = rowNext.right >= 0 ? rowNext.left : gridWidth;
            rowLiveRight[(size_t) j] = rowNext.right >= 0 ? rowNext.right + 1 : 0;

            if (rowNext.right >= 0)
            {
                next.top = juce::jmin (next.top, j);
                next.bottom = j;
            }
        }
    }

    if (next.bottom >= 0)
    {
        liveTop = next.top;
        liveBottom = next.bottom + 1;
    }
    else
    {
        liveTop = liveBottom = 0;
    }

    const auto previousInk = traceInk;
    traceInk = ink.right >= 0 ? juce::Rectangle<int>::leftTopRightBottom (ink.left, ink.top, ink.right + 1, ink.bottom + 1)
                             : juce::Rectangle<int>();

    if (largest < deadTrace)
    {
        std::fill (intensity.begin(), intensity.end(), 0.0f);
        std::fill (rowLiveLeft.begin(), rowLiveLeft.end(), gridWidth);
        std::fill (rowLiveRight.begin(), rowLiveRight.end(), 0);
        hasTrace = false;
        liveTop = liveBottom = 0;
    }

    // Outside the old and the new ink the view's pixels stay as they are: the frame, grid and
    // captions are the same and the trace is transparent there.
    repaint (inkArea (previousInk).getUnion (inkArea (traceInk)));
}

juce::Rectangle<int> Goniometer::inkArea (juce::Rectangle<int> cells) const
{
    if (cells.isEmpty() || gridWidth <= 0 || gridHeight <= 0)
        return {};

    // The same rectangle paint clips the trace to, with a pixel to spare for rounding at
    // fractional display scales.
    const auto cellWidth = (float) getWidth() / (float) gridWidth, cellHeight = (float) getHeight() / (float) gridHeight;
    const auto ink = cells.expanded (inkMarginCells).toFloat();
    return juce::Rectangle<float>::leftTopRightBottom (ink.getX() * cellWidth, ink.getY() * cellHeight,
                                                       ink.getRight() * cellWidth, ink.getBottom() * cellHeight)
               .getSmallestIntegerContainer()
               .expanded (1)
               .getIntersection (getLocalBounds());
}

//==============================================================================
void Goniometer::renderBackground (float scale)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    backgroundScale = scale;
    deviceBackground = {};
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, roundHalfEven (w * scale)),
                              juce::jmax (1, roundHalfEven (h * scale)), true);

    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));

    drawScreen (g, { 0.0f, 0.0f, w, h }, screenCorner);

    const auto cx = w / 2.0f, cy = h / 2.0f;
    const auto r = outerCircle * juce::jmin (w, h);
    const auto d = r * diagonal;

    g.setColour (atOpacity (ScreenColours::grid, circleOpacity));
    strokeCircle (g, cx, cy, 0.5f * r, innerCircleWidth);
    strokeCircle (g, cx, cy, r, outerCircleWidth);
    g.drawLine (cx - d, cy - d, cx + d, cy + d, diagonalWidth);
    g.drawLine (cx + d, cy - d, cx - d, cy + d, diagonalWidth);

    g.setColour (atOpacity (ScreenColours::grid, axisOpacity));
    g.drawLine (cx, cy - r, cx, cy + r, axisWidth);
    g.drawLine (cx - r, cy, cx + r, cy, axisWidth);

    g.setFont (labelFont);
    g.setColour (atOpacity (ScreenColours::label, labelOpacity));
    g.drawText ("M", juce::Rectangle<float> (cx - 12.0f, cy - r + 1.0f, 24.0f, 16.0f), juce::Justification::centred, true);
    g.drawText ("L", juce::Rectangle<float> (cx - d - 18.0f, cy - d - 16.0f, 20.0f, 16.0f), juce::Justification::centred, true);
    g.drawText ("R", juce::Rectangle<float> (cx + d - 2.0f, cy - d - 16.0f, 20.0f, 16.0f), juce::Justification::centred, true);
}

void Goniometer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto bounds = juce::Rectangle<float> (w, h);

    const auto scale = viewCacheScale (g);

    if (background.isNull() || scale != backgroundScale)
        renderBackground (scale);

    const auto r = resolutionFor (g.getInternalContext().getPhysicalPixelScaleFactor());

    if (r != resolution)
    {
        // A new grid drops the trace, which may lie outside the area being painted now.
        setResolution (r);
        repaint();
    }

    drawViewBackground (g, background, bounds, deviceBackground, deviceBackgroundScale, *this);

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (traceClip);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (! traceInk.isEmpty())
    {
        // Only the part of the view whose samples can reach a visible cell: elsewhere the
        // stretched trace is transparent and drawing it would change no pixel.
        const juce::Graphics::ScopedSaveState traceState (g);
        const auto cellWidth = w / (float) gridWidth, cellHeight = h / (float) gridHeight;
        const auto ink = traceInk.expanded (inkMarginCells).toFloat();
        g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (ink.getX() * cellWidth, ink.getY() * cellHeight,
                                                                        ink.getRight() * cellWidth, ink.getBottom() * cellHeight)
                                .getSmallestIntegerContainer());
        g.drawImage (traceImage, bounds, juce::RectanglePlacement::stretchToFit);
    }

    g.setFont (captionFont);
    g.setColour (atOpacity (ScreenColours::label, captionOpacity));
    const auto captions = bounds.reduced (captionInsetX, captionInsetY).removeFromBottom (captionHeight);
    g.drawText ("Up: mono", captions, juce::Justification::centredLeft, true);
    g.drawText ("Sideways: cancels", captions, juce::Justification::centredRight, true);
}

void Goniometer::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    traceClip = roundedRectanglePath ({ traceClipInset, traceClipInset, juce::jmax (w - 2.0f * traceClipInset, 0.0f),
                                        juce::jmax (h - 2.0f * traceClipInset, 0.0f) },
                                      traceClipCorner);
    setResolution (resolution);
    background = {};
    deviceBackground = {};
}

void Goniometer::lookAndFeelChanged()
{
    background = {};
    deviceBackground = {};
    repaint();
}

void Goniometer::parentHierarchyChanged()
{
    followBackdrop (*this);
}
