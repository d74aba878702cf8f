/*
 * Builds the full editor window: a backdrop whose cards are laid out in resized, monitoring
 * controls bound to the processor's parameters, the meter views, and the update checker. update
 * pulls the parameter snapshot, the meter state, the scope points and the band levels from the
 * processor and pushes them into the views, while updateHistory limits how often the correlation
 * graph is redrawn. Button handlers either write parameters inside host gestures or set flags in
 * the processor's meters and engine. setTheme switches the global theme and makes the parent
 * component re-read its look.
 */
#include "editor/EditorContent.h"

#include "editor/UserSettings.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ScopePoint.h"
#include "processor/TessalineProcessor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The scope buffer is a float vector reinterpreted as an array of ScopePoint, which relies on each
// point being exactly two packed floats.
static_assert (sizeof (ScopePoint) == 2 * sizeof (float), "the scope buffer holds points as float pairs");

namespace
{
    // Below 30 Hz the mono bass control counts as off; the suggested fix then uses 120 Hz instead
    // of the low split.
    constexpr float monoBassOffBelowHz = 30.0f;
    constexpr float suggestedMonoBassHz = 120.0f;

    // A band counts as active only when it is above -70 dB and within 40 dB of the full mix.
    constexpr float bandActiveFloorDb = -70.0f;
    constexpr float bandBelowFullLimitDb = 40.0f;

    // This is the starting value for the running minimum of the history. Because a correlation is
    // never above 1, a result still at 2 means no value was found.
    constexpr float noLowestYet = 2.0f;   // above any correlation

    // The ID must exist; the assertion checks this in debug builds.
    juce::RangedAudioParameter& parameterOf (TessalineProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        jassert (parameter != nullptr);
        return *parameter;
    }

    // These positions are in pixels at the design size.
    const juce::Rectangle<int> themeButtonBounds { 980, 15, 84, 32 };
    const juce::Rectangle<int> compactButtonBounds { 886, 15, 84, 32 };
    const juce::Rectangle<int> versionHotspotBounds { 16, 8, 300, 46 };
    const juce::Rectangle<int> updateButtonBounds { 716, 14, 160, 34 };

    // The knob strip starts at x 828 and is 228 wide, exactly room for three knobs of 76.
    constexpr int knobStripX = 828;
    constexpr int knobStripWidth = 228;
    constexpr int knobWidth = 76;
    constexpr int knobY = 602;
    constexpr int knobHeight = 140;
}

EditorContent::EditorContent (TessalineProcessor& p)
    : processor (p),
      listenSelector (parameterOf (p, "listen")),
      swapTile (p.parameters, "swap", "Swap", "L and R"),
      flipTile (p.parameters, "flip", "Flip", "Right polarity"),
      bandMeters (parameterOf (p, "lowSplit"), parameterOf (p, "highSplit")),
      monoBassKnob (p.parameters, "monoBass", "Mono bass"),
      widthKnob (p.parameters, "width", "Width"),
      outputKnob (p.parameters, "output", "Output")
{
    // Children are added in this order, which is also their z-order until resized sends the
    // backdrop to the back.
    for (auto* child : std::initializer_list<juce::Component*> { &backdrop, &themeButton, &compactButton, &verdictBar,
                                                                 &listenSelector, &swapTile, &flipTile, &warningStrip,
                                                                 &goniometer, &correlationReadout, &historyGraph,
                                                                 &bandMeters, &monoDropView, &balanceView,
                                                                 &monoBassKnob, &widthKnob, &outputKnob })
        addAndMakeVisible (child);

    // setTheme also saves the choice and makes the parent re-read its look.
    themeButton.onClick = [this] { setTheme (*this, ! Theme::current().isDark); };
    themeButton.setTooltip ("Light or dark look (remembered for every Tessaline)");

    // onCompact may be empty, in which case the click does nothing.
    compactButton.onClick = [this]
    {
        if (onCompact)
            onCompact();
    };
    compactButton.setTooltip ("Small window: only the verdict lamp and its word. Remembered with the set.");

    listenSelector.setTooltip ("What you hear. Stereo: your mix. Mono: L+R summed, as a club system or a phone plays it. "
                               "Mid: the centre (the same signal as the mono sum). Side: what cancels in mono. "
                               "Left, Right: one side only.");
    swapTile.setTooltip ("Hear left and right swapped. Monitoring only: the meters still read your mix.");
    flipTile.setTooltip ("Hear the right channel upside down (polarity). In Mono, this plays the Side.");
    monoBassKnob.slider.setTooltip ("Everything below this frequency becomes mono (side removed, 24 dB/oct). Off below 30 Hz.");
    widthKnob.slider.setTooltip ("Side level: 0 % is mono, 100 % untouched, 200 % twice as wide. The mono sum never changes.");
    outputKnob.slider.setTooltip ("Output level, after Mono bass and Width");

    warningStrip.backButton.onClick = [this] { backToStereo(); };
    monoDropView.resetButton.onClick = [this] { resetWorstMonoDrop(); };
    // Clicking the balance view clears both latched clip flags in the processor's meters.
    balanceView.onClick = [this]
    {
        processor.meters.clipLeft = false;
        processor.meters.clipRight = false;
    };

    balanceView.setTooltip ("Balance: which side is louder (K-weighted). Peaks per channel in dBFS. Click to clear CLIP.");
    correlationReadout.setTooltip ("Phase correlation of your mix: +1 mono, 0 very wide, below 0 parts cancel in mono");
    monoDropView.setTooltip ("How much quieter your mix gets in mono (loudness, K-weighted), and the worst value since Reset");

    verdictBar.fixButton.onClick = [this] { applySuggestedFix(); };

    // The buffer has room for the most points one tick can deliver, at two floats per point.
    scopeBuffer.resize (2 * (size_t) maxScopePointsPerTick, 0.0f);

    addAndMakeVisible (versionHotspot);
    // The update button stays hidden until the checker reports an available release.
    addChildComponent (updateButton);

    versionHotspot.setTooltip (juce::String ("Tessaline ") + JucePlugin_VersionString + ": version and updates");
    versionHotspot.onClick = [this] { updateChecker.showMenu (&versionHotspot); };
    updateButton.onClick = [this] { updateChecker.showMenu (&updateButton); };
    // Both checker callbacks run resized again after changing the button.
    updateChecker.onUpdateAvailable = [this] (const LarkUpdate::Release& release)
    {
        updateButton.showRelease (release);
        resized();
    };
    updateChecker.onNoUpdate = [this]
    {
        updateButton.setVisible (false);
        resized();
    };

    // The editor is a meter: clicks must never pull the keyboard focus away from the host.
    std::function<void (juce::Component&)> noFocus = [&noFocus] (juce::Component& c)
    {
        c.setWantsKeyboardFocus (false);
        c.setMouseClickGrabsKeyboardFocus (false);

        for (auto* child : c.getChildren())
            noFocus (*child);
    };
    // The recursion reaches only the children that exist at this point; a child added later keeps
    // its default focus settings.
    noFocus (*this);

    updateThemeButtonText();
    backdrop.repaint();
    repaint();

    // Changing the size from zero runs resized, which places every child and fills in the card
    // list.
    setSize (designWidth, designHeight);

    // The checker is started last, after its callbacks have been set.
    updateChecker.start();
}

EditorContent::~EditorContent() = default;

// Records the card for the backdrop and returns the bounds unchanged, so the caller can reuse
// them.
juce::Rectangle<int> EditorContent::addCard (juce::Rectangle<int> bounds, const juce::String& title, const juce::String& subtitle)
{
    backdrop.cards.push_back ({ bounds, title, subtitle });
    return bounds;
}

void EditorContent::resized()
{
    backdrop.setBounds (getLocalBounds());
    // The cards are rebuilt from scratch on every layout, so they never pile up across calls.
    backdrop.cards.clear();

    themeButton.setBounds (themeButtonBounds);
    compactButton.setBounds (compactButtonBounds);
    versionHotspot.setBounds (versionHotspotBounds);
    updateButton.setBounds (updateButtonBounds);

    addCard ({ 16, 62, 1048, 58 }, {}, {});
    // The verdict bar is 4 px shorter than its card.
    verdictBar.setBounds (16, 62, 1048, 54);

    addCard ({ 16, 128, 1048, 128 }, "Listen", "For checking by ear: offline exports always get your mix");
    listenSelector.setBounds (30, 160, 744, 58);
    swapTile.setBounds (790, 160, 126, 58);
    flipTile.setBounds (924, 160, 126, 58);
    warningStrip.setBounds (30, 224, 1020, 28);

    addCard ({ 16, 264, 296, 300 }, "Vectorscope", {});
    goniometer.setBounds (37, 298, 254, 254);

    addCard ({ 320, 264, 744, 300 }, "Correlation", "Last 8 seconds: full mix and low band");
    correlationReadout.setBounds (336, 298, 170, 254);
    historyGraph.setBounds (516, 298, 532, 254);

    addCard ({ 16, 572, 344, 176 }, "Correlation by band", "Clubs play the low end in mono");
    bandMeters.setBounds (32, 606, 312, 132);

    addCard ({ 368, 572, 218, 176 }, "Mono drop", {});
    monoDropView.setBounds (384, 604, 186, 134);

    addCard ({ 594, 572, 218, 176 }, "Balance and peaks", {});
    balanceView.setBounds (610, 604, 186, 134);

    addCard ({ 820, 572, 244, 176 }, "Fix", "Printed to the output");
    // Each knob is 76 wide unless the strip runs out: here x goes 828, 904, 980, and the last knob
    // ends exactly at 1056. A larger knobWidth would shrink the later knobs, down to zero width.
    auto x = knobStripX;
    const auto stripEnd = knobStripX + knobStripWidth;

    for (auto* knob : { &monoBassKnob, &widthKnob, &outputKnob })
    {
        const auto w = juce::jmax (0, juce::jmin (knobWidth, stripEnd - x));
        knob->setBounds (x, knobY, w, knobHeight);
        x += w;
    }

    // Moved behind every child and repainted, so its cached picture shows the new cards.
    backdrop.toBack();
    backdrop.repaint();
}

void EditorContent::updateThemeButtonText()
{
    themeButton.setButtonText (Theme::current().isDark ? "Light" : "Dark");
}

void EditorContent::lookAndFeelChanged()
{
    updateThemeButtonText();
    backdrop.repaint();
    repaint();
}

//==============================================================================
void EditorContent::backToStereo()
{
    // Sets listen, swap and flip to the real value 0, converted to the normalised range. Each
    // change is wrapped in a gesture so the host records it as one edit.
    for (auto* id : { "listen", "swap", "flip" })
    {
        auto& parameter = parameterOf (processor, id);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (0.0f));
        parameter.endChangeGesture();
    }
}

void EditorContent::resetWorstMonoDrop()
{
    // The audio thread carries out the reset when it sees this flag.
    processor.engine.resetLowestRequested.exchange (true);

    // Show the cleared worst value at once, not only after the audio thread took the request.
    const auto& latest = processor.meters.latest;
    monoDropView.setValues (latest.hasSignal, latest.monoDropDb, 0.0f);
}

void EditorContent::applySuggestedFix()
{
    const auto snapshot = processor.getParameterSnapshot();
    // For example, a mono bass setting of 20 Hz counts as off and becomes 120 Hz, while 80 Hz is
    // moved to the current low split.
    const auto target = snapshot.monoBassHz < monoBassOffBelowHz ? suggestedMonoBassHz : snapshot.lowSplitHz;
    applyParameterValue (parameterOf (processor, "monoBass"), target);
}

//==============================================================================
void EditorContent::update()
{
    const auto snapshot = processor.getParameterSnapshot();
    const auto& meters = processor.meters;
    const auto& latest = meters.latest;
    constexpr int historySize = MeterState::historySize;

    updateHistory();

    // At most the buffer's capacity is read; count is the number of points actually written.
    const auto count = processor.engine.readScopePoints (reinterpret_cast<ScopePoint*> (scopeBuffer.data()),
                                                         (int) scopeBuffer.size() / 2);
    goniometer.addPoints (reinterpret_cast<const ScopePoint*> (scopeBuffer.data()), count);
    goniometer.fade();

    auto lowest = noLowestYet;

    // NaN marks an empty history slot and is skipped. If every slot is empty, lowest stays at 2
    // and the readout is told there is no minimum.
    for (int i = 0; i < historySize; ++i)
        if (! std::isnan (meters.fullHistory[i]))
            lowest = juce::jmin (meters.fullHistory[i], lowest);

    correlationReadout.setValues (latest.hasSignal, latest.corrFull, lowest <= 1.0f, lowest);

    const float correlations[BandMeters::numBands] { latest.corrLow, latest.corrMid, latest.corrHigh };
    const float levels[BandMeters::numBands] { latest.levelLowDb, latest.levelMidDb, latest.levelHighDb };
    bool active[BandMeters::numBands] {};

    for (int b = 0; b < BandMeters::numBands; ++b)
        active[b] = latest.hasSignal && levels[b] > bandActiveFloorDb && levels[b] > latest.levelFullDb - bandBelowFullLimitDb;

    bandMeters.setValues (correlations, active);

    // While a reset request is still pending, the worst value is shown as 0, so the cleared value
    // from resetWorstMonoDrop does not jump back to the old one.
    const auto worst = processor.engine.resetLowestRequested.load() ? 0.0f : processor.engine.lowestMonoDrop.load();
    monoDropView.setValues (latest.hasSignal, latest.monoDropDb, worst);

    // The balance is right loudness minus left loudness, so a positive value means the right side
    // is louder.
    balanceView.setValues (latest.hasSignal, latest.loudnessRightDb - latest.loudnessLeftDb,
                           meters.peakMeterLeftDb, meters.peakMeterRightDb,
                           meters.peakHoldLeftDb, meters.peakHoldRightDb,
                           meters.clipLeft, meters.clipRight);

    warningStrip.setMonitor (snapshot.listen, snapshot.swap, snapshot.flip);

    const auto& verdict = meters.verdict;
    verdictBar.setVerdict (verdict.severity, verdict.title, verdict.message, verdict.advice, verdict.fix);
}

void EditorContent::updateHistory()
{
    const auto& meters = processor.meters;
    const bool newFrames = meters.framesThisTick > 0;

    // There is nothing to do when no frames arrived and no refresh was requested.
    if (! newFrames && ! refreshPending)
        return;

    const auto hasData = std::any_of (std::begin (meters.fullHistory), std::end (meters.fullHistory),
                                      [] (float v) { return ! std::isnan (v); });
    bool repaintGraph = false;

    // A pending refresh forces a redraw whenever there is data.
    if (refreshPending && hasData)
    {
        repaintGraph = true;
    }
    else if (newFrames && hasData)
    {
        // With new data the graph is redrawn on every second such tick, or at once when data first
        // appears.
        ++tickCount;
        repaintGraph = (tickCount % 2) == 0 || hasData != historyHadData;
    }
    else if (newFrames)
    {
        // New frames arrived but every slot is NaN: the graph is redrawn only if it still showed
        // data, and after that historyHadData becomes false.
        repaintGraph = historyHadData;
    }

    if (repaintGraph)
    {
        historyGraph.setHistory (meters.fullHistory, meters.lowHistory, meters.historyWritePos);
        historyHadData = hasData;
    }

    // The flag is cleared even when nothing was redrawn, for example when a refresh was requested
    // while the history held no data.
    refreshPending = false;
}

//==============================================================================
void setTheme (juce::Component& from, bool dark)
{
    Theme::select (dark);
    saveDarkTheme (dark);

    // Only a LarkLookAndFeel has its colours reapplied; any other look and feel is left as it is.
    if (auto* lark = dynamic_cast<LarkLookAndFeel*> (&from.getLookAndFeel()))
        lark->applyThemeColours();

    // Starts at the parent when there is one, so its other children also get lookAndFeelChanged
    // and repaint their backdrops.
    auto& target = from.getParentComponent() != nullptr ? *from.getParentComponent() : from;
    target.sendLookAndFeelChange();
    target.repaint();
}
