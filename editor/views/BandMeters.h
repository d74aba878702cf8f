#pragma once

#include "editor/controls/DragValue.h"
#include "editor/views/KeyText.h"
#include "editor/views/TabularText.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The phase correlation of the mix in three bands, one row each ("Low", "Mid", "High"): the
    band's name, a meter bar from -1 to +1 and the value in the band's status colour. The Low and
    High rows carry drag handles for the two band splits; the Mid row states the range between
    them.

    The split parameters are not owned and must outlive the view. Message thread only.
*/
class BandMeters : public juce::Component
{
public:
    static constexpr int numBands = 3;

    BandMeters (juce::RangedAudioParameter& lowSplit, juce::RangedAudioParameter& highSplit);
    ~BandMeters() override;

    /** Takes the newest correlations (-1..1) of the low, mid and high band and whether each band
        is loud enough to be measured; repaints only when what the view shows changes (a shown
        number, a band's activity or a split). Called on every processor tick. */
    void setValues (const float newCorrelations[numBands], const bool active[numBands]);

    /** Row r (0 low, 1 mid, 2 high) in component pixels. */
    juce::Rectangle<float> rowBounds (int row) const noexcept;

    /** What the value column of a band shows, and in which colour: the signed correlation in its
        status colour, or a dash in the dim text colour while the band is not measured. */
    juce::String valueText (int band) const;

    /** valueText appended to a key, without allocating. */
    void writeValueText (KeyText& text, int band) const noexcept;
    juce::Colour valueColour (int band) const;

    /** The status of a band's correlation: the low band grades more strictly than the others. */
    static int bandStatus (int band, float correlation) noexcept;

    /** The Mid row's text: the low split's number, " to ", the high split's value text. */
    juce::String rangeText() const;

    void paint (juce::Graphics& g) override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;
    void resized() override;

    DragValue lowHandle;
    DragValue highHandle;

    /** The part of row r that its value and bar cover, in whole pixels: what a change of that
        band's shown value repaints (the name, the range text and the handles stay). */
    juce::Rectangle<int> rowValueArea (int row) const noexcept;

private:
    /** What row r's value and bar show. */
    KeyText makeRowKey (int row) const noexcept;

    /** The splits' positions, which the range text and the handles show. */
    KeyText makeSplitKey() const noexcept;

    // Made once: a font per paint costs a look-up of the shared typefaces and an allocation.
    juce::Font nameFont, rangeFont;
    TabularText valueDigits;

    float correlations[numBands] = { 0.0f, 0.0f, 0.0f };
    bool bandActive[numBands] = { false, false, false };
    KeyText lastKey, lastRowKey[numBands], lastSplitKey;
    KeyText shownRangeKey;          // the splits that shownRangeText was made for
    juce::String shownRangeText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandMeters)
};
