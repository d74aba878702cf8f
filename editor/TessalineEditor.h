#pragma once

#include "editor/BadgeView.h"
#include "editor/EditorContent.h"
#include "editor/look/LarkLookAndFeel.h"
#include "processor/TessalineProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The plug-in's editor window. It shows either the full window (EditorContent, 1080 x 764) or
    the compact badge (BadgeView, 300 x 120), each scaled as a whole from 0.7 to 2 times its
    design size, remembers both scales and the theme in the user settings, and is the
    processor's meter listener: every processor tick drives every view through it, so it has no
    timer of its own.

    Everything here runs on the message thread.
*/
class TessalineEditor final : public juce::AudioProcessorEditor,
                              public TessalineProcessor::MeterListener
{
public:
    static constexpr int fullWidth = 1080;
    static constexpr int fullHeight = 764;
    static constexpr double minimumScale = 0.7;
    static constexpr double maximumScale = 2.0;
    static constexpr int workAreaMargin = 90;   // pixels of the work area's height left free on a first opening

    /** Selects the stored theme, reads both scales and opens in the processor's saved mode. */
    explicit TessalineEditor (TessalineProcessor& processor);
    /** Withdraws its listener registration (only if still its own) and stores both scales. */
    ~TessalineEditor() override;

    /** The user's switch: records the mode in the processor (telling the host when it changed),
        then shows it. */
    void setCompact (bool shouldBeCompact);

    /** Shows one mode at its stored scale, with its size limits and aspect ratio, and refreshes it. */
    void showMode (bool shouldBeCompact);

    /** The per-tick entry: follows a theme or mode changed elsewhere, then refreshes what is shown. */
    void meterValuesChanged() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isCompact() const noexcept             { return compact; }
    double getFullScale() const noexcept        { return fullScale; }
    double getBadgeScale() const noexcept       { return badgeScale; }

    /** The first-opening scale of the full window for a work area of this height in logical
        pixels: leaves workAreaMargin free, never below minimumScale nor above the design size;
        1.0 when there is no main display. */
    static double initialFullScale (std::optional<int> workAreaHeight);

    /** A stored scale brought into minimumScale .. maximumScale. */
    static double clampScale (double scale) noexcept;

    TessalineProcessor& processorRef;
    LarkLookAndFeel lookAndFeel;
    EditorContent content;
    BadgeView badge;

private:
    double fullScale = 1.0;
    double badgeScale = 1.0;
    bool switchingMode = true;
    bool compact = false;
    bool themeIsDark = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineEditor)
};
