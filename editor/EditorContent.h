#pragma once

#include "editor/Backdrop.h"
#include "editor/controls/Knob.h"
#include "editor/controls/ListenSelector.h"
#include "editor/controls/ToggleTile.h"
#include "editor/views/BalanceView.h"
#include "editor/views/BandMeters.h"
#include "editor/views/CorrelationReadout.h"
#include "editor/views/Goniometer.h"
#include "editor/views/HistoryGraph.h"
#include "editor/views/MonoDropView.h"
#include "editor/views/VerdictBar.h"
#include "editor/views/WarningStrip.h"
#include "update/Checker.h"
#include "update/Hotspot.h"
#include "update/UpdateKey.h"

#include <functional>
#include <vector>

class TessalineProcessor;

/** The full editor window at its design size of 1080 x 764: every view and control at a fixed
    place on a backdrop of cards, wired to the processor's parameters and actions. The editor
    scales it as a whole. It has no timer of its own: the editor calls update() on every
    processor tick. It owns the update checker, which starts as the constructor's last step
    (unless LARKHOLLOW_NO_UPDATE_CHECK is set, it may begin a check in the background). Message
    thread only.
*/
class EditorContent : public juce::Component
{
public:
    static constexpr int designWidth = 1080;
    static constexpr int designHeight = 764;

    /** The most vectorscope points taken from the processor per refresh; older ones are dropped. */
    static constexpr int maxScopePointsPerTick = 8192;

    /** Builds every child and lays them out at the design size. The processor must outlive the
        content. */
    explicit EditorContent (TessalineProcessor& processor);
    ~EditorContent() override;

    /** Called when the user asks for the compact badge; set by the editor. */
    std::function<void()> onCompact;

    /** Brings every view up to date with the processor's analysis. Called on every processor
        tick while the full window is shown. Allocates nothing. */
    void update();

    /** Appends a card to the backdrop's list and returns its bounds unchanged. */
    juce::Rectangle<int> addCard (juce::Rectangle<int> bounds, const juce::String& title, const juce::String& subtitle);

    void lookAndFeelChanged() override;
    void resized() override;

private:
    TessalineProcessor& processor;

public:
    Backdrop backdrop;
    juce::TooltipWindow tooltipWindow { this };
    juce::TextButton themeButton { "Dark" };
    juce::TextButton compactButton { "Compact" };
    LarkUpdate::Checker updateChecker { "tessaline", "Tessaline", JucePlugin_VersionString };
    LarkUpdate::UpdateKey updateButton;
    LarkUpdate::Hotspot versionHotspot;
    VerdictBar verdictBar;
    ListenSelector listenSelector;
    ToggleTile swapTile;
    ToggleTile flipTile;
    WarningStrip warningStrip;
    Goniometer goniometer;
    CorrelationReadout correlationReadout;
    HistoryGraph historyGraph;
    BandMeters bandMeters;
    MonoDropView monoDropView;
    BalanceView balanceView;
    Knob monoBassKnob;
    Knob widthKnob;
    Knob outputKnob;

    // Refreshes that had new frames and a history with data. Only its parity is used; unsigned,
    // so that it wraps (keeping the parity) instead of overflowing in a window left open for years.
    unsigned int tickCount = 0;
    bool historyHadData = false;  // whether the history held a value at its last repaint
    bool refreshPending = true;   // the next refresh repaints the history even without frames

private:
    std::vector<float> scopeBuffer;   // interleaved left, right pairs

    void updateHistory();
    void backToStereo();
    void resetWorstMonoDrop();
    void applySuggestedFix();
    void updateThemeButtonText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorContent)
};

/** Switches every open editor of the process to the dark or the light theme: selects it, stores
    it in the user settings, recolours the look-and-feel that from uses and sends a look-and-feel
    change to from's parent (or from itself), which repaints. Other editors follow on their next
    tick. Message thread. */
void setTheme (juce::Component& from, bool dark);
