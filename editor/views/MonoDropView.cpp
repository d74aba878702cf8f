#include "editor/views/MonoDropView.h"

#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"

namespace
{
constexpr float silentAtDb = -59.0f;
constexpr float sameLoudnessAboveDb = -0.25f;
constexpr float markFromDb = -0.05f;
constexpr float barRangeDb = 12.0f;

constexpr float valueRowHeight = 46.0f;
constexpr float sentenceRowHeight = 18.0f;
constexpr float gapHeight = 6.0f;
constexpr float barRowHeight = 16.0f;
constexpr float scaleRowHeight = 14.0f;
constexpr float scaleInset = 2.0f;
constexpr float maxRowHeight = 26.0f;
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
      numberFont (boldFont (42.0f)),
      unitFont (semiBoldFont (17.0f)),
      captionFont (mediumFont (12.5f)),
      scaleFont (mediumFont (12.0f)),
      worstFont (semiBoldFont (13.5f))
{
    resetButton.setButtonText ("Reset");
    resetButton.setTooltip ("Forget the max and start measuring again");
    addAndMakeVisible (resetButton);
}

MonoDropView::~MonoDropView() = default;

int MonoDropView::status (bool isActive, float drop) noexcept
{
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
    if (! (worst < markFromDb))
        return {};

    return knobRadius + juce::jlimit (0.0f, barRangeDb, -worst) / barRangeDb * (width - 2.0f * knobRadius);
}

void MonoDropView::setValues (bool isActive, float drop, float worst)
{
    active = isActive;
    dropDb = drop;
    worstDb = worst;

    KeyText key;
    key.appendFlag (active).appendSigned (dropDb, 1).appendSigned (worstDb, 1);

    // The one-decimal numbers alone can stay the same while "Silent", the sentence or the worst
    // marker changes (-58.96 and -59.0 dB both read -59.0), so those cases join the key too.
    key.append ("|").appendFlag (isSilent (dropDb)).appendFlag (dropDb > sameLoudnessAboveDb)
       .appendFlag (isSilent (worstDb)).appendFlag (worstDb < markFromDb);

    if (key == lastKey)
        return;

    lastKey = key;
    repaint();
}

void MonoDropView::paint (juce::Graphics& g)
{
    if (const auto* backdrop = backdropBehind (*this))
        paintBackdropBehind (g, *this, *backdrop);

    const auto& theme = Theme::current();
    const auto width = (float) getWidth();
    auto area = getLocalBounds().toFloat();
    const auto colour = statusColour (status (active, dropDb), false);

    const auto valueRow = area.removeFromTop (valueRowHeight);
    g.setColour (colour);

    if (active && isSilent (dropDb))
    {
        g.setFont (dashFont);
        g.drawText ("Silent", valueRow, juce::Justification::centredLeft, true);
    }
    else
    {
        const auto number = valueText (active, dropDb);
        drawTabularText (g, number, valueRow, numberFont, juce::Justification::centredLeft);

        if (active)
        {
            float numberWidth = 0.0f;

            for (auto p = number.getCharPointer(); ! p.isEmpty();)
                numberWidth += glyphAdvance (numberFont, p.getAndAdvance());

            const auto unitX = numberWidth + unitGap;
            g.setFont (unitFont);
            g.drawText ("dB", juce::Rectangle<float> (unitX, valueRow.getY(), juce::jmax (width - unitX, 0.0f),
                                                      juce::jmax (valueRow.getHeight() - unitLift, 0.0f)),
                        juce::Justification::bottomLeft, true);
        }
    }

    g.setColour (theme.textDim);
    g.setFont (captionFont);
    g.drawText (sentence (active, dropDb), area.removeFromTop (sentenceRowHeight), juce::Justification::centredLeft, true);

    area.removeFromTop (gapHeight);

    const auto barRow = area.removeFromTop (barRowHeight);
    drawMeterBar (g, barRow, 0.0f, barRangeDb, 0.0f, -dropDb, colour, active, knobRadius, trackHeight);

    if (const auto markerX = worstMarkerX (worstDb, width))
    {
        g.setColour (theme.text);
        g.fillRoundedRectangle (*markerX - markerWidth * 0.5f, barRow.getCentreY() - markerHeight * 0.5f,
                                markerWidth, markerHeight, markerCorner);
    }

    const auto scaleRow = area.removeFromTop (scaleRowHeight).reduced (scaleInset, 0.0f);
    g.setColour (theme.textDim);
    g.setFont (scaleFont);
    g.drawText ("0 dB", scaleRow, juce::Justification::centredLeft, true);
    g.drawText (minusSign + "12 dB", scaleRow, juce::Justification::centredRight, true);

    area.removeFromTop (gapHeight);

    const auto maxRow = area.removeFromTop (maxRowHeight);
    g.setColour (theme.text);
    g.setFont (worstFont);
    g.drawText (maxText (worstDb), maxRow.withWidth (juce::jmax (width - resetSpace, 0.0f)),
                juce::Justification::centredLeft, true);
}

void MonoDropView::resized()
{
    const auto w = juce::jmin (getWidth(), resetWidth);
    resetButton.setBounds (getWidth() - w, resetTop, w, juce::jmin (juce::jmax (getHeight() - resetTop, 0), resetHeight));
}

void MonoDropView::parentHierarchyChanged()
{
    followBackdrop (*this);
}
