#pragma once

#include "editor/views/KeyText.h"
#include "editor/views/TabularText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** How much quieter the mix gets summed to mono (K-weighted loudness, 0 dB or less), with the
    worst value since the user last pressed Reset: a large signed number with "dB" (or "Silent"),
    a one-line explanation, a 0..12 dB bar with a marker at the worst value, its scale and a
    "Max" line beside the Reset button.

    The view keeps a key text of what it shows and repaints only when the key changes, so the
    editor can feed it on every tick. The Reset button's action is the editor's. Message thread
    only, except the static helpers, which are pure and may be called on any thread. Drops are in
    dB, geometry in pixels.
*/
class MonoDropView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    MonoDropView();
    ~MonoDropView() override;

    /** Asks the engine to forget the worst value; the editor sets its onClick. */
    juce::TextButton resetButton;

    /** The newest values: whether a signal is present, the current mono drop and the lowest one
        since Reset, both in dB (0 or negative). Repaints only when the key of what is shown
        changes. */
    void setValues (bool active, float dropDb, float worstDb);

    void paint (juce::Graphics&) override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;
    void resized() override;

    //==============================================================================
    /** Status code of the number and the bar: Severity::none without signal. */
    static int status (bool active, float dropDb) noexcept;

    /** Whether the drop means nothing is left in mono (at or below -59 dB). */
    static bool isSilent (float dropDb) noexcept;

    /** The big number: the dash without signal, "Silent", or the signed drop with 1 decimal
        (drawn with the unit "dB" beside it). */
    static juce::String valueText (bool active, float dropDb);

    /** The explanation under the number. */
    static juce::String sentence (bool active, float dropDb);

    /** The worst-value line: "Max silent" or e.g. "Max −3.2 dB". */
    static juce::String maxText (float worstDb);

    /** The centre x of the worst marker in a view width wide, or no value when the worst drop is
        too small to mark (-0.05 dB or above). */
    static std::optional<float> worstMarkerX (float worstDb, float width) noexcept;

    /** The key text of the values last shown (empty before the first setValues), for tests. */
    juce::String getKeyText() const { return lastKey.toString(); }

    /** The rows of the view in its own pixels, from the top; max is the part of the max row left
        of the Reset button. */
    struct Rows
    {
        juce::Rectangle<float> value, sentence, bar, scale, max;
    };

    Rows rows() const noexcept;

    /** What a change of the current drop repaints (number, sentence and bar), and what a change
        of the worst value repaints (the bar with its marker, and the max line), in whole pixels. */
    juce::Rectangle<int> dropArea() const noexcept;
    juce::Rectangle<int> worstBarArea() const noexcept;
    juce::Rectangle<int> maxLineArea() const noexcept;

private:
    // Made once: a font per paint costs a look-up of the shared typefaces and an allocation.
    juce::Font dashFont, unitFont, captionFont, scaleFont, worstFont;
    TabularText numberDigits;
    bool active = false;
    float dropDb = 0.0f;
    float worstDb = 0.0f;
    KeyText lastKey, lastDropKey, lastWorstKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoDropView)
};
