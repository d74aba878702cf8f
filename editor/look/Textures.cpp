#include "editor/look/Textures.h"

#include "editor/look/Theme.h"
#include "editor/look/TextureRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <system_error>

namespace
{
constexpr int minBucket = 1;
constexpr int maxBucket = 4;
constexpr float bucketTolerance = 0.05f;

constexpr float twoPi = 6.2831855f;

constexpr float grainTileUnits = 96.0f;
constexpr int grainMinimumSize = 256;
constexpr int grainSizePerBucket = 96;
constexpr std::uint64_t grainSeed = 39447;
constexpr int grainSparkleCount = 29;
constexpr juce::uint8 sparkleHaloAlpha = 140;
constexpr float sparkleHaloOpacity = 0.55f;
constexpr float sparkleHaloDiameter = 3.0f;
constexpr float sparkleCoreDiameter = 1.2f;
constexpr float grainSlopeGain = 2.5f;
constexpr float grainLightX = 0.55f, grainLightY = 0.65f, grainLightZ = 0.52f;
constexpr float grainHighlightGain = 2.2f;
constexpr float grainLightShadowGain = 0.7f;
constexpr float grainDarkShadowGain = 1.6f;
constexpr juce::uint32 grainLightShadowColour = 0xff3d6a9e;

constexpr float brushedTileWidth = 160.0f;
constexpr float brushedTileHeight = 40.0f;
constexpr std::uint64_t brushedSeed = 27421;

constexpr float noiseTileUnits = 420.0f;
constexpr int noiseBucketOneSize = 512;
constexpr int noiseSizePerBucket = 420;
constexpr float noiseStartDistance = 9.0f;
constexpr float noiseGamma = 1.2f;
constexpr float noiseSmallestPeak = 0.000001f;
constexpr std::array<NoiseLayer, 2> noiseLayers { { { 11, 1.0f, 0.055f, 22291 },
                                                    { 29, 0.5f, 0.04f, 11165 } } };

constexpr int knobFaceMinimumSize = 8;
constexpr int knobFaceMaximumSize = 1024;
constexpr float knobLightAngle = -2.3561945f;  // -3 pi / 4: light from the upper left
constexpr float knobRingsPerPixel = 1.3f;
constexpr float knobRimStart = 0.86f;
constexpr float knobRimWidth = 0.14f;
constexpr float knobMaximumTint = 0.9f;

// The caches are function-local statics destroyed at unload. JUCE's leak counters for images
// are function-local statics too; making an image before a cache exists makes those counters
// outlive the cache, so unloading reports no false leaks.
void constructImageLeakCountersFirst()
{
    static const juce::Image firstImage (juce::Image::ARGB, 1, 1, true);
    juce::ignoreUnused (firstImage);
}

using ImageCache = std::map<int, juce::Image>;

struct CacheSet
{
    ImageCache grainDark, grainLight, brushed, noise;
    std::map<juce::int64, juce::Image> knobFaces;
};

CacheSet& caches()
{
    constructImageLeakCountersFirst();
    static CacheSet set;
    return set;
}

int clampBucket (int bucket) noexcept
{
    return juce::jlimit (minBucket, maxBucket, bucket);
}

template <typename Key, typename Render>
const juce::Image& lookUp (std::map<Key, juce::Image>& cache, Key key, Render&& render)
{
    auto& entry = cache[key];

    if (! entry.isValid())
        entry = render();

    return entry;
}

juce::Image makeClearImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
}

int wrapField (int k) noexcept
{
    return ((k % grainFieldSize) + grainFieldSize) % grainFieldSize;
}

float fieldAt (const std::vector<float>& field, int x, int y) noexcept
{
    return field[(size_t) (wrapField (y) * grainFieldSize + wrapField (x))];
}

// Grid origin at or below the coordinate: floor division keeps the grid on multiples of the
// tile also left of and above zero, where fmod would shift it by a whole tile and leave a strip.
float gridStart (float coordinate, float tile) noexcept
{
    return std::floor (coordinate / tile) * tile;
}

float physicalScaleOf (const juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

float clampOpacity (float alpha) noexcept
{
    return juce::jlimit (0.0f, 1.0f, alpha);
}

// The wrapped distance along one axis of the unit square: min (f, 1 - f) with f = fmod (|a - b|, 1).
// The warped coordinates lie within [-0.03, 1.03] and the points within [0, 1), so d = |a - b|
// stays below 1.5, and then min (d, |1 - d|) is the same number: below 1 it is min (d, 1 - d)
// (1 - d is exact from 0.5 up, and below 0.5 d itself is the smaller), from 1 up it is the exact
// d - 1. Without branches, the loop over a block of columns vectorises.
inline float wrappedAxisDistance (float a, float b) noexcept
{
    const auto d = std::abs (a - b);
    return std::min (d, std::abs (1.0f - d));
}

// The veins bend: each column is shifted by a wave and a ripple that depend on the row, and each
// row by two that depend on the shifted column.
constexpr float warpWave = 0.018f, warpRipple = 0.008f;

// The shifted row of row position v at shifted column u.
inline float warpedRow (float u, float v) noexcept
{
    return v + warpWave * std::sin (twoPi * (3.0f * u + 0.7f)) + warpRipple * std::sin (twoPi * 4.0f * u);
}

// The steepest slope of warpedRow along u: how far the shifted row can move per unit of u.
constexpr float warpedRowSlope = warpWave * twoPi * 3.0f + warpRipple * twoPi * 4.0f;

// A tile of pixels: a block of columns over a band of rows, bounded as a whole and, where a vein
// may reach it, computed as a whole, one loop over all its pixels at a time.
constexpr int noiseTileColumns = 16;
constexpr int noiseTileRows = 16;

// Room for the points of one layer in the candidate and bound arrays below.
constexpr int maxNoiseLayerPoints = 64;
static_assert (noiseLayers[0].count <= maxNoiseLayerPoints && noiseLayers[1].count <= maxNoiseLayerPoints,
               "a vein layer has more points than the bound arrays hold");

// Slack on the distance bounds below, far above float rounding of distances of at most ~0.7.
constexpr float noiseBoundSlack = 1.0e-4f;

// The random points of one vein layer, the width of its lines and its share of the texture.
struct VeinLayer
{
    std::vector<float> x, y;
    float lineWidth = 0.0f;
    float weight = 0.0f;
};

// A rectangle holding the warped coordinates (u, w) of a group of pixels: its centre and its
// half extents, slack included.
struct WarpedBox
{
    float uMid, uHalf, wMid, wHalf;
};

// Points of a layer, by index, that may be among the nearest two of some pixel of a group.
struct Candidates
{
    std::array<int, maxNoiseLayerPoints> index {};
    int count = 0;
};

// Whether any pixel of the box can lie within the line width of one of the layer's veins; if so,
// `kept` receives the points that can be among some pixel's nearest two.
//
// The wrapped distance moves by at most as much as the coordinates do, so every point has a lower
// and an upper bound on its distance to all pixels of the box. Every pixel has two points within
// the second smallest upper bound; a point whose lower bound lies beyond that cannot change any
// pixel's nearest two, and is left out. The nearest two of a set do not depend on the order they
// are met in, so the pixels' distances stay exactly as they were.
bool keepNearPoints (const WarpedBox& box, const VeinLayer& layer, float startSquared, Candidates& kept) noexcept
{
    const auto count = std::min (layer.x.size(), (size_t) maxNoiseLayerPoints);
    float lower[maxNoiseLayerPoints];
    auto smallestUpper = startSquared, secondUpper = startSquared;
    auto smallestLower = startSquared, secondLower = startSquared;

    for (size_t p = 0; p < count; ++p)
    {
        const auto ax = wrappedAxisDistance (box.uMid, layer.x[p]);
        const auto ay = wrappedAxisDistance (box.wMid, layer.y[p]);
        const auto lx = std::max (0.0f, ax - box.uHalf), ly = std::max (0.0f, ay - box.wHalf);
        const auto hx = ax + box.uHalf, hy = ay + box.wHalf;
        const auto upper = hx * hx + hy * hy;
        lower[p] = lx * lx + ly * ly;
        secondUpper = std::min (secondUpper, std::max (smallestUpper, upper));
        smallestUpper = std::min (smallestUpper, upper);
        secondLower = std::min (secondLower, std::max (smallestLower, lower[p]));
        smallestLower = std::min (smallestLower, lower[p]);
    }

    kept.count = 0;

    // Every pixel's nearest distance is at most sqrt (smallestUpper), its second at least
    // sqrt (secondLower); the slack covers the rounding of the exact pass.
    if (std::sqrt (secondLower) - std::sqrt (smallestUpper) > layer.lineWidth + noiseBoundSlack)
        return false;

    for (size_t p = 0; p < count; ++p)
        if (lower[p] <= secondUpper)
            kept.index[(size_t) kept.count++] = (int) p;

    return true;
}

// One tile's pixels, row by row: their warped coordinates, their nearest two squared distances
// in the layer at hand, and what the layers add to them.
struct TilePixels
{
    static constexpr int capacity = noiseTileColumns * noiseTileRows;
    float u[capacity], w[capacity], nearest[capacity], second[capacity], gap[capacity], cell[capacity];
};

// For each of the first count pixels, the nearest and second-nearest squared distances to the
// candidate points, which hold every pixel's nearest two. The same as, point by point:
// if d < d1 then (d2 = d1, d1 = d) else d2 = min (d2, d).
void nearestTwoInTile (TilePixels& pixels, int count, const VeinLayer& layer, const Candidates& candidates,
                       float startSquared) noexcept
{
    std::fill (pixels.nearest, pixels.nearest + count, startSquared);
    std::fill (pixels.second, pixels.second + count, startSquared);

    for (int i = 0; i < candidates.count; ++i)
    {
        const auto p = (size_t) candidates.index[(size_t) i];
        const auto px = layer.x[p], py = layer.y[p];

        for (int k = 0; k < count; ++k)
        {
            const auto dx = wrappedAxisDistance (pixels.u[k], px);
            const auto dy = wrappedAxisDistance (pixels.w[k], py);
            const auto d = dx * dx + dy * dy;
            pixels.second[k] = std::min (pixels.second[k], std::max (pixels.nearest[k], d));
            pixels.nearest[k] = std::min (pixels.nearest[k], d);
        }
    }
}

// Adds the layer's line to the first count pixels, from their nearest two squared distances.
void addLayerLine (TilePixels& pixels, int count, const VeinLayer& layer) noexcept
{
    // The roots in a loop of their own: where sqrt has to set errno, its call would stop the rest
    // from vectorising too.
    for (int k = 0; k < count; ++k)
        pixels.gap[k] = std::sqrt (pixels.second[k]) - std::sqrt (pixels.nearest[k]);

    const auto lineWidth = layer.lineWidth, weight = layer.weight;

    for (int k = 0; k < count; ++k)
    {
        const auto e = std::max (0.0f, std::min (1.0f, 1.0f - pixels.gap[k] / lineWidth));
        pixels.cell[k] += weight * e * e * e;
    }
}
} // namespace

//==============================================================================
int scaleBucketFor (float physicalScale) noexcept
{
    if (! std::isfinite (physicalScale))
        return physicalScale > 0.0f ? maxBucket : minBucket;

    const auto bucket = std::ceil (physicalScale - bucketTolerance);
    return (int) juce::jlimit ((float) minBucket, (float) maxBucket, bucket);
}

int scaleBucket (const juce::Graphics& g)
{
    return scaleBucketFor (physicalScaleOf (g));
}

int grainTextureSize (int bucket) noexcept
{
    return juce::jmax (grainMinimumSize, grainSizePerBucket * clampBucket (bucket));
}

juce::Point<int> brushedTextureSize (int bucket) noexcept
{
    const auto b = clampBucket (bucket);
    return { (int) brushedTileWidth * b, (int) brushedTileHeight * b };
}

int noiseTextureSize (int bucket) noexcept
{
    const auto b = clampBucket (bucket);
    return b == 1 ? noiseBucketOneSize : noiseSizePerBucket * b;
}

int knobFacePixelSize (float physicalScale, float areaWidth) noexcept
{
    const auto pixels = physicalScale * areaWidth;

    if (! (pixels > (float) knobFaceMinimumSize))
        return knobFaceMinimumSize;

    if (pixels >= (float) knobFaceMaximumSize)
        return knobFaceMaximumSize;

    return juce::jlimit (knobFaceMinimumSize, knobFaceMaximumSize, juce::roundToInt (pixels));
}

juce::uint8 alphaByteFor (float opacity) noexcept
{
    // The rounding of juce::Colour::withAlpha, without its assertion on values outside 0..1.
    return opacity <= 0.0f ? 0 : (opacity >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (opacity * 255.0f));
}

//==============================================================================
void tileImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                float tileSize, bool fillAlphaWithCurrentBrush)
{
    if (! image.isValid() || area.isEmpty() || ! (tileSize > 0.0f) || ! area.isFinite())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    if (g.isClipEmpty())
        return;

    const auto clip = g.getClipBounds().toFloat();
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);
    const auto imageBounds = image.getBounds().toFloat();

    for (auto y = gridStart (area.getY(), tileSize); y < area.getBottom(); y += tileSize)
    {
        for (auto x = gridStart (area.getX(), tileSize); x < area.getRight(); x += tileSize)
        {
            const juce::Rectangle<float> tile (x, y, tileSize, tileSize);

            if (tile.intersects (clip))
                g.drawImageTransformed (image, placement.getTransformToFit (imageBounds, tile),
                                        fillAlphaWithCurrentBrush);
        }
    }
}

void drawGrain (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    g.setOpacity (clampOpacity (alpha));
    tileImage (g, getGrainTexture (scaleBucket (g)), area, grainTileUnits, false);
    g.setOpacity (1.0f);
}

void drawBrushed (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const auto& texture = getBrushedTexture (scaleBucket (g));

    if (! texture.isValid() || area.isEmpty() || ! area.isFinite())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setOpacity (clampOpacity (alpha));

    if (g.isClipEmpty())
        return;

    const auto clip = g.getClipBounds().toFloat();
    const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);
    const auto imageBounds = texture.getBounds().toFloat();

    for (auto y = gridStart (area.getY(), brushedTileHeight); y < area.getBottom(); y += brushedTileHeight)
    {
        for (auto x = gridStart (area.getX(), brushedTileWidth); x < area.getRight(); x += brushedTileWidth)
        {
            const juce::Rectangle<float> tile (x, y, brushedTileWidth, brushedTileHeight);

            if (tile.intersects (clip))
                g.drawImageTransformed (texture, placement.getTransformToFit (imageBounds, tile), false);
        }
    }
}

void drawNoiseOverlay (juce::Graphics& g, juce::Rectangle<float> area, float alpha, juce::Colour colour)
{
    g.setColour (colour.withAlpha (clampOpacity (alpha)));
    tileImage (g, getNoiseTexture (scaleBucket (g)), area, noiseTileUnits, true);
}

void drawKnobFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom, float alpha)
{
    if (area.isEmpty() || ! area.isFinite())
        return;

    const auto& face = getKnobFaceTexture (knobFacePixelSize (physicalScaleOf (g), area.getWidth()), top, bottom);

    g.setOpacity (clampOpacity (alpha));

    if (face.isValid() && ! g.isClipEmpty())
        g.drawImageTransformed (face, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit (face.getBounds().toFloat(), area));

    g.setOpacity (1.0f);
}

//==============================================================================
const juce::Image& getGrainTexture (int bucket)
{
    const auto light = ! Theme::current().isDark;
    auto& cache = light ? caches().grainLight : caches().grainDark;
    const auto b = clampBucket (bucket);
    return lookUp (cache, b, [&] { return renderGrainTexture (grainTextureSize (b), light); });
}

const juce::Image& getBrushedTexture (int bucket)
{
    const auto b = clampBucket (bucket);
    return lookUp (caches().brushed, b, [&]
    {
        const auto size = brushedTextureSize (b);
        return renderBrushedTexture (size.x, size.y);
    });
}

const juce::Image& getNoiseTexture (int bucket)
{
    const auto b = clampBucket (bucket);
    return lookUp (caches().noise, b, [&] { return renderNoiseTexture (noiseTextureSize (b)); });
}

const juce::Image& getKnobFaceTexture (int pixelSize, juce::Colour top, juce::Colour bottom)
{
    const auto size = juce::jlimit (knobFaceMinimumSize, knobFaceMaximumSize, pixelSize);
    const auto dark = Theme::current().isDark;
    const auto key = (juce::int64) size * 2 + (dark ? 1 : 0);
    return lookUp (caches().knobFaces, key, [&] { return renderKnobFace (size, top, bottom, dark); });
}

//==============================================================================
float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
{
    return p1 + 0.5f * t * ((p2 - p0) + t * ((2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)
                                             + t * (3.0f * (p1 - p2) + p3 - p0)));
}

float sampleGrain (const std::vector<float>& field, float x, float y) noexcept
{
    const auto fi = std::floor (x);
    const auto fj = std::floor (y);
    const auto fx = x - fi;
    const auto fy = y - fj;
    const auto i = (int) fi;
    const auto j = (int) fj;

    if (fx == 0.0f && fy == 0.0f)
        return fieldAt (field, i, j);

    float rows[4];

    for (int r = 0; r < 4; ++r)
    {
        const auto row = j - 1 + r;
        rows[r] = catmullRom (fieldAt (field, i - 1, row), fieldAt (field, i, row),
                              fieldAt (field, i + 1, row), fieldAt (field, i + 2, row), fx);
    }

    return catmullRom (rows[0], rows[1], rows[2], rows[3], fy);
}

std::vector<float> makeGrainField()
{
    constexpr auto cells = (size_t) (grainFieldSize * grainFieldSize);
    std::vector<float> field (cells);
    TextureRandom random (grainSeed);

    for (auto& cell : field)
        cell = random.nextFloat();

    std::vector<float> blurred (cells);

    for (int y = 0; y < grainFieldSize; ++y)
        for (int x = 0; x < grainFieldSize; ++x)
            blurred[(size_t) (y * grainFieldSize + x)] = (4.0f * fieldAt (field, x, y)
                                                          + fieldAt (field, x - 1, y) + fieldAt (field, x + 1, y)
                                                          + fieldAt (field, x, y - 1) + fieldAt (field, x, y + 1))
                                                         * 0.125f;

    return blurred;
}

juce::Image renderGrainTexture (int size, bool lightTheme)
{
    size = juce::jmax (1, size);
    const auto field = makeGrainField();
    auto image = makeClearImage (size, size);

    const auto step = (float) grainFieldSize / (float) size;
    const auto shadowColour = lightTheme ? juce::Colour (grainLightShadowColour) : juce::Colours::black;
    const auto shadowGain = lightTheme ? grainLightShadowGain : grainDarkShadowGain;

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < size; ++y)
        {
            const auto fy = (float) y * step;

            for (int x = 0; x < size; ++x)
            {
                const auto fx = (float) x * step;
                const auto gx = grainSlopeGain * (sampleGrain (field, fx + 1.0f, fy) - sampleGrain (field, fx - 1.0f, fy));
                const auto gy = grainSlopeGain * (sampleGrain (field, fx, fy + 1.0f) - sampleGrain (field, fx, fy - 1.0f));
                const auto shade = (grainLightX * gx + grainLightY * gy + grainLightZ) / std::sqrt (gx * gx + gy * gy + 1.0f)
                                   - grainLightZ;

                const auto colour = shade > 0.0f ? juce::Colours::white.withAlpha (alphaByteFor (grainHighlightGain * shade))
                                                 : shadowColour.withAlpha (alphaByteFor (-shade * shadowGain));
                pixels.setPixelColour (x, y, colour);
            }
        }
    }

    // Sparkles continue the generator after the field's draws.
    TextureRandom random (grainSeed);

    for (int i = 0; i < grainFieldSize * grainFieldSize; ++i)
        random.nextFloat();

    if (size == grainFieldSize)
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        const auto halo = juce::Colours::white.withAlpha (sparkleHaloAlpha);

        for (int i = 0; i < grainSparkleCount; ++i)
        {
            const auto x = random.nextByte();
            const auto y = random.nextByte();
            pixels.setPixelColour (x, y, juce::Colours::white);
            pixels.setPixelColour (wrapField (x + 1), y, halo);
            pixels.setPixelColour (wrapField (x - 1), y, halo);
            pixels.setPixelColour (x, wrapField (y + 1), halo);
            pixels.setPixelColour (x, wrapField (y - 1), halo);
        }

        return image;
    }

    juce::Graphics g (image);
    const auto t = (float) size / (float) grainFieldSize;
    const auto margin = sparkleHaloDiameter * t;
    const auto sizeF = (float) size;

    for (int i = 0; i < grainSparkleCount; ++i)
    {
        const auto cx = ((float) random.nextByte() + 0.5f) * t;
        const auto cy = ((float) random.nextByte() + 0.5f) * t;

        // Copies shifted by a whole texture make a sparkle near an edge continue across it.
        for (int ox = -1; ox <= 1; ++ox)
        {
            for (int oy = -1; oy <= 1; ++oy)
            {
                const auto u = cx + (float) ox * sizeF;
                const auto v = cy + (float) oy * sizeF;

                if (u < -margin || u > sizeF + margin || v < -margin || v > sizeF + margin)
                    continue;

                const auto haloDiameter = sparkleHaloDiameter * t;
                const auto coreDiameter = sparkleCoreDiameter * t;
                g.setColour (juce::Colours::white.withAlpha (sparkleHaloOpacity));
                g.fillEllipse (u - haloDiameter * 0.5f, v - haloDiameter * 0.5f, haloDiameter, haloDiameter);
                g.setColour (juce::Colours::white);
                g.fillEllipse (u - coreDiameter * 0.5f, v - coreDiameter * 0.5f, coreDiameter, coreDiameter);
            }
        }
    }

    return image;
}

juce::Image renderBrushedTexture (int width, int height)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    auto image = makeClearImage (width, height);
    TextureRandom random (brushedSeed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto bias = 0.55f * (2.0f * random.nextFloat() - 1.0f);
        const auto phaseB = twoPi * random.nextFloat();
        const auto phaseA = twoPi * random.nextFloat();
        // Whole numbers of periods across the width keep every row seamless.
        const auto freqB = twoPi * (float) (random.nextInt (3) + 1) / (float) width;
        const auto freqA = twoPi * (float) (random.nextInt (6) + 4) / (float) width;
        const auto amp = 0.3f + 0.7f * random.nextFloat();

        for (int x = 0; x < width; ++x)
        {
            const auto v = (0.15f * std::sin ((float) x * freqA + phaseA)
                            + 0.3f * std::sin ((float) x * freqB + phaseB)) * amp + bias;
            pixels.setPixelColour (x, y, v > 0.0f ? juce::Colours::white.withAlpha (alphaByteFor (v))
                                                  : juce::Colours::black.withAlpha (alphaByteFor (-v)));
        }
    }

    return image;
}

juce::Image renderNoiseTexture (int size)
{
    const auto n = juce::jmax (1, size);
    const auto nF = (float) n;
    std::vector<float> accumulator ((size_t) n * (size_t) n, 0.0f);

    constexpr auto layerCount = std::size (noiseLayers);
    std::array<VeinLayer, layerCount> layers;

    for (size_t l = 0; l < layerCount; ++l)
    {
        TextureRandom random ((std::uint64_t) noiseLayers[l].seed);
        auto& layer = layers[l];

        for (int i = 0; i < noiseLayers[l].count; ++i)
        {
            layer.x.push_back (random.nextFloat());
            layer.y.push_back (random.nextFloat());
        }

        layer.lineWidth = 3.0f * noiseLayers[l].radius / std::sqrt ((float) noiseLayers[l].count);
        layer.weight = noiseLayers[l].weight;
    }

    // The warped coordinates are computed once and shared by both layers; the nearest two
    // distances are found as squares, without square roots. sqrt is monotonic, so the two
    // smallest distances are the roots of the two smallest squares.
    //
    // Most of the texture lies far from any vein, where e is 0 and a cell gains nothing. A tile, a
    // block of columns over a band of rows, is bounded as a whole before any sine of w is taken:
    // u is known exactly and grows with the column, v grows with the row, and w, which is v plus a
    // function of u, differs from its value at the tile's middle by at most half the tile's height
    // in v plus the sines' slopes times half its width in u. A layer that no pixel of the tile can
    // gain from is left out there, the others are computed only over the points the bounds keep,
    // and a tile that no layer reaches is skipped whole. What remains is computed exactly as the
    // plain formulas do.
    const auto paddedColumns = (size_t) ((n + noiseTileColumns - 1) / noiseTileColumns * noiseTileColumns);
    const auto startSquared = noiseStartDistance * noiseStartDistance;

    // Each column's position, and each row's v and its two shifts of u, for a band of tiles. The
    // columns past n are padding that is computed and never used.
    std::vector<float> column (paddedColumns, 0.5f);
    float v[noiseTileRows], rowWave[noiseTileRows], rowRipple[noiseTileRows];
    Candidates kept[layerCount];
    TilePixels tilePixels;

    for (int c = 0; c < n; ++c)
        column[(size_t) c] = ((float) c + 0.5f) / nF;

    // Added one after the other, as in the formula: their sum first would round differently.
    const auto shiftedColumn = [&] (int c, int i) { return column[(size_t) c] + rowWave[i] + rowRipple[i]; };

    // Cells that gain nothing stay 0, below the smallest peak.
    auto peak = noiseSmallestPeak;

    for (int top = 0; top < n; top += noiseTileRows)
    {
        const auto rows = juce::jmin (noiseTileRows, n - top);

        for (int i = 0; i < rows; ++i)
        {
            v[i] = ((float) (top + i) + 0.5f) / nF;
            rowWave[i] = warpWave * std::sin (twoPi * (2.0f * v[i] + 0.3f));
            rowRipple[i] = warpRipple * std::sin (twoPi * 5.0f * v[i]);
        }

        for (int first = 0; first < n; first += noiseTileColumns)
        {
            // u grows with the column.
            const auto last = juce::jmin (n, first + noiseTileColumns) - 1;
            auto uLow = shiftedColumn (first, 0), uHigh = shiftedColumn (last, 0);

            for (int i = 1; i < rows; ++i)
            {
                uLow = std::min (uLow, shiftedColumn (first, i));
                uHigh = std::max (uHigh, shiftedColumn (last, i));
            }

            const auto uMid = 0.5f * (uLow + uHigh), uHalf = 0.5f * (uHigh - uLow) + noiseBoundSlack;
            const auto vMid = 0.5f * (v[0] + v[rows - 1]), vHalf = 0.5f * (v[rows - 1] - v[0]);
            const WarpedBox tile { uMid, uHalf, warpedRow (uMid, vMid), warpedRowSlope * uHalf + vHalf + noiseBoundSlack };
            bool needed[layerCount] {};
            bool anyLayer = false;

            for (size_t l = 0; l < layerCount; ++l)
            {
                needed[l] = keepNearPoints (tile, layers[l], startSquared, kept[l]);
                anyLayer = anyLayer || needed[l];
            }

            if (! anyLayer)
                continue;

            for (int i = 0; i < rows; ++i)
            {
                for (int k = 0; k < noiseTileColumns; ++k)
                {
                    const auto at = i * noiseTileColumns + k;
                    tilePixels.u[at] = shiftedColumn (first + k, i);
                    tilePixels.w[at] = first + k <= last ? warpedRow (tilePixels.u[at], v[i]) : 0.5f;
                    tilePixels.cell[at] = 0.0f;
                }
            }

            const auto count = rows * noiseTileColumns;

            for (size_t l = 0; l < layerCount; ++l)
            {
                if (needed[l])
                {
                    nearestTwoInTile (tilePixels, count, layers[l], kept[l], startSquared);
                    addLayerLine (tilePixels, count, layers[l]);
                }
            }

            for (int i = 0; i < rows; ++i)
            {
                auto* row = accumulator.data() + (size_t) (top + i) * (size_t) n;
                const auto* cell = tilePixels.cell + i * noiseTileColumns;

                for (int c = first; c <= last; ++c)
                {
                    row[c] = cell[c - first];
                    peak = std::max (peak, row[c]);
                }
            }
        }
    }

    auto image = makeClearImage (n, n);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // The stored (premultiplied) pixel of white at each alpha, as setPixelColour would write it.
    std::array<juce::PixelARGB, 256> whiteAt;

    for (size_t a = 0; a < whiteAt.size(); ++a)
        whiteAt[a] = juce::Colours::white.withAlpha ((juce::uint8) a).getPixelARGB();

    for (int r = 0; r < n; ++r)
    {
        const auto* row = accumulator.data() + (size_t) r * (size_t) n;

        // A cell that gained nothing is fully transparent, as the cleared image already is.
        for (int c = 0; c < n; ++c)
            if (row[c] != 0.0f)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (c, r))
                    ->set (whiteAt[alphaByteFor (std::pow (row[c] / peak, noiseGamma))]);
    }

    return image;
}

float hashToUnit (juce::uint32 n) noexcept
{
    auto h = n * 0x9E3779B1u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (float) (h & 0xFFFFu) / 65535.0f;
}

juce::Image renderKnobFace (int size, juce::Colour top, juce::Colour bottom, bool darkTheme)
{
    const auto n = juce::jmax (1, size);
    const auto nF = (float) n;
    const auto sheen = darkTheme ? 0.30f : 0.42f;
    const auto ring = darkTheme ? 0.07f : 0.05f;
    const auto rim = darkTheme ? 0.35f : 0.55f;
    const auto lx = std::cos (knobLightAngle);
    const auto ly = std::sin (knobLightAngle);
    const auto half = nF / 2.0f;
    const auto lightAxis = -knobLightAngle;  // 3 pi / 4

    auto image = makeClearImage (n, n);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < n; ++y)
    {
        const auto dy = (float) y + 0.5f - half;
        const auto base = top.interpolatedWith (bottom, ((float) y + 0.5f) / nF);

        for (int x = 0; x < n; ++x)
        {
            const auto dx = (float) x + 0.5f - half;
            const auto r = std::sqrt (dx * dx + dy * dy);
            const auto cover = std::min (1.0f, half - r + 0.5f);

            if (cover <= 0.0f)
                continue;

            const auto t = std::cos (2.0f * (std::atan2 (dy, dx) + lightAxis));
            const auto absT = std::abs (t);
            auto v = (t >= 0.0f ? 1.0f : -0.55f) * sheen * std::pow (absT, 1.6f)
                     + (hashToUnit ((juce::uint32) (knobRingsPerPixel * r)) - 0.5f) * ring * (0.45f * absT + 0.55f);

            const auto radial = r / half;

            if (radial > knobRimStart && r > 0.0f)
                v += ((dy * ly + dx * lx) / r) * ((radial - knobRimStart) / knobRimWidth) * rim;

            const auto colour = base.interpolatedWith (v >= 0.0f ? juce::Colours::white : juce::Colours::black,
                                                       std::min (knobMaximumTint, std::abs (v)));
            const auto alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * cover));
            pixels.setPixelColour (x, y, colour.withAlpha ((juce::uint8) alpha));
        }
    }

    return image;
}
