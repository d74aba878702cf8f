#include "editor/TessalineEditor.h"

#include "editor/UserSettings.h"
#include "editor/look/Theme.h"

#include <cmath>

namespace
{
// A size in pixels from a design size and a scale, halves rounded to even.
int scaledSize (int designSize, double scale)
{
    return (int) std::nearbyint ((double) designSize * scale);
}

std::optional<int> mainWorkAreaHeight()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();

    return std::nullopt;
}
} // namespace

//==============================================================================================
TessalineEditor::TessalineEditor (TessalineProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      content (p)
{
    // One reading of the settings file for the whole opening.
    const auto settings = loadEditorSettings (initialFullScale (mainWorkAreaHeight()), 1.0);

    Theme::select (settings.darkTheme);
    lookAndFeel.applyThemeColours();

    addAndMakeVisible (content);
    addChildComponent (badge);

    // paint fills what the shown window's opaque backdrop leaves: every pixel is ours, so the
    // host's wrapper need not fill behind the editor first.
    setOpaque (true);

    setLookAndFeel (&lookAndFeel);

    content.onCompact = [this] { setCompact (true); };
    badge.fullWindowButton.onClick = [this] { setCompact (false); };

    // A missing, empty, infinite or NaN scale already gives the fallback; any other text that is
    // not a number reads as 0, and the clamp makes that the smallest scale.
    fullScale = clampScale (settings.windowScale);
    badgeScale = clampScale (settings.badgeScale);

    setResizable (true, true);
    showMode (processorRef.badgeMode.load());

    processorRef.meterListener = this;
}

TessalineEditor::~TessalineEditor()
{
    if (processorRef.meterListener == this)
        processorRef.meterListener = nullptr;

    saveWindowScales (fullScale, badgeScale);

    setLookAndFeel (nullptr);
}

//==============================================================================================
double TessalineEditor::initialFullScale (std::optional<int> workAreaHeight)
{
    if (! workAreaHeight.has_value())
        return 1.0;

    return juce::jlimit (minimumScale, 1.0, (double) (*workAreaHeight - workAreaMargin) / (double) fullHeight);
}

double TessalineEditor::clampScale (double scale) noexcept
{
    if (scale < minimumScale)
        return minimumScale;

    return juce::jmin (scale, maximumScale);
}

//==============================================================================================
void TessalineEditor::setCompact (bool shouldBeCompact)
{
    processorRef.setBadgeMode (shouldBeCompact);
    showMode (shouldBeCompact);
}

void TessalineEditor::showMode (bool shouldBeCompact)
{
    const auto scale = shouldBeCompact ? badgeScale : fullScale;

    switchingMode = true;
    compact = shouldBeCompact;

    content.setVisible (! compact);
    badge.setVisible (compact);

    const auto w = compact ? BadgeView::designWidth : fullWidth;
    const auto h = compact ? BadgeView::designHeight : fullHeight;
    const auto minW = (int) (minimumScale * w), minH = (int) (minimumScale * h);
    const auto maxW = (int) (maximumScale * w), maxH = (int) (maximumScale * h);

    if (auto* constrainer = getConstrainer())
    {
        constrainer->setSizeLimits (minW, minH, maxW, maxH);
        constrainer->setFixedAspectRatio ((double) w / (double) h);
    }
    else
    {
        setResizeLimits (minW, minH, maxW, maxH);

        if (auto* added = getConstrainer())
            added->setFixedAspectRatio ((double) w / (double) h);
    }

    setSize (scaledSize (w, scale), scaledSize (h, scale));

    switchingMode = false;
    resized();

    if (compact)
    {
        badge.update (processorRef.meters);
    }
    else
    {
        processorRef.engine.discardScopePoints();
        content.refreshPending = true;
        content.update();
    }
}

//==============================================================================================
void TessalineEditor::meterValuesChanged()
{
    if (themeIsDark != Theme::current().isDark)
    {
        lookAndFeel.applyThemeColours();
        sendLookAndFeelChange();
        repaint();
    }

    const auto flag = processorRef.badgeMode.load();

    if (flag != compact)
        showMode (flag);

    if (compact)
        badge.update (processorRef.meters);
    else
        content.update();
}

void TessalineEditor::lookAndFeelChanged()
{
    themeIsDark = Theme::current().isDark;
}

void TessalineEditor::paint (juce::Graphics& g)
{
    // The shown window's opaque backdrop covers its whole (scaled) area; only the rest, such as
    // a rounding sliver while the host resizes, needs the fill. JUCE leaves scaled children out of
    // its own test for what they cover.
    for (const auto* shown : { static_cast<const juce::Component*> (&content), static_cast<const juce::Component*> (&badge) })
    {
        if (! shown->isVisible())
            continue;

        const auto area = shown->getLocalBounds().toFloat().transformedBy (shown->getTransform());
        const auto covered = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                                        (int) std::floor (area.getRight()),
                                                                        (int) std::floor (area.getBottom()));
        if (! covered.isEmpty())
            g.excludeClipRegion (covered);
    }

    g.fillAll (Theme::current().background);
}

void TessalineEditor::resized()
{
    if (switchingMode)
        return;

    // A host may pass through an empty size while it rebuilds its window; a scale taken from it
    // would make the transform singular and would be stored as 0.
    if (getWidth() > 0)
    {
        if (compact)
            badgeScale = (double) getWidth() / (double) BadgeView::designWidth;
        else
            fullScale = (double) getWidth() / (double) fullWidth;
    }

    content.setBounds (0, 0, fullWidth, fullHeight);
    content.setTransform (juce::AffineTransform::scale ((float) fullScale));
    badge.setBounds (0, 0, BadgeView::designWidth, BadgeView::designHeight);
    badge.setTransform (juce::AffineTransform::scale ((float) badgeScale));
}

//==============================================================================================
// Defined here rather than with the processor, so that the processor's code needs no editor header.
juce::AudioProcessorEditor* TessalineProcessor::createEditor()
{
    return new TessalineEditor (*this);
}
