#pragma once

#include "processor/ScopePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** The vectorscope: recent stereo samples glow on a dark screen as a fading trace, mid (left plus
    right) pointing up and side (right minus left) sideways, so a mono signal draws a vertical line
    and signal that cancels in mono spreads sideways.

    Points accumulate into a grid of intensities (1.5 to 3 cells per pixel, chosen from the
    display's scale at paint time) with bilinear splats, scaled by an automatic gain that follows
    the signal level; every tick decays the grid and turns it into a coloured trace image. The
    screen, grid and labels are rendered once into a cached background.

    Everything runs on the message thread. The view ignores mouse clicks.
*/
class Goniometer final : public juce::Component
{
public:
    Goniometer();
    ~Goniometer() override;

    /** Adds count {left, right} points in the order they were taken; a call with no points or
        before the view has a size changes nothing. Called on every tick before fade(). */
    void addPoints (const ScopePoint* points, int count);

    /** Decays the grid by one tick, rewrites the trace image and repaints; does nothing (and does
        not repaint) once the trace has died away. */
    void fade();

    /** Makes a new, empty grid and trace image of cellsPerPixel cells per pixel for the current
        size. */
    void setResolution (float cellsPerPixel);

    /** Renders the cached background at scale image pixels per component pixel. */
    void renderBackground (float scale);

    void lookAndFeelChanged() override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Grid cells per pixel for a physical display scale: quarter steps of 0.75 times the scale,
        clamped to 1.5..3. Pure. */
    static float resolutionFor (float physicalScale) noexcept;

    //==========================================================================================
    // State, for tests and the gallery.
    int getGridWidth() const noexcept { return gridWidth; }
    int getGridHeight() const noexcept { return gridHeight; }
    float getResolution() const noexcept { return resolution; }
    float getAutoGain() const noexcept { return autoGain; }
    bool isTracing() const noexcept { return hasTrace; }
    float getBackgroundScale() const noexcept { return backgroundScale; }
    const juce::Image& getBackground() const noexcept { return background; }
    const juce::Image& getTraceImage() const noexcept { return traceImage; }
    /** Intensity of the cell in column i, row j; 0 outside the grid. */
    float cellAt (int i, int j) const noexcept;
    /** Whether paint may resample the trace itself, at device resolution, for JUCE to draw
        without resampling (the default): it skips what lies away from the trace and gives the
        pixels of JUCE drawing the stretched trace image with the whole view repainted. Off,
        every paint has JUCE resample it, which is how the tests compare the two. Message
        thread. */
    void setOwnTracePicture (bool allowed) noexcept { ownTracePicture = allowed; }

    /** The premultiplied trace colour of an intensity index 0..255. */
    juce::PixelARGB rampColour (int index) const noexcept { return colourRamp[(size_t) juce::jlimit (0, 255, index)]; }

private:
    int gridWidth = 0;
    int gridHeight = 0;
    float backgroundScale = 0.0f;
    float resolution = 1.5f;
    float splatWeight = 1.0f;
    std::vector<float> intensity;
    std::vector<int> rowIndices;        // scratch of fade: one row's ramp indices
    juce::Image traceImage;
    juce::Image background;
    juce::Image deviceBackground;       // background resampled once to a whole display scale
    float deviceBackgroundScale = 0.0f;
    float autoGain = 3.0f;
    bool hasTrace = false;
    juce::Rectangle<int> traceInk;      // cells of the trace image that are not transparent
    juce::Path traceClip;               // the screen's rounded inside, made when the size changes
    juce::Font labelFont, captionFont;  // hold their typefaces for the view's life

    /** The view's pixels that drawing the trace within the given cells can touch. */
    juce::Rectangle<int> inkArea (juce::Rectangle<int> cells) const;

    /** The view's pixels whose samples of the stretched trace image can reach a visible cell. */
    juce::Rectangle<int> traceClipArea() const;

    /** Draws the trace from its own device-resolution samples; false, having drawn nothing, when
        the context is not on whole device pixels. */
    bool drawTraceSamples (juce::Graphics& g, float physical);
    // Cells that may hold a non-zero intensity: the rows liveTop to liveBottom, and in each row the
    // columns rowLiveLeft to rowLiveRight (both exclusive ends; none when right <= left). Every
    // cell outside is 0 and its pixel transparent, so fading leaves them alone. A trace's rows
    // are far narrower than the box around all of them.
    int liveTop = 0, liveBottom = 0;
    std::vector<int> rowLiveLeft, rowLiveRight;

    // The trace image's non-transparent pixels in each row: columns rowInkLeft to rowInkRight
    // (exclusive; none when right <= left), within the row's live cells.
    std::vector<int> rowInkLeft, rowInkRight;

    // Scratch of the trace's resampling: a row's weighted sums of each source column.
    std::vector<std::array<std::uint16_t, 4>> traceColumnSums;
    std::vector<int> tracePositions;

    // The stretched trace's samples at device resolution for whole display scales (see
    // drawTraceSamples), and each row's columns that hold any.
    juce::Image traceSamples;
    std::vector<juce::Range<int>> traceSamplesWritten;
    bool ownTracePicture = true;
    std::array<juce::PixelARGB, 256> colourRamp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
