#pragma once

#include <array>

#include "editor/views/DevicePicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The last eight seconds of phase correlation on a dark screen: the full mix as a thick line
    coloured by its status zone over a faint area down to the zero line, the low band as a thin
    violet line, over cached zones, value lines from +1 to -1 and time lines every two seconds.

    The view reads the processor's two 480-entry correlation rings (NaN marks an entry without a
    value) through pointers handed over with setHistory, which also repaints; the rings outlive
    the view. Message thread only.
*/
class HistoryGraph final : public juce::Component
{
public:
    static constexpr int ringSize = 480;

    HistoryGraph();
    ~HistoryGraph() override;

    /** Points the view at the two rings and the ring index of their oldest entry, then repaints.
        A head outside 0..479 is taken modulo the ring size. */
    void setHistory (const float* full, const float* low, int head);

    /** Renders the cached background at scale image pixels per component pixel. */
    void renderBackground (float scale);

    /** The plot rectangle inside bounds: 46 px off the left, 14 off the top and right and 30 off
        the bottom, never below zero size. Pixels. Pure. */
    static juce::Rectangle<float> plotArea (juce::Rectangle<float> bounds) noexcept;

    /** The y of a correlation in the plot, clamped to -1..1. */
    static float correlationY (float correlation, juce::Rectangle<float> plot) noexcept;

    /** The x of entry i (0 the oldest, 479 the newest) in the plot. */
    static float historyX (int entry, juce::Rectangle<float> plot) noexcept;

    /** The pixel row of the background's value line for a correlation (its y rounded half to even). */
    static int valueLineRow (float correlation, juce::Rectangle<float> plot) noexcept;

    /** The centre x of the label under the time line n seconds ago, kept clear of the edges. */
    static float timeLabelCentre (int secondsAgo, juce::Rectangle<float> plot) noexcept;

    /** The texts of the value and time labels: "+1", "+0.5", "0", ...; "−8 s" ... "now". */
    static juce::String valueLabel (float correlation);
    static juce::String timeLabel (int secondsAgo);

    /** The pill behind a zone label: text width plus 7 px each side, 18 px high about the
        correlation's y, 6 px inside the plot's left edge. */
    static juce::Rectangle<float> zoneLabelBox (const juce::String& text, float correlation, juce::Rectangle<float> plot);

    void lookAndFeelChanged() override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==========================================================================================
    // State, for tests and the gallery.
    int getHead() const noexcept { return head; }
    float getBackgroundScale() const noexcept { return backgroundScale; }
    const juce::Image& getBackground() const noexcept { return background; }

    /** Whether paint may draw the traces into the view's own device-resolution picture (the
        default), whose fills cost less than JUCE's and give the same pixels. Off, every paint
        draws them straight onto the context, which is how the tests compare the two. Message
        thread. */
    void setOwnPlotPicture (bool allowed) noexcept { ownPlotPicture = allowed; }

private:
    juce::Rectangle<int> plotRepaintArea() const;

    /** The two traces and the faint area, onto g or, when picture is given, into it: pictureArea
        in its pixels, deviceOrigin where the view's origin lies in the device pixels of g. */
    void drawTraces (juce::Graphics& g, juce::Image* picture, juce::Rectangle<int> pictureArea, juce::Point<int> deviceOrigin);
    void drawMarks (juce::Graphics& g);
    void strokeTrace (const juce::Path& trace, float width, float physical);

    float backgroundScale = 0.0f;
    const float* fullHistory = nullptr;
    const float* lowHistory = nullptr;
    int head = 0;
    juce::Image background;
    juce::Image deviceBackground;       // background resampled once to a whole display scale
    float deviceBackgroundScale = 0.0f;

    // The zone labels drawn over the trace: their pills and laid-out texts depend only on the
    // size, so they are made when it changes rather than on every repaint.
    struct ZoneLabel
    {
        juce::Path pill;
        juce::GlyphArrangement text;
        int status = 0;
    };

    std::array<ZoneLabel, 3> zoneLabels;

    // The view at device resolution for whole display scales: the plot's part of the device
    // background copied in, then the plot drawn over it, then copied to the context in one step.
    // Made again when the device background it copies from changes.
    DevicePicture plotPicture;
    bool ownPlotPicture = true;
    juce::HeapBlock<juce::PixelARGB> gradientColours;

    // The traces and their strokes, remade on every repaint into storage kept from the last one
    // so that a repaint does not allocate them afresh.
    juce::Path lowTrace, fullTrace, fullArea, stroke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
