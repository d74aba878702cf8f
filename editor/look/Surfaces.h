#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The raised surfaces of the editor: lit colour tiles, key faces, card panels and the brand
    mark, with the small geometry and colour helpers they share with the knob painter.

    Every painter runs on the message thread inside a paint call, reads Theme::current() and
    takes its geometry in float pixels of the component's own coordinates. None fails on tiny or
    empty areas: sizes and corners the formulas would make negative are clamped at 0.
*/

//==============================================================================
/** The colour with its alpha byte replaced by the opacity, clamped to 0..1 first. Any thread. */
juce::Colour atOpacity (juce::Colour colour, float opacity) noexcept;

/** The colour with its alpha multiplied (negative factors count as 0, result at most 255). */
juce::Colour withAlphaTimes (juce::Colour colour, float factor) noexcept;

/** A rounded rectangle path with all four corners rounded; a negative corner counts as 0 and a
    negative width or height as 0. Units: pixels. Any thread. */
juce::Path roundedRectanglePath (juce::Rectangle<float> area, float cornerSize);

/** The brand mark's wave-and-step line, drawn on a 36-unit grid from origin, unit pixels per
    unit. Shared by the logo and the knob's emboss. Any thread. */
juce::Path makeLogoMark (juce::Point<float> origin, float unit);

//==============================================================================
/** Where drawTile puts its rim and face, in pixels. */
struct TileGeometry
{
    juce::Rectangle<float> rim;
    float depth = 0.0f;         // width of the rim around the face
    float rimCorner = 0.0f;
    juce::Rectangle<float> face;
    float faceCorner = 0.0f;
    float shadowOffset = 0.0f;  // how far the face's shadow falls on the rim
};

TileGeometry tileGeometry (juce::Rectangle<float> area, float cornerSize, bool pressed) noexcept;

/** Number of hot spots on a lit tile's face: two on a face more than 2.6 times as wide as high. */
int tileHotSpotCount (float faceWidth, float faceHeight) noexcept;

/** Where drawButtonFace puts its face, in pixels. */
struct KeyGeometry
{
    float depth = 0.0f;         // height of the visible side below the face
    juce::Rectangle<float> face;
};

KeyGeometry keyGeometry (juce::Rectangle<float> area, bool pressed) noexcept;

/** The layout of a rotary knob in its slider's rotary area, in pixels. */
struct KnobGeometry
{
    float centreX = 0.0f, centreY = 0.0f;
    float radius = 0.0f;        // R: half the smaller side of the inset area
    float track = 0.0f;         // T: thickness of the track arc
    float arcRadius = 0.0f;     // A: radius of the track's middle line
    float knobRadius = 0.0f;    // K: radius of the knob body
    juce::Rectangle<float> knob;
    int ticks = 0;
    bool embossed = false;      // whether the brand mark is embossed on the face
    float pointerFrom = 0.0f;   // inner end of the pointer, pixels from the centre
    float pointerTo = 0.0f;

    /** Whether the area leaves room for a knob body inside the track (else only the arcs). */
    bool hasBody() const noexcept { return knobRadius > 0.0f; }
    /** Whether the area leaves room for the arcs at all. */
    bool hasTrack() const noexcept { return arcRadius > 0.0f; }
};

KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept;

//==============================================================================
/** A raised colour tile: glowing in its colour when lit, a pale key tinted towards it when not.
    area includes the rim; cornerSize is the face's corner; strength scales the glow and hot
    spots of a lit tile (1 normal). */
void drawTile (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour colour,
               bool lit, bool pressed, float strength);

/** A raised key with a visible side, a brushed face and a rim. top and bottom are the face's
    gradient, outline the 1 px frame; shadowStrength scales the drop shadow (1 normal). */
void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour top,
                     juce::Colour bottom, juce::Colour outline, bool pressed, float shadowStrength);

/** A translucent card panel with a grain, a lip along the bottom and drop shadows. */
void drawCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** The brand mark: a rounded accent square carrying the wave-and-step line. */
void drawLogo (juce::Graphics& g, juce::Rectangle<float> area);

/** Whether the look-and-feel draws the button as an LED tile: it toggles on click, belongs to a
    radio group, or carries the component property "led" set to true. Message thread. */
bool isLedButton (const juce::Button& button);
