#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*  Procedural textures: a bump-mapped grain for cards, brushed streaks for key faces, a vein
    network used as a tinted noise overlay, and the turned face of the knobs.

    All generators are pure (the same arguments always give the same pixels). The draw functions
    render each texture once per scale bucket (grain per bucket and theme, knob faces per pixel
    size and theme) into process-wide caches that live until the module unloads.

    Threads: the draw functions and the cache look-ups are for the message thread only (inside
    paint calls); the caches are not locked. The pure functions (generators, samplers, hashes,
    size helpers) may run on any thread. Geometry is in the component's own float pixels.
*/

//==============================================================================
/** Texture resolution class, 1..4, for a physical pixel scale (physical pixels per unit). */
int scaleBucketFor (float physicalScale) noexcept;

/** scaleBucketFor the physical pixel scale of the context. */
int scaleBucket (const juce::Graphics& g);

/** Side of the grain texture in pixels for a bucket (256, 256, 288, 384). */
int grainTextureSize (int bucket) noexcept;

/** Width and height in pixels of the brushed texture for a bucket (160 x 40 times the bucket). */
juce::Point<int> brushedTextureSize (int bucket) noexcept;

/** Side of the vein texture in pixels for a bucket (512, 840, 1260, 1680). */
int noiseTextureSize (int bucket) noexcept;

/** Side in pixels of the knob face image for an area of the given width (units) drawn at the
    given physical scale: rounded and clamped to 8..1024. */
int knobFacePixelSize (float physicalScale, float areaWidth) noexcept;

//==============================================================================
/** Covers the area with copies of the image, each stretched to a tileSize square (units). The
    tiles sit on a grid of multiples of tileSize in the context's coordinates, so areas drawn
    separately line up. With fillAlphaWithCurrentBrush the image's alpha is a mask filled with the
    current colour. A null image draws nothing. */
void tileImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                float tileSize, bool fillAlphaWithCurrentBrush);

/** The card grain over the area at the given opacity (0..1). Leaves the opacity at 1. */
void drawGrain (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

/** The brushed streaks over the area at the given opacity (0..1). Restores the caller's state. */
void drawBrushed (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

/** The vein texture over the area as a mask filled with the colour at the given opacity (0..1;
    the colour's own alpha is replaced). The tinted colour stays set on the context. */
void drawNoiseOverlay (juce::Graphics& g, juce::Rectangle<float> area, float alpha, juce::Colour colour);

/** The knob face image drawn into the area at the given opacity (0..1). top and bottom must
    depend only on the theme: they are not part of the cache key. Leaves the opacity at 1. */
void drawKnobFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom, float alpha);

//==============================================================================
/** Cache look-ups that render on a miss (bucket clamped to 1..4). The grain is that of the
    current theme. The references stay valid until the module unloads. */
const juce::Image& getGrainTexture (int bucket);
const juce::Image& getBrushedTexture (int bucket);
const juce::Image& getNoiseTexture (int bucket);

/** The cached knob face of a pixel size (clamped to 8..1024) in the current theme. */
const juce::Image& getKnobFaceTexture (int pixelSize, juce::Colour top, juce::Colour bottom);

//==============================================================================
/** Generators. Sizes in pixels. */
juce::Image renderGrainTexture (int size, bool lightTheme);
juce::Image renderBrushedTexture (int width, int height);
juce::Image renderNoiseTexture (int size);
juce::Image renderKnobFace (int size, juce::Colour top, juce::Colour bottom, bool darkTheme);

/** Side of the square field the grain is generated on. */
constexpr int grainFieldSize = 256;

/** The blurred random field the grain is shaded from, grainFieldSize squared, row-major. */
std::vector<float> makeGrainField();

/** The field sampled at (x, y) in field cells with the uniform Catmull-Rom spline, wrapping
    around at the edges. Whole coordinates return the cell itself. */
float sampleGrain (const std::vector<float>& field, float x, float y) noexcept;

/** The uniform Catmull-Rom spline through p1 (t = 0) and p2 (t = 1). */
float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept;

/** Integer hash to 0..1, the brightness of each ring of the knob face. */
float hashToUnit (juce::uint32 n) noexcept;

/** Alpha byte for an opacity: 0 at or below 0, 255 at or above 1, else rounded (ties to even). */
juce::uint8 alphaByteFor (float opacity) noexcept;

/** One layer of random points of the vein texture. */
struct NoiseLayer
{
    int count;      // number of random points
    float weight;   // contribution to the accumulated lines
    float radius;   // line width in texture units (0..1 across the texture)
    int seed;
};
