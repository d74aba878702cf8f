/*
 * Shows the stereo balance and both channels' peak levels as a header with a side text, a balance
 * meter, an L/R scale row and two channel rows, each with a label, a peak bar with a hold marker
 * and either a readout or a CLIP pill. setValues stores new values and compares one-decimal text
 * keys with the last ones, so only the parts whose keys changed are repainted. repaintChannel
 * narrows a channel's repaint to the changed stretch of fill, marker or readout, then records the
 * values it repainted from in the shown* fields. paint lays out rows in the same order as
 * balanceRowsArea and channelRowBounds, so the areas asked for are the areas drawn.
 */
#include "editor/views/BalanceView.h"

#include "editor/look/Fonts.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

#include <cmath>

namespace
{
constexpr float balanceRange = 12.0f;       // shown and graded balance, dB either side
// Balances whose clamped magnitude is below this read "Centred" instead of a side and amount.
constexpr float centredBelowDb = 0.25f;
constexpr float barRangeDb = 6.0f;          // the balance bar spans -6..+6 dB
constexpr float peakFloorDb = -48.0f;       // the peak bars span -48..0 dBFS
// Peaks at or below this read as minus infinity instead of a number.
constexpr float infinityAtDb = -99.0f;

// Rows stack top to bottom in this order; channelRowBounds and balanceRowsArea add these heights
// directly, so they must change together with paint.
constexpr float headerHeight = 20.0f;
constexpr float balanceRowHeight = 18.0f;
constexpr float scaleRowHeight = 16.0f;
constexpr float channelGap = 8.0f;
constexpr float channelRowHeight = 24.0f;

constexpr float labelWidth = 16.0f;
constexpr float readoutWidth = 50.0f;
// Room kept at the right for the CLIP pill, which is centred in it and 6 px narrower.
constexpr float pillSpaceWidth = 54.0f;
constexpr float pillWidth = 48.0f;
constexpr float pillHeight = 20.0f;
constexpr float pillCorner = 6.0f;
constexpr float barGap = 6.0f;
constexpr float barHeight = 8.0f;
constexpr float barCorner = 4.0f;
// A fill ending within half a pixel of the bar's left edge is not drawn at all.
constexpr float minimumFillWidth = 0.5f;

constexpr float knobRadius = 6.0f;
constexpr float trackHeight = 8.0f;
constexpr float tickWidth = 1.5f;
constexpr float tickHeight = 14.0f;
constexpr float tickOpacity = 0.6f;

constexpr float markerWidth = 2.0f;
constexpr float markerHeight = 12.0f;
// The 12 px marker over an 8 px bar reaches 2 px above and 2 px below it.
constexpr float markerOverhang = 2.0f;

// How far apart two levels with the same one-decimal text can be, in dB.
constexpr float shownStepDb = 0.1f;


// Where the peak gradient changes colour, as proportions of the bar: a hard step from safe to
// check at -6 dBFS, then a blend from check at -0.548 dBFS into not safe at 0 dBFS.
constexpr double safeUntil = 0.874;
constexpr double checkFrom = 0.875;
constexpr double checkUntil = 0.9885833333333334;

} // namespace

BalanceView::BalanceView()
    : headerFont (semiBoldFont (12.5f)),
      sideFont (boldFont (14.5f)),
      scaleFont (mediumFont (12.0f)),
      channelFont (boldFont (13.5f)),
      clipFont (boldFont (12.0f)),
      readoutText (semiBoldFont (13.5f))
{
}

BalanceView::~BalanceView() = default;

// Clamps to ±12 dB, e.g. -20 shows and grades as -12.
float BalanceView::shownBalance (float balance) noexcept
{
    return juce::jlimit (-balanceRange, balanceRange, balance);
}

juce::String BalanceView::sideText (bool isActive, float balance)
{
    if (! isActive)
        return noValueDash;

    const auto b = shownBalance (balance);

    if (std::abs (b) < centredBelowDb)
        return "Centred";

    // The "+" is written on both sides, with the side as a word: 3.46 gives "Right +3.5 dB", -20
    // gives "Left +12.0 dB".
    return juce::String (b > 0.0f ? "Right " : "Left ") + "+" + juce::String (std::abs (b), 1) + " dB";
}

int BalanceView::status (bool isActive, float balance) noexcept
{
    // An inactive view always reports Severity::none, whatever balance it holds.
    return isActive ? balanceStatus (shownBalance (balance)) : Severity::none;
}

juce::String BalanceView::peakText (float peak)
{
    KeyText text;
    writePeakText (text, peak);
    return text.toString();
}

void BalanceView::writePeakText (KeyText& text, float peak) noexcept
{
    // Also covers -inf, so silent channels read as minus infinity rather than a huge negative
    // number.
    if (peak <= infinityAtDb)
        text.append (KeyText::minusSignUtf8).append ("inf");
    else
        text.appendSigned (peak, 1);
}

BalanceView::ChannelRow BalanceView::channelRow (juce::Rectangle<float> row, float width, bool isClipped) noexcept
{
    ChannelRow parts;
    // The label takes at most 16 px, fewer only when the whole width is smaller.
    parts.label = row.removeFromLeft (juce::jmin (width, labelWidth));

    if (isClipped)
    {
        parts.readout = row.removeFromRight (juce::jmin (row.getWidth(), pillSpaceWidth));
        parts.pill = parts.readout.withSizeKeepingCentre (pillWidth, pillHeight);
    }
    else
    {
        parts.readout = row.removeFromRight (juce::jmin (row.getWidth(), readoutWidth));
    }

    // The bar gets what remains less a 6 px gap, 8 px tall and centred on the row; with a 300 px
    // width and no clip that is 300 - 16 - 50 - 6 = 228 px.
    parts.bar = { row.getX(), row.getCentreY() - barHeight * 0.5f,
                  juce::jmax (0.0f, row.getWidth() - barGap), barHeight };
    return parts;
}

float BalanceView::levelToX (float level, juce::Rectangle<float> bar) noexcept
{
    // Maps -48..0 dBFS linearly onto the bar and clamps outside it: -12 dB gives 36/48 = 0.75, so
    // 150 px into a 200 px bar.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (level - peakFloorDb) / -peakFloorDb);
    return bar.getX() + proportion * bar.getWidth();
}

juce::Rectangle<float> BalanceView::holdMarker (float hold, juce::Rectangle<float> bar) noexcept
{
    // Written as a negation so a NaN hold also gives an empty marker, which callers treat as no
    // marker.
    if (! (hold > peakFloorDb))
        return {};

    // The marker is kept at least a pixel inside the bar's right end, then centred on that x.
    const auto x = juce::jmin (bar.getRight() - 1.0f, levelToX (hold, bar)) - markerWidth * 0.5f;
    return { x, bar.getY() - markerOverhang, markerWidth, markerHeight };
}

void BalanceView::setValues (bool isActive, float balance, float peakLeftDb, float peakRightDb,
                             float holdLeftDb, float holdRightDb, bool clipLeft, bool clipRight)
{
    active = isActive;
    balanceDb = balance;
    peakDb[0] = peakLeftDb;
    peakDb[1] = peakRightDb;
    holdDb[0] = holdLeftDb;
    holdDb[1] = holdRightDb;
    clip[0] = clipLeft;
    clip[1] = clipRight;

    // The one-decimal numbers alone can stay the same while "Centred", "-inf" or a hold marker
    // comes or goes (0.24 and 0.25 dB both read 0.2), so those cases join the keys too.
    KeyText balanceKey;
    balanceKey.appendFlag (active).appendFixed (balanceDb, 1)
              .append ("|").appendFlag (std::abs (shownBalance (balanceDb)) < centredBelowDb);

    KeyText peakKey[2], holdKey[2];
    KeyText key;
    key.append (balanceKey);

    for (int c = 0; c < 2; ++c)
    {
        peakKey[c].appendFixed (peakDb[c], 1).appendFlag (clip[c]).appendFlag (peakDb[c] <= infinityAtDb);
        holdKey[c].appendFixed (holdDb[c], 1).appendFlag (holdDb[c] > peakFloorDb);
        key.append ("|").append (peakKey[c]).append (holdKey[c]);
    }

    // Nothing visible changes when every key matches, so the call stores the values and returns
    // without any repaint.
    if (key == lastKey)
        return;

    // While lastKey is still a default KeyText this is taken as the first call: partial repaints
    // are skipped and the full repaint below is used instead.
    const auto first = lastKey == KeyText();
    lastKey = key;

    if (balanceKey != lastBalanceKey)
    {
        lastBalanceKey = balanceKey;

        if (! first)
            repaint (balanceRowsArea());
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto peakChanged = peakKey[c] != lastPeakKey[c];

        if (peakChanged || holdKey[c] != lastHoldKey[c])
        {
            lastPeakKey[c] = peakKey[c];
            lastHoldKey[c] = holdKey[c];

            // Passes whether the peak text changed, so the readout area is repainted only then.
            if (! first)
                repaintChannel (c, peakChanged);
        }
    }

    if (first)
    {
        for (int c = 0; c < 2; ++c)
        {
            // Seeds the shown values so the next repaintChannel measures its differences from what
            // this full repaint draws.
            shownPeakDb[c] = peakDb[c];
            shownHoldDb[c] = holdDb[c];
            shownClip[c] = clip[c];
        }

        repaint();
    }
}

void BalanceView::repaintChannel (int channel, bool peakTextChanged)
{
    const auto rowArea = channelRowArea (channel);
    const auto width = (float) getWidth();
    const auto row = channelRowBounds (channel);

    // Each area is grown to whole pixels plus repaintMargin but never spills outside this
    // channel's row.
    auto ask = [this, &rowArea] (juce::Rectangle<float> area)
    {
        repaint (area.getSmallestIntegerContainer().expanded (repaintMargin).getIntersection (rowArea));
    };

    if (clip[channel] != shownClip[channel])
    {
        // The pill comes or goes and the bar changes its width: the whole row.
        repaint (rowArea);
    }
    else
    {
        const auto bar = channelRow (row, width, clip[channel]).bar;

        // Only the readout right of the bar needs repainting; with the pill shown the text does
        // not change.
        if (peakTextChanged && ! clip[channel])
            ask ({ bar.getRight(), row.getY(), juce::jmax (0.0f, width - bar.getRight()), row.getHeight() });

        // What is on screen may have been painted from any value with the same one-decimal text
        // as the one last asked for: up to a tenth of a dB away, plus a pixel of anti-aliasing.
        const auto slack = bar.getWidth() * shownStepDb / -peakFloorDb + 1.0f;
        const auto before = levelToX (shownPeakDb[channel], bar);
        const auto after = levelToX (peakDb[channel], bar);

        if (before != after)
        {
            // Left of the lower end, less its rounded cap, the fill was and stays whole; a fill
            // shorter than its two caps is rounded on the left too.
            const auto low = juce::jmin (before, after);
            // Example: with the lower end 5 px into the bar, 5 < 8 + slack, so the repaint starts
            // at the bar's left edge minus slack.
            const auto left = low - bar.getX() < 2.0f * barCorner + slack ? bar.getX() - slack : low - barCorner - slack;
            const auto right = juce::jmax (before, after) + slack;
            ask ({ left, bar.getY(), right - left, bar.getHeight() });
        }

        const auto markerBefore = holdMarker (shownHoldDb[channel], bar);
        const auto markerAfter = holdMarker (holdDb[channel], bar);

        if (markerBefore != markerAfter)
        {
            // Both old and new positions are repainted so the old marker is erased and the new one
            // drawn.
            for (const auto& marker : { markerBefore, markerAfter })
                if (! marker.isEmpty())
                    ask (marker.expanded (slack, 0.0f));
        }
    }

    // Recorded even after a whole-row repaint, so the next comparison starts from what is now
    // being drawn.
    shownPeakDb[channel] = peakDb[channel];
    shownHoldDb[channel] = holdDb[channel];
    shownClip[channel] = clip[channel];
}

juce::Rectangle<int> BalanceView::balanceRowsArea() const
{
    // Header plus balance row is 38 px, rounded up and extended by repaintMargin, then clipped to
    // the component.
    return juce::Rectangle<int> (0, 0, getWidth(), (int) std::ceil (headerHeight + balanceRowHeight) + repaintMargin)
        .getIntersection (getLocalBounds());
}

juce::Rectangle<float> BalanceView::channelRowBounds (int channel) const
{
    // Rows start at 20 + 18 + 16 + 8 = 62 px for L and 86 px for R.
    const auto top = headerHeight + balanceRowHeight + scaleRowHeight + channelGap + (float) channel * channelRowHeight;
    return { 0.0f, top, (float) getWidth(), channelRowHeight };
}

juce::Rectangle<int> BalanceView::channelRowArea (int channel) const
{
    const auto top = channelRowBounds (channel).getY();
    // The top is floored and the height rounded up, so the integer area covers the whole float row
    // before the margin is added.
    return juce::Rectangle<int> (0, (int) std::floor (top), getWidth(), (int) std::ceil (channelRowHeight))
        .expanded (0, repaintMargin)
        .getIntersection (getLocalBounds());
}

void BalanceView::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void BalanceView::paint (juce::Graphics& g)
{
    // The backdrop is painted first so that partial repaints of this view show what lies behind
    // it.
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    // The channel rows repaint on almost every tick, mostly on their own: what lies outside the
    // area being repainted is skipped, texts and all.
    const auto& theme = Theme::current();
    const auto width = (float) getWidth();
    auto area = getLocalBounds().toFloat();

    const auto header = area.removeFromTop (headerHeight);
    const auto balanceRow = area.removeFromTop (balanceRowHeight);

    // Header and balance row are drawn together because balanceRowsArea repaints them as one area.
    if (needsDrawing (g, header.getUnion (balanceRow)))
    {
        const auto b = shownBalance (balanceDb);
        const auto colour = statusColour (status (active, balanceDb), false);

        g.setColour (theme.textDim);
        g.setFont (headerFont);
        g.drawText ("Balance", header, juce::Justification::centredLeft, true);

        g.setColour (colour);
        g.setFont (sideFont);
        g.drawText (sideText (active, balanceDb), header, juce::Justification::centredRight, true);

        drawMeterBar (g, balanceRow, -barRangeDb, barRangeDb, 0.0f, b, colour, active, knobRadius, trackHeight);

        g.setColour (atOpacity (theme.textDim, tickOpacity));
        // The centre tick marks 0 dB on the balance bar, at half the component's width.
        g.fillRect (juce::Rectangle<float> (width * 0.5f - tickWidth * 0.5f, balanceRow.getCentreY() - tickHeight * 0.5f,
                                            tickWidth, tickHeight));
    }

    const auto scaleRow = area.removeFromTop (scaleRowHeight);

    if (needsDrawing (g, scaleRow))
    {
        g.setColour (theme.textDim);
        g.setFont (scaleFont);
        g.drawText ("L", scaleRow, juce::Justification::centredLeft, true);
        g.drawText ("R", scaleRow, juce::Justification::centredRight, true);
    }

    area.removeFromTop (channelGap);

    // Each call takes the next 24 px, matching channelRowBounds for the same channel.
    for (int channel = 0; channel < 2; ++channel)
        paintChannel (g, area.removeFromTop (channelRowHeight), channel);
}

void BalanceView::paintChannel (juce::Graphics& g, juce::Rectangle<float> row, int channel)
{
    if (! needsDrawing (g, row))
        return;

    const auto& theme = Theme::current();
    // Uses the live clip flag, the same one repaintChannel lays out with, so the pill and bar
    // width agree with the areas it repainted.
    const auto parts = channelRow (row, (float) getWidth(), clip[channel]);

    if (needsDrawing (g, parts.label))
    {
        g.setColour (theme.text);
        g.setFont (channelFont);
        g.drawText (channel == 0 ? "L" : "R", parts.label, juce::Justification::centredLeft, true);
    }

    if (needsDrawing (g, parts.readout))
    {
        if (clip[channel])
        {
            g.setColour (theme.notSafe);
            g.fillRoundedRectangle (parts.pill, pillCorner);
            g.setColour (juce::Colours::white);
            g.setFont (clipFont);
            g.drawText ("CLIP", parts.pill, juce::Justification::centred, true);
        }
        else
        {
            // Written into a buffer: the readout repaints on almost every tick.
            KeyText readout;
            writePeakText (readout, peakDb[channel]);
            g.setColour (theme.text);
            // readoutText draws the UTF-8 buffer directly instead of building a juce::String on
            // each tick.
            readoutText.draw (g, juce::CharPointer_UTF8 (readout.toUTF8()), parts.readout, juce::Justification::centredRight);
        }
    }

    const auto bar = parts.bar;

    // The extra margin catches repaints of just the marker's overhang or of anti-aliased edges
    // outside the bar.
    if (! needsDrawing (g, bar, markerOverhang + inkOverhang))
        return;

    g.setColour (theme.line);
    g.fillRoundedRectangle (bar, barCorner);

    const auto fillEnd = levelToX (peakDb[channel], bar);

    if (fillEnd > bar.getX() + minimumFillWidth)
    {
        // The gradient spans the whole bar rather than the fill, so each colour stays at a fixed
        // dB level however long the fill is.
        juce::ColourGradient gradient (theme.safe, bar.getX(), bar.getY(), theme.notSafe, bar.getRight(), bar.getY(), false);
        gradient.addColour (safeUntil, theme.safe);
        gradient.addColour (checkFrom, theme.check);
        gradient.addColour (checkUntil, theme.check);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (bar.withRight (fillEnd), barCorner);
    }

    const auto marker = holdMarker (holdDb[channel], bar);

    if (! marker.isEmpty())
    {
        g.setColour (theme.text);
        g.fillRect (marker);
    }
}

void BalanceView::parentHierarchyChanged()
{
    // Called by JUCE whenever the component's parent chain changes, so followBackdrop runs again
    // for the new parents.
    followBackdrop (*this);
}
