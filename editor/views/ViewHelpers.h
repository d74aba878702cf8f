#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class Component;
class RangedAudioParameter;
}

/*  Drawing helpers and small operations shared by the analysis views: the dark screen behind the
    vectorscope and the correlation history, its fixed colours, the status grades and their
    colours, digit-stable text, the horizontal meter bar, the scale of the views' cached
    backgrounds, the phrase naming a listen mode and the one-gesture parameter change.

    Everything here is stateless and runs on the message thread (the painters inside paint calls).
    Geometry is in float pixels of the component's own coordinates.
*/

/** Fixed colours of the two screens, the same in both themes. */
namespace ScreenColours
{
    const juce::Colour label   { 0xffcfe3f2 };  // captions and labels; neutral status at 0.6
    const juce::Colour bottom  { 0xff061a2d };  // foot of the screen gradient, label pills
    const juce::Colour top     { 0xff0c3050 };  // head of the screen gradient
    const juce::Colour grid    { 0xffa6d3ff };  // circles, axes and grid lines
    const juce::Colour trace   { 0xff5fe3ec };  // vectorscope trace, the screens' bottom glow
    const juce::Colour lowBand { 0xffc4b5ff };  // low-band history line
    const juce::Colour safe    { 0xff4bd49a };
    const juce::Colour check   { 0xffffb54d };
    const juce::Colour notSafe { 0xffff8a80 };
}

//==============================================================================
/*  Status grades of the views' own values, on the Severity scale (1 safe, 2 check, 3 not safe).
    A view without a value shows Severity::none itself; these never return it. Pure, any thread.
*/

/** Full-mix (and mid or high band) correlation, -1..1: safe from 0.3, check from 0. */
int correlationStatus (float correlation) noexcept;

/** Low-band correlation, -1..1: safe from 0.8, check from 0.5. */
int lowBandCorrelationStatus (float correlation) noexcept;

/** Mono drop in dB (0 or negative): safe above -2, check above -4. */
int monoDropStatus (float dropDb) noexcept;

/** Balance in dB, clamped to -12..12 and taken as its magnitude: safe below 1, check below 3. */
int balanceStatus (float balanceDb) noexcept;

/** The colour of a status code: the theme's safe, check and not-safe colours, or the screen's
    with screenPalette set; any other code (0 included) gives Theme::textDim, or the screen
    label colour at opacity 0.6. Reads Theme::current. Message thread. */
juce::Colour statusColour (int status, bool screenPalette);

//==============================================================================
/** The dark display well: lip, navy gradient (darker in the dark theme), noise, top shadow,
    bottom glow and outline. cornerSize in pixels. Paint calls only. */
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** Width of a character inside drawTabularText, in pixels: every decimal digit takes the width of
    "0", any other character its own width. */
float glyphAdvance (const juce::Font& font, juce::juce_wchar character);

/** Pixels around a part of a view that a repaint of the part takes along, so that nothing drawn
    on its edge (anti-aliased rims of knobs, pills and digits) is left behind. */
constexpr int repaintMargin = 2;

/** The view's pixels that repaint a part laid out in box: its whole pixels grown by marginX and
    marginY, within the view. Message thread. */
juce::Rectangle<int> partRepaintArea (const juce::Component& view, juce::Rectangle<float> box,
                                      int marginX = repaintMargin, int marginY = repaintMargin);

/** How far a part of a view's drawing may reach past the box it is laid out in (anti-aliased
    rims, a hold marker above and below its bar), in pixels. */
constexpr float inkOverhang = 3.0f;

/** Whether a part laid out in box, grown by inkOverhang across and overhangY up and down, reaches
    the area being repainted: views skip the parts that do not, texts and all. Paint calls only. */
bool needsDrawing (const juce::Graphics& g, juce::Rectangle<float> box, float overhangY = inkOverhang);

/** How far the box each character of tabular text is centred in reaches beyond its cell on
    either side, in pixels. */
constexpr float tabularBoxOverhang = 6.0f;

/** Where a line of tabular text totalWidth wide starts in area, by the justification's horizontal
    flags: left (the default), right or centred. Pixels. Pure. */
float tabularTextStart (juce::Rectangle<float> area, float totalWidth, juce::Justification justification) noexcept;

/** One line of text in the current colour with every digit in a cell of the same width, placed by
    the justification's horizontal flags (left, right or centred) and always centred vertically.
    Leaves the font set on g, also for an empty text. Paint calls only. */
void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, juce::Justification justification);

/** The track of drawMeterBar: the area narrowed by the knob's diameter (never below zero width)
    and trackHeight high, about the same centre. Pixels. */
juce::Rectangle<float> meterBarTrack (juce::Rectangle<float> area, float knobRadius, float trackHeight) noexcept;

/** Where value falls on the track: minimum at its left, maximum at its right; values outside
    the range (and NaN, taken as minimum) stay at the ends. An empty range maps to the left. */
float valueToX (float value, float minimum, float maximum, juce::Rectangle<float> track) noexcept;

/** A horizontal bar over minimum..maximum with a fill from `from` to `to` and a round knob at
    `to` in the colour; with showValue false only the empty track. Radius and height in pixels.
    Paint calls only. */
void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> area, float minimum, float maximum,
                   float from, float to, juce::Colour colour, bool showValue, float knobRadius,
                   float trackHeight);

//==============================================================================
/** The scale at which views cache their backgrounds for a physical pixel scale: ceil (scale -
    0.05) clamped to 2..4. Pure, any thread. */
float viewCacheScaleFor (float physicalScale) noexcept;

/** viewCacheScaleFor the context's physical pixel scale. Paint calls only. */
float viewCacheScale (juce::Graphics& g);

/** The phrase for a listen mode (ListenMode as int) in the monitoring warning: "the mono sum",
    "Mid only", ...; anything unknown, Stereo included, "your stereo mix". Any thread; allocates. */
juce::String listenModeDescription (int listenMode);

/** Sets the parameter to a plain value as one complete change gesture (begin, set and notify the
    host, end); the value is snapped to the parameter's range. Message thread. */
void applyParameterValue (juce::RangedAudioParameter& parameter, float value);

/** Draws a view's cached background stretched over bounds. On a whole display scale (1, 2, ...)
    the view sits on whole device pixels, so the background is resampled to device pixels once
    into deviceCache (remade when deviceScale differs) and then copied: the same pixels as
    resampling it on every paint. On other scales it is drawn directly. When the view has a
    backdrop behind it (backdropBehind), the backdrop's pixels come first: on a whole display scale
    they are composed with the background once, into an opaque deviceCache. Clear deviceCache
    whenever the background or the backdrop changes. bounds: the view's local bounds. Paint calls
    only. */
void drawViewBackground (juce::Graphics& g, const juce::Image& background, juce::Rectangle<float> bounds,
                         juce::Image& deviceCache, float& deviceScale, const juce::Component& view);

/** The editor's backdrop behind a view: a Backdrop that is an earlier, untransformed sibling of
    the view and holds its bounds; null otherwise (a view on its own). Message thread. */
const juce::Component* backdropBehind (const juce::Component& view);

/** Paints the backdrop's pixels behind the view into the view's context, as JUCE would paint the
    backdrop there (from the backdrop's cached picture, at the same device scale). Paint calls only. */
void paintBackdropBehind (juce::Graphics& g, const juce::Component& view, const juce::Component& backdrop);

/** Makes a view opaque exactly while a backdrop lies behind it. Views that repaint at the tick
    rate call it when their parent changes and paint the backdrop behind them first: JUCE then
    paints nothing under them, and the view can keep backdrop and background in one picture.
    Message thread. */
void followBackdrop (juce::Component& view);

/** Where the view's origin lies in the device pixels of a context of physical scale (the
    top-level component's origin at device (0, 0)), when the display's scale is whole and the view
    and every parent between it and the top level sit on whole device pixels; false otherwise.
    Message thread. */
bool deviceOriginOnTopLevel (const juce::Component& view, float physical, juce::Point<int>& origin);

/** The transform JUCE's software renderer holds for a view whose origin lies at device position
    origin, at a whole physical scale: its layout of paths and images on the device. Pure. */
juce::AffineTransform viewToDevice (juce::Point<int> origin, float physical) noexcept;
