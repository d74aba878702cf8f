#include "editor/views/Goniometer.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/views/ViewHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// JUCE's software renderer steps through the source image along each span it fills in 1/256ths
// of a pixel, from the transformed start of the span to its transformed end, with a Bresenham
// interpolator: it adds step, and one more whenever its running remainder passes the span's
// length. These are the positions it gives each pixel of a span.
void spanPositions (int n1, int n2, int numSteps, int offset, int* positions) noexcept
{
    auto step = (n2 - n1) / numSteps;
    auto remainder = (n2 - n1) % numSteps;

    if (remainder <= 0)
    {
        remainder += numSteps;
        --step;
    }

    auto modulo = remainder - numSteps;
    auto n = n1 + offset;

    for (int k = 0; k < numSteps; ++k)
    {
        positions[k] = n;
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }
    }
}

// One source column's four bytes in two rows, each weighted by its row's share (see TraceSampler).
using ColumnSum = std::array<std::uint16_t, 4>;

bool isClearSum (const ColumnSum& sum) noexcept
{
    std::uint64_t all;
    std::memcpy (&all, sum.data(), sizeof (all));
    return all == 0;
}

// The samples JUCE's high-quality transformed-image filler takes of an ARGB source (as
// Graphics::drawImage takes them of the stretched trace image), written into a picture whose
// pixel (0, 0) lies at device position `offset`, for JUCE to blend as an image that needs no
// resampling: the same samples at the same pixels, blended with the same coverage. A sample that
// can only meet transparent pixels of the source (most of the screen) is not taken; the picture
// holds 0 there already. Only pixels within `writable` (device pixels) are written, and each
// row's columns that may have been written are widened into `written` so that they can be
// cleared again.
class TraceSampler
{
public:
    TraceSampler (const juce::Image::BitmapData& destData, juce::Point<int> destOffset, juce::Rectangle<int> writableArea,
                  const juce::Image::BitmapData& sourceData, const juce::AffineTransform& imageToDevice,
                  const int* inkLeft, const int* inkRight, ColumnSum* columnSumStorage, std::vector<int>& positionStorage,
                  juce::Range<int>* writtenColumns) noexcept
        : dest (destData), offset (destOffset), writable (writableArea), source (sourceData),
          deviceToImage (imageToDevice.inverted()), rowInkLeft (inkLeft), rowInkRight (inkRight),
          columnSums (columnSumStorage), positionCache (positionStorage), written (writtenColumns),
          maxX (sourceData.width - 1), maxY (sourceData.height - 1)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = writable.getY() <= y && y < writable.getBottom() ? dest.getLinePointer (y - offset.y) : nullptr;
    }

    // Coverage is JUCE's to apply when it blends the picture; what matters here is where each
    // span starts and ends, which decides where its pixels sample.
    void handleEdgeTablePixel (int x, int) noexcept { fill (x, 1); }
    void handleEdgeTablePixelFull (int x) noexcept { fill (x, 1); }
    void handleEdgeTableLine (int x, int width, int) noexcept { fill (x, width); }
    void handleEdgeTableLineFull (int x, int width) noexcept { fill (x, width); }

private:
    static constexpr int subPixelBits = 8, subPixelMask = 0xff;
    static constexpr int highQualityOffset = -128;   // JUCE's half-pixel offset in 1/256ths
    static constexpr juce::uint32 fourPixelRounding = 256 * 128;

    void fill (int x, int width) noexcept
    {
        if (line == nullptr)
            return;

        // The span's start and end through the inverse transform, as JUCE finds them.
        auto x1 = (float) x + 0.5f, y1 = (float) currentY + 0.5f;
        auto x2 = x1 + (float) width, y2 = y1;
        deviceToImage.transformPoints (x1, y1, x2, y2);

        // A single pixel (the first of every run, and the clip's soft edges) sits at the start.
        const auto singleAcross = (int) (x1 * 256.0f) + highQualityOffset;
        const auto* across = width == 1 ? &singleAcross : positionsFor ((int) (x1 * 256.0f), (int) (x2 * 256.0f), width);

        // The trace image is stretched without rotation, so a span keeps one source row.
        jassert (y1 == y2);
        const auto hiResY = (int) (y1 * 256.0f) + highQualityOffset;

        // The source rows this row samples, and the columns with ink in any of them.
        const auto loResY = hiResY >> subPixelBits;
        const auto firstRow = juce::jlimit (0, maxY, loResY);
        const auto lastRow = juce::isPositiveAndBelow (loResY, maxY) ? loResY + 1 : firstRow;
        auto inkFrom = maxX + 1, inkTo = 0;

        for (auto r = firstRow; r <= lastRow; ++r)
        {
            if (rowInkRight[r] > rowInkLeft[r])
            {
                inkFrom = juce::jmin (inkFrom, rowInkLeft[r]);
                inkTo = juce::jmax (inkTo, rowInkRight[r]);
            }
        }

        if (inkTo <= inkFrom)
            return;

        // The pixels whose samples can meet ink, within the writable ones. A sample at column c
        // reads columns c and c + 1 (clamped to the image): it meets ink when c + 1 >= inkFrom and
        // c < inkTo. Positions before the image's first column read column 0, those after its last
        // read the last one. Positions ascend along the span (the stretch has no mirroring).
        const auto lowest = inkFrom == 0 ? std::numeric_limits<int>::min() : (inkFrom - 1) << subPixelBits;
        const auto highest = inkTo > maxX ? std::numeric_limits<int>::max() : inkTo << subPixelBits;
        const auto* spanEnd = across + width;
        auto first = (int) (std::lower_bound (across, spanEnd, lowest) - across);
        auto end = highest == std::numeric_limits<int>::max() ? width : (int) (std::lower_bound (across, spanEnd, highest) - across);
        first = juce::jmax (first, writable.getX() - x);
        end = juce::jmin (end, writable.getRight() - x);

        if (first >= end)
            return;

        // Whatever the samples, these are the columns to clear before the next paint.
        markWritten (x + first, x + end);

        // Inside the image the four-pixel average is taken in two steps, which give the same
        // integers: down each source column once for the whole row (the row's weight is the same
        // for every pixel), then across for each pixel.
        auto inFirst = first, inEnd = first;

        if (juce::isPositiveAndBelow (loResY, maxY))
        {
            inFirst = (int) (std::lower_bound (across + first, across + end, 0) - across);
            inEnd = (int) (std::lower_bound (across + inFirst, across + end, maxX << subPixelBits) - across);
        }

        for (auto k = first; k < inFirst; ++k)
            sampleAtEdge (across[k], hiResY, *destPixel (x + k));

        if (inFirst < inEnd)
        {
            const auto firstColumn = across[inFirst] >> subPixelBits;
            const auto lastColumn = (across[inEnd - 1] >> subPixelBits) + 1;
            sumColumns (loResY, (juce::uint32) (hiResY & subPixelMask), firstColumn, lastColumn);
            auto* pixel = destPixel (x + inFirst);

            for (auto k = inFirst; k < inEnd; ++k, ++pixel)
            {
                const auto column = across[k] >> subPixelBits;
                const auto& left = columnSums[column - firstColumn];
                const auto& right = columnSums[column - firstColumn + 1];

                if (isClearSum (left) && isClearSum (right))
                    continue;

                const auto subX = (juce::uint32) (across[k] & subPixelMask);
                juce::uint32 c[4];

                for (size_t b = 0; b < 4; ++b)
                    c[b] = (fourPixelRounding + (256 - subX) * left[b] + subX * right[b]) >> 16;

                pixel->setARGB ((juce::uint8) c[juce::PixelARGB::indexA], (juce::uint8) c[juce::PixelARGB::indexR],
                                (juce::uint8) c[juce::PixelARGB::indexG], (juce::uint8) c[juce::PixelARGB::indexB]);
            }
        }

        for (auto k = juce::jmax (inFirst, inEnd); k < end; ++k)
            sampleAtEdge (across[k], hiResY, *destPixel (x + k));
    }

    // The positions of a span's pixels across the source. Most rows of the trace share one run,
    // whose positions are kept from the row before.
    const int* positionsFor (int n1, int n2, int width)
    {
        if (n1 != cachedStart || n2 != cachedEnd || width != cachedWidth)
        {
            if (positionCache.size() < (size_t) width)
                positionCache.resize ((size_t) width);

            spanPositions (n1, n2, width, highQualityOffset, positionCache.data());
            cachedStart = n1;
            cachedEnd = n2;
            cachedWidth = width;
        }

        return positionCache.data();
    }

    // Widens the row's columns to clear by device columns from to end (exclusive).
    void markWritten (int from, int end) noexcept
    {
        const juce::Range<int> columns (from - offset.x, end - offset.x);
        auto& row = written[currentY - offset.y];
        row = row.isEmpty() ? columns : row.getUnionWith (columns);
    }

    // Each byte of source columns firstColumn to lastColumn (inclusive) of rows row and row + 1,
    // weighted by 256 - subY and subY: at most 255 x 256, so it fits 16 bits.
    void sumColumns (int row, juce::uint32 subY, int firstColumn, int lastColumn) noexcept
    {
        const auto* top = sourcePixel (firstColumn, row);
        const auto* bottom = top + source.lineStride;
        const auto topWeight = 256 - subY;

        for (int i = 0; i <= lastColumn - firstColumn; ++i, top += source.pixelStride, bottom += source.pixelStride)
            for (size_t b = 0; b < 4; ++b)
                columnSums[i][b] = (std::uint16_t) (topWeight * top[b] + subY * bottom[b]);
    }

    juce::PixelARGB* destPixel (int x) const noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (line + (x - offset.x) * (int) sizeof (juce::PixelARGB));
    }

    const juce::uint8* sourcePixel (int column, int row) const noexcept { return source.getPixelPointer (column, row); }

    static bool isClear (const juce::uint8* pixel) noexcept
    {
        return reinterpret_cast<const juce::PixelARGB*> (pixel)->getNativeARGB() == 0;
    }

    // JUCE's sample at a position in 1/256ths of a source pixel that lies outside the image's
    // inside (those are taken from the column sums): the weighted average of the two pixels along
    // an edge, the nearest pixel beyond a corner. The sample is left alone when every pixel it
    // reads is transparent.
    void sampleAtEdge (int hiResX, int hiResY, juce::PixelARGB& sample) const noexcept
    {
        const auto loResX = hiResX >> subPixelBits, loResY = hiResY >> subPixelBits;
        const auto subX = (juce::uint32) (hiResX & subPixelMask), subY = (juce::uint32) (hiResY & subPixelMask);

        if (juce::isPositiveAndBelow (loResX, maxX))
        {
            jassert (! juce::isPositiveAndBelow (loResY, maxY));
            averageOfTwo (sourcePixel (loResX, loResY < 0 ? 0 : maxY), source.pixelStride, subX, sample);
        }
        else if (juce::isPositiveAndBelow (loResY, maxY))
        {
            averageOfTwo (sourcePixel (loResX < 0 ? 0 : maxX, loResY), source.lineStride, subY, sample);
        }
        else
        {
            const auto* nearest = sourcePixel (juce::jlimit (0, maxX, loResX), juce::jlimit (0, maxY, loResY));

            if (! isClear (nearest))
                sample.set (*reinterpret_cast<const juce::PixelARGB*> (nearest));
        }
    }

    static void averageOfTwo (const juce::uint8* first, int stride, juce::uint32 sub, juce::PixelARGB& sample) noexcept
    {
        const auto* second = first + stride;

        if (isClear (first) && isClear (second))
            return;

        juce::uint32 c[4] = { 128, 128, 128, 128 };

        for (int b = 0; b < 4; ++b)
            c[b] += (256 - sub) * first[b] + sub * second[b];

        sample.setARGB ((juce::uint8) (c[juce::PixelARGB::indexA] >> 8), (juce::uint8) (c[juce::PixelARGB::indexR] >> 8),
                        (juce::uint8) (c[juce::PixelARGB::indexG] >> 8), (juce::uint8) (c[juce::PixelARGB::indexB] >> 8));
    }

    const juce::Image::BitmapData& dest;
    const juce::Point<int> offset;
    const juce::Rectangle<int> writable;
    const juce::Image::BitmapData& source;
    const juce::AffineTransform deviceToImage;
    const int* rowInkLeft;
    const int* rowInkRight;
    ColumnSum* columnSums;
    std::vector<int>& positionCache;
    juce::Range<int>* written;
    int cachedStart = 0, cachedEnd = 0, cachedWidth = 0;
    const int maxX, maxY;
    int currentY = 0;
    juce::uint8* line = nullptr;
};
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
    rowInkLeft.assign ((size_t) gridHeight, gridWidth);
    rowInkRight.assign ((size_t) gridHeight, 0);
    traceColumnSums.resize ((size_t) gridWidth + 1);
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

            CellBounds rowInk { gridWidth, gridHeight };
            includeNonZero (rowInk, indices, count, liveLeft, j);
            rowInkLeft[(size_t) j] = rowInk.right >= 0 ? rowInk.left : gridWidth;
            rowInkRight[(size_t) j] = rowInk.right >= 0 ? rowInk.right + 1 : 0;

            if (rowInk.right >= 0)
            {
                ink.left = juce::jmin (ink.left, rowInk.left);
                ink.right = juce::jmax (ink.right, rowInk.right);
                ink.top = juce::jmin (ink.top, j);
                ink.bottom = j;
            }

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
        std::fill (rowInkLeft.begin(), rowInkLeft.end(), gridWidth);
        std::fill (rowInkRight.begin(), rowInkRight.end(), 0);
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

    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto r = resolutionFor (physical);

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
        g.reduceClipRegion (traceClipArea());

        if (! drawTraceSamples (g, physical))
            g.drawImage (traceImage, bounds, juce::RectanglePlacement::stretchToFit);
    }

    g.setFont (captionFont);
    g.setColour (atOpacity (ScreenColours::label, captionOpacity));
    const auto captions = bounds.reduced (captionInsetX, captionInsetY).removeFromBottom (captionHeight);
    g.drawText ("Up: mono", captions, juce::Justification::centredLeft, true);
    g.drawText ("Sideways: cancels", captions, juce::Justification::centredRight, true);
}

juce::Rectangle<int> Goniometer::traceClipArea() const
{
    const auto cellWidth = (float) getWidth() / (float) gridWidth, cellHeight = (float) getHeight() / (float) gridHeight;
    const auto ink = traceInk.expanded (inkMarginCells).toFloat();
    return juce::Rectangle<float>::leftTopRightBottom (ink.getX() * cellWidth, ink.getY() * cellHeight,
                                                       ink.getRight() * cellWidth, ink.getBottom() * cellHeight)
        .getSmallestIntegerContainer();
}

bool Goniometer::drawTraceSamples (juce::Graphics& g, float physical)
{
    juce::Point<int> origin;

    if (! ownTracePicture || ! deviceOriginOnTopLevel (*this, physical, origin))
        return false;

    const auto wholeScale = (int) physical;
    const auto toDevice = [&] (juce::Rectangle<int> area)
    {
        return juce::Rectangle<int> (area.getX() * wholeScale, area.getY() * wholeScale,
                                     area.getWidth() * wholeScale, area.getHeight() * wholeScale);
    };

    const auto pictureSize = toDevice (getLocalBounds());

    if (traceSamples.getBounds() != pictureSize)
    {
        traceSamples = juce::Image (juce::Image::ARGB, pictureSize.getWidth(), pictureSize.getHeight(), true,
                                    juce::SoftwareImageType());
        traceSamplesWritten.assign ((size_t) pictureSize.getHeight(), {});
    }

    const juce::Image::BitmapData samples (traceSamples, juce::Image::BitmapData::readWrite);

    // Only what the last paint wrote is not transparent.
    for (int y = 0; y < samples.height; ++y)
    {
        auto& written = traceSamplesWritten[(size_t) y];

        if (! written.isEmpty())
            std::memset (samples.getPixelPointer (written.getStart(), y), 0,
                         (size_t) (written.getLength() * samples.pixelStride));

        written = {};
    }

    const auto deviceTransform = viewToDevice (origin, physical);
    const auto bounds = getLocalBounds().toFloat();
    const auto imageToDevice = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                   .getTransformToFit (traceImage.getBounds().toFloat(), bounds)
                                   .followedBy (deviceTransform);
    juce::Path imageOutline;
    imageOutline.addRectangle (traceImage.getBounds());

    // The clip JUCE builds to draw the trace with the whole view repainted (screen, visible cells,
    // the image's own bounds), made within the visible cells' area, where it has the same spans:
    // where a span starts decides where its pixels sample, and taking the whole clip makes the
    // samples the same whatever part is being repainted.
    const auto inkOnDevice = toDevice (traceClipArea()) + origin;
    juce::EdgeTable table ((juce::RectangleList<int> (inkOnDevice.getIntersection (pictureSize + origin))));
    table.clipToEdgeTable (juce::EdgeTable (table.getMaximumBounds(), traceClip, deviceTransform));
    table.clipToEdgeTable (juce::EdgeTable (table.getMaximumBounds(), imageOutline, imageToDevice));

    const auto painted = g.getClipBounds().getIntersection (getLocalBounds());
    const juce::Image::BitmapData source (traceImage, juce::Image::BitmapData::readOnly);
    TraceSampler sampler (samples, origin, toDevice (painted) + origin, source, imageToDevice, rowInkLeft.data(),
                          rowInkRight.data(), traceColumnSums.data(), tracePositions, traceSamplesWritten.data());
    table.iterate (sampler);

    g.drawImage (traceSamples, bounds, juce::RectanglePlacement::stretchToFit);
    return true;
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
    traceSamples = {};
}

void Goniometer::lookAndFeelChanged()
{
    background = {};
    deviceBackground = {};
    traceSamples = {};
    repaint();
}

void Goniometer::parentHierarchyChanged()
{
    followBackdrop (*this);
}
