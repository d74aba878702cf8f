#pragma once

#include "editor/views/KeyText.h"
#include "editor/views/TabularText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Which side of the mix is louder (K-weighted, right minus left) and how hot each channel peaks,
    with a peak-hold marker and a "CLIP" pill per channel while its clip latch is set. A press
    anywhere on the view calls onClick, which the editor uses to clear the latches.

    The view keeps a key text of what it shows and repaints only when the key changes, so the
    editor can feed it on every tick. Message thread only, except the static helpers, which are
    pure and may be called on any thread. Levels and the balance are in dB, geometry in pixels.
*/
class BalanceView : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    BalanceView();
    ~BalanceView() override;

    /** Called on every mouse press on the view, whatever the button or position. */
    std::function<void()> onClick;

    /** The newest values: whether a signal is present, the balance in dB (positive: right
        louder), the falling peaks and the peak holds of left and right in dBFS (floor -100) and
        the two clip latches. Repaints only when the key of what is shown changes. */
    void setValues (bool active, float balanceDb, float peakLeftDb, float peakRightDb,
                    float holdLeftDb, float holdRightDb, bool clipLeft, bool clipRight);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;

    //==============================================================================
    /** The balance that is shown: clamped to -12..12 dB. */
    static float shownBalance (float balanceDb) noexcept;

    /** The header's side text: the dash without signal, "Centred" below 0.25 dB, else the louder
        side and its lead, e.g. "Left +1.5 dB". */
    static juce::String sideText (bool active, float balanceDb);

    /** Status code of the header and the balance bar: Severity::none without signal. */
    static int status (bool active, float balanceDb) noexcept;

    /** A channel's peak readout in dBFS: minus sign and "inf" at or below -99 dB. */
    static juce::String peakText (float peakDb);

    /** peakText appended to a key, without allocating. */
    static void writePeakText (KeyText& text, float peakDb) noexcept;

    /** The parts of one channel row, in pixels of the view. */
    struct ChannelRow
    {
        juce::Rectangle<float> label;    // "L" or "R"
        juce::Rectangle<float> readout;  // the peak number, or the space the CLIP pill is centred in
        juce::Rectangle<float> pill;     // the CLIP pill (empty without clip)
        juce::Rectangle<float> bar;      // the peak bar, 8 high
    };

    /** Where the label, readout or pill and bar of a channel row go; the view is width wide. */
    static ChannelRow channelRow (juce::Rectangle<float> row, float width, bool clip) noexcept;

    /** The x of a level on a peak bar that maps -48..0 dBFS onto its width; levels outside stay
        at the ends. */
    static float levelToX (float levelDb, juce::Rectangle<float> bar) noexcept;

    /** The peak-hold marker of a bar, or an empty rectangle when the hold is at or below -48. */
    static juce::Rectangle<float> holdMarker (float holdDb, juce::Rectangle<float> bar) noexcept;

    /** The key text of the values last shown (empty before the first setValues), for tests. */
    juce::String getKeyText() const { return lastKey.toString(); }

private:
    bool active = false;
    float balanceDb = 0.0f;
    float peakDb[2] = { -100.0f, -100.0f };
    float holdDb[2] = { -100.0f, -100.0f };
    bool clip[2] = { false, false };
    KeyText lastKey;
    // What the header and balance rows, and each channel's readout and bar, show: a change
    // repaints only its own part, since the peaks move on almost every tick and the balance far
    // less often.
    KeyText lastBalanceKey, lastPeakKey[2], lastHoldKey[2];
    // The values that the channel rows were last asked to show; the next change repaints the bar
    // between them and the new values only.
    float shownPeakDb[2] = { -100.0f, -100.0f };
    float shownHoldDb[2] = { -100.0f, -100.0f };
    bool shownClip[2] = { false, false };
    juce::Font headerFont, sideFont, scaleFont, channelFont, clipFont;   // made once
    TabularText readoutText;

    /** The view's area that the header and balance rows, or one channel's row, paint. */
    juce::Rectangle<int> balanceRowsArea() const;
    juce::Rectangle<int> channelRowArea (int channel) const;
    juce::Rectangle<float> channelRowBounds (int channel) const;

    /** Asks for the parts of a channel's row that differ between what it was last asked to show
        and its current values. */
    void repaintChannel (int channel, bool peakTextChanged);

    void paintChannel (juce::Graphics&, juce::Rectangle<float> row, int channel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BalanceView)
};
