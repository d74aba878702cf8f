#pragma once

#include "editor/views/KeyText.h"
#include "editor/views/TabularText.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The numeric side of the correlation card: the current full-mix correlation as a large signed
    number with a status word, a meter bar from -1 to +1, the lowest correlation of the last
    eight seconds and a legend naming the history graph's two lines.

    It repaints only when its key text changes: the two flags and the two values at the shown
    precision. A value that crosses a status threshold without changing its two-decimal text
    therefore keeps the old colour until the text changes. Message thread only.
*/
class CorrelationReadout final : public juce::Component,
                                 public juce::SettableTooltipClient
{
public:
    CorrelationReadout();
    ~CorrelationReadout() override;

    /** Stores the values (correlations -1..1) and repaints when the key text changed. active: the
        newest frame has signal; lowestValid: the eight-second history holds a value. */
    void setValues (bool active, float correlation, bool lowestValid, float lowest);

    void paint (juce::Graphics& g) override;

    /** Opaque on the editor's backdrop: it paints the backdrop behind itself. */
    void parentHierarchyChanged() override;

    /** The key text of the values last shown, for tests. */
    juce::String getKeyText() const { return lastKey.toString(); }

    /** The rows of the view in its own pixels, from the top. */
    struct Rows
    {
        juce::Rectangle<float> value, status, meter, scale, lowest, legend;
    };

    Rows rows() const noexcept;

    /** What a change of the current value repaints (its number, status word and meter), and what
        a change of the lowest value repaints (its row), in whole pixels. */
    juce::Rectangle<int> currentArea() const noexcept;
    juce::Rectangle<int> lowestArea() const noexcept;

private:
    // Made once: a font per paint costs a look-up of the shared typefaces and an allocation.
    juce::Font statusFont, scaleFont, lowestLabelFont, legendFont;
    TabularText valueDigits, lowestDigits;
    bool active = false;
    bool lowestValid = false;
    float correlation = 0.0f;
    float lowest = 0.0f;
    KeyText lastKey, lastCurrentKey, lastLowestKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationReadout)
};
