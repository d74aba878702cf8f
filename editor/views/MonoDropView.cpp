/*
 * Shows how much quieter the mix gets in mono, as a large number with "dB" (or "Silent"), a
 * caption, a 0..12 dB bar with a marker at the worst drop, its scale and a "Max" line, with the
 * Reset button beside that line. setValues stores the values and builds key texts from them; only
 * when a key changes does it ask for a repaint, of the whole view the first time and of just the
 * affected rows afterwards. The pure static helpers give both the texts paint draws and the cases
 * the keys record, so the two stay in step. rows() is the single layout that paint, the repaint
 * areas and the Reset button's placement all follow.
 */
#include "editor/views/MonoDropView.h"

#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

namespace
{
// Limits on the drop in dB: at or below -59 reads "Silent", above -0.25 reads "same loudness", and
// a worst drop below -0.05 gets a marker on the 12 dB bar.
constexpr float silentAtDb = -59.0f;
constexpr float sameLoudnessAboveDb = -0.25f;
constexpr float markFromDb = -0.05f;
constexpr float barRangeDb = 12.0f;

// The rows stack from the top to 46+18+6+16+14+6+26 = 132 px. The max row starts at 106, the same
// as resetTop, and is 26 high, the same as resetHeight.
constexpr float valueRowHeight = 46.0f;
constexpr float sentenceRowHeight = 18.0f;
constexpr float gapHeight = 6.0f;
constexpr float barRowHeight = 16.0f;
constexpr float scaleRowHeight = 14.0f;
constexpr float scaleInset = 2.0f;
constexpr float maxRowHeight = 26.0f;
// Reset's 68 px width plus a 6 px gap.
constexpr float resetSpace = 74.0f;          // right-hand part of the max row left to Reset

constexpr float knobRadius = 6.0f;
constexpr float trackHeight = 8.0f;
constexpr float markerWidth = 2.0f;
constexpr float markerHeight = 14.0f;
constexpr float markerCorner = 1.0f;

constexpr float unitGap = 6.0f;              // between the number and "dB"
constexpr float unitLift = 7.0f;             // "dB" sits this far above the value row's bottom

constexpr int resetWidth = 68;
constexpr int resetTop = 106;
constexpr int resetHeight = 26;



} // namespace

MonoDropView::MonoDropView()
    : dashFont (boldFont (34.0f)),
      unitFont (semiBoldFont (17.0f)),
      captionFont (mediumFont (12.5f)),
      scaleFont (mediumFont (12.0f)),
      worstFont (semiBoldFont (13.5f)),
      numberDigits (boldFont (42.0f))
{
    resetButton.setButtonText ("Reset");
    resetButton.setTooltip ("Forget the max and start measuring again");
    addAndMakeVisible (resetButton);
}

MonoDropView::~MonoDropView() = default;

int MonoDropView::status (bool isActive, float drop) noexcept
{
    // Without a signal the status is Severity::none, so the number and bar take the no-status
    // colour whatever the drop.
    return isActive ? monoDropStatus (drop) : Severity::none;
}

bool MonoDropView::isSilent (float drop) noexcept
{
    return drop <= silentAtDb;
}

juce::String MonoDropView::valueText (bool isActive, float drop)
{
    if (! isActive)
        return noValueDash;

    if (isSilent (drop))
        return "Silent";

    return formatSigned (drop, 1);
}

juce::String MonoDropView::sentence (bool isActive, float drop)
{
    if (! isActive)
        return "Play audio to measure";

    if (isSilent (drop))
        return "Nothing is left in mono";

    if (drop > sameLoudnessAboveDb)
        return "Same loudness in mono";

    return "Quieter in mono than in stereo";
}

juce::String MonoDropView::maxText (float worst)
{
    if (isSilent (worst))
        return "Max silent";

    return "Max " + formatSigned (worst, 1) + " dB";
}

std::optional<float> MonoDropView::worstMarkerX (float worst, float width) noexcept
{
    // Written as a negated comparison so that a NaN worst value also gets no marker.
    if (! (worst < markFromDb))
        return {};

    // Maps 0..12 dB onto the track between the knob radii. A worst of -3 dB in a 200 px view gives
    // 6 + 3/12 × 188 = 53. Anything below -12 dB is clamped to the right end, 194.
    return knobRadius + juce::jlimit (0.0f, barRangeDb, -worst) / barRangeDb * (width - 2.0f * knobRadius);
}

void MonoDropView::setValues (bool isActive, float drop, float worst)
{
    active = isActive;
    dropDb = drop;
    worstDb = worst;

    // The one-decimal numbers alone can stay the same while "Silent", the sentence or the worst
    // marker changes (-58.96 and -59.0 dB both read -59.0), so those cases join the keys too.
    KeyText dropKey, worstKey;
    dropKey.appendFlag (active).appendSigned (dropDb, 1)
           .append ("|").appendFlag (isSilent (dropDb)).appendFlag (dropDb > sameLoudnessAboveDb);
    worstKey.appendSigned (worstDb, 1).append ("|").appendFlag (isSilent (worstDb)).appendFlag (worstDb < markFromDb);

    KeyText key;
    key.append (dropKey).append (worstKey);

    if (key == lastKey)
        return;

    // The key from a setValues call is never empty, because it always holds flags, so an empty
    // lastKey can only mean this is the first call.
    const auto first = lastKey == KeyText();
    lastKey = key;

    // The first call repaints everything, since nothing has been drawn from values yet. After
    // that, only the rows whose key changed are repainted.
    if (first)
        repaint();
    else if (dropKey != lastDropKey)
        repaint (dropArea());

    if (! first && worstKey != lastWorstKey)
    {
        repaint (worstBarArea());
        repaint (maxLineArea());
    }

    // Updated only after the comparisons above, which need the keys from the previous call.
    lastDropKey = dropKey;
    lastWorstKey = worstKey;
}

MonoDropView::Rows MonoDropView::rows() const noexcept
{
    const auto width = (float) getWidth();
    auto area = getLocalBounds().toFloat();
    Rows r;
    r.value = area.removeFromTop (valueRowHeight);
    r.sentence = area.removeFromTop (sentenceRowHeight);
    area.removeFromTop (gapHeight);
    r.bar = area.removeFromTop (barRowHeight);
    r.scale = area.removeFromTop (scaleRowHeight);
    area.removeFromTop (gapHeight);
    r.max = area.removeFromTop (maxRowHeight);
    // Narrowed so that the max line never reaches under the Reset button, and never to a negative
    // width.
    r.max = r.max.withWidth (juce::jmax (width - resetSpace, 0.0f));
    return r;
}

juce::Rectangle<int> MonoDropView::dropArea() const noexcept
{
    const auto r = rows();
    return partRepaintArea (*this, r.value.getUnion (r.sentence).getUnion (r.bar));
}

juce::Rectangle<int> MonoDropView::worstBarArea() const noexcept
{
    return partRepaintArea (*this, rows().bar);
}

juce::Rectangle<int> MonoDropView::maxLineArea() const noexcept
{
    // Only as wide as the line itself, so that the Reset button beside it is not painted again.
    return partRepaintArea (*this, rows().max, 0);
}

void MonoDropView::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    // Whatever lies outside the area being repainted is skipped, texts and all.
    const auto& theme = Theme::current();
    const auto width = (float) getWidth();
    const auto r = rows();
    // Shared by the number and the bar, so both change colour together.
    const auto colour = statusColour (status (active, dropDb), false);

    if (needsDrawing (g, r.value))
    {
        const auto valueRow = r.value;
        g.setColour (colour);

        // Tests the same case as valueText, and also uses the dash without a signal, but draws the
        // number from a KeyText buffer so that a paint makes no string.
        if (active && isSilent (dropDb))
        {
            g.setFont (dashFont);
            g.drawText ("Silent", valueRow, juce::Justification::centredLeft, true);
        }
        else
        {
            KeyText number;

            if (active)
                number.appendSigned (dropDb, 1);
            else
                number.append (KeyText::noValueDashUtf8);

            const juce::CharPointer_UTF8 text (number.toUTF8());
            numberDigits.draw (g, text, valueRow, juce::Justification::centredLeft);

            if (active)
            {
                // The number is left-justified in a row that starts at x 0, so its width plus the
                // gap is where "dB" begins.
                const auto unitX = numberDigits.getWidth (text) + unitGap;
                g.setFont (unitFont);
                g.drawText ("dB", juce::Rectangle<float> (unitX, valueRow.getY(), juce::jmax (width - unitX, 0.0f),
                                                          juce::jmax (valueRow.getHeight() - unitLift, 0.0f)),
                            juce::Justification::bottomLeft, true);
            }
        }
    }

    if (needsDrawing (g, r.sentence))
    {
        g.setColour (theme.textDim);
        g.setFont (captionFont);
        g.drawText (sentence (active, dropDb), r.sentence, juce::Justification::centredLeft, true);
    }

    if (needsDrawing (g, r.bar))
    {
        // The bar is given the drop as a positive amount on its 0..12 scale, so -3 dB is passed as
        // 3.
        drawMeterBar (g, r.bar, 0.0f, barRangeDb, 0.0f, -dropDb, colour, active, knobRadius, trackHeight);

        if (const auto markerX = worstMarkerX (worstDb, width))
        {
            g.setColour (theme.text);
            g.fillRoundedRectangle (*markerX - markerWidth * 0.5f, r.bar.getCentreY() - markerHeight * 0.5f,
                                    markerWidth, markerHeight, markerCorner);
        }
    }

    if (needsDrawing (g, r.scale))
    {
        const auto scaleRow = r.scale.reduced (scaleInset, 0.0f);
        g.setColour (theme.textDim);
        g.setFont (scaleFont);
        g.drawText ("0 dB", scaleRow, juce::Justification::centredLeft, true);
        g.drawText (minusSign + "12 dB", scaleRow, juce::Justification::centredRight, true);
    }

    if (needsDrawing (g, r.max))
    {
        g.setColour (theme.text);
        g.setFont (worstFont);
        g.drawText (maxText (worstDb), r.max, juce::Justification::centredLeft, true);
    }
}

void MonoDropView::resized()
{
    const auto w = juce::jmin (getWidth(), resetWidth);
    // Kept at the view's right edge and at most 68 px wide. Its height is cut to whatever lies
    // below y 106, so in a view 120 px high the button is 14 px high, and it has no height at all
    // if the view is shorter than 106 px.
    resetButton.setBounds (getWidth() - w, resetTop, w, juce::jmin (juce::jmax (getHeight() - resetTop, 0), resetHeight));
}

void MonoDropView::parentHierarchyChanged()
{
    followBackdrop (*this);
}
