/*
 * Turns one moment's smoothed stereo readings and the current parameters into a verdict: a kind, a
 * severity and the texts to show. The checks run in a fixed order from most to least serious, and
 * the first that matches wins, so a mix that both cancels and has wide lows is reported as
 * cancelling. The fixed texts live in one function-local static built on first use. Only the rows
 * that quote a number or a frequency build new strings.
 */
#include "processor/Verdict.h"

#include "processor/ValueText.h"

#include <cmath>

namespace
{
    // Below this Mono bass is off (the parameter's "Off" region).
    constexpr float monoBassOnFromHz = 30.0f;

    // A band quieter than this relative to the whole mix is too quiet to judge.
    constexpr float audibleBandDb = -24.0f;

    // Correlations are on the -1..1 scale and drops are in dB; each constant feeds one test in
    // makeVerdict. Several equal the status-grade boundaries in VerdictGrades.cpp (0.8 and 0.5 for
    // the low band, 0.3 and 0 elsewhere), but they are separate constants, so changing one does
    // not move the other.
    constexpr float waitingUpToPresence = 0.3f;
    constexpr float mostlyCancelsBelowCorr = -0.5f;
    constexpr float cancelsBelowCorr = 0.0f;
    constexpr float cancelsBelowDropDb = -4.5f;
    constexpr float wideLowsBelowCorr = 0.8f;
    constexpr float wideLowsCheckFromCorr = 0.5f;
    constexpr float lowsCancelBelowCorr = 0.0f;
    constexpr float veryWideBelowDropDb = -3.0f;
    constexpr float veryWideBelowCorr = 0.3f;
    constexpr float midsCancelBelowCorr = 0.0f;
    constexpr float monoAboveCorr = 0.98f;
    constexpr float monoAboveDropDb = -0.1f;
    constexpr float solidLowsAboveCorr = 0.95f;

    // Mono bass must sit at least this far below the low split before raising it is suggested.
    constexpr float raiseMonoBassMarginHz = 1.0f;

    // The fixed texts are built once, so a tick only copies references to them.
    struct Texts
    {
        juce::String waitingTitle { "Waiting" };
        juce::String waitingMessage { "Play some audio" };
        juce::String waitingAdvice { "Tessaline reads your mix after Fix, whatever you listen to." };

        juce::String cancelsTitle { "Cancels" };
        juce::String mostlyCancelsMessage { "Most of the mix cancels in mono" };
        juce::String mostlyCancelsAdvice { "One side looks upside down: flip the polarity of one channel at the source, then check again." };
        juce::String partsCancelAdvice { "Check the polarity of layered sounds, phase wideners and very wide reverbs." };

        juce::String wideLowsTitle { "Wide lows" };
        juce::String lowsCancelMessage { "The low end cancels in mono" };
        juce::String lowsWideMessage { "The low end is wide" };
        juce::String noMonoBassAdvice { "Club systems play the bass in mono: try Mono bass at 120 Hz." };
        juce::String noMonoBassFix { "Mono bass 120 Hz" };
        juce::String raiseMonoBassAdvice { "Something between Mono bass and the low band split is still wide: raise Mono bass." };
        juce::String afterMonoBassAdvice { "The low band is still wide after Mono bass: check the band split or the source." };

        juce::String veryWideTitle { "Very wide" };
        juce::String veryWideAdvice { "Fine on headphones, thinner on a mono PA. Lower Width or narrow the widest layers." };

        juce::String midsCancelTitle { "Mids cancel" };
        juce::String midsCancelMessage { "Part of the mids cancels in mono" };
        juce::String midsCancelAdvice { "Vocals, snare and bass harmonics carry a mix in mono: check wideners and doubled parts on them." };

        juce::String monoTitle { "Mono" };
        juce::String monoMessage { "Mono: no stereo at all" };
        juce::String monoAdvice { "Perfect for a kick, a bass or a lead vocal. A full mix usually wants some width above the low end." };

        juce::String safeTitle { "Safe" };
        juce::String safeMessage { "Safe in mono" };
    };

    // C++ builds a function-local static once, on the first call, and makes that construction
    // thread-safe; every later call returns the same object.
    const Texts& texts()
    {
        static const Texts t;
        return t;
    }

    // Fills the fields in Verdict's declared order; leaving fix out gives an empty fix, which
    // offers no one-click fix.
    Verdict make (int kind, int severity, const juce::String& title, const juce::String& message,
                  const juce::String& advice, const juce::String& fix = {})
    {
        return { kind, severity, title, message, advice, fix };
    }
}

Verdict makeVerdict (const VerdictInputs& s, const ParameterSnapshot& p)
{
    const auto& t = texts();

    // Written "not above" so that a NaN presence waits as well.
    if (! (s.presence > waitingUpToPresence))
        return make (VerdictKind::waiting, Severity::none, t.waitingTitle, t.waitingMessage, t.waitingAdvice);

    // Only two rows quote the drop; building it lazily spares the other rows an allocation.
    const auto dropText = [&s] { return formatSigned (s.monoDropDb, 1) + " dB"; };
    // Mono bass counts as on from 30 Hz up, so 29.9 Hz is off and leads to the "try 120 Hz" row.
    const auto monoBassOn = p.monoBassHz >= monoBassOnFromHz;
    // A band at or below -24 dB relative to the mix skips its band test; the -120 dB defaults
    // never pass, and neither does NaN.
    const auto lowAudible = s.lowRelativeDb > audibleBandDb;
    const auto midAudible = s.midRelativeDb > audibleBandDb;

    // The strongest check looks at the full range only: a correlation of -0.7 reports
    // mostlyCancels whatever the bands show.
    if (s.corrFull < mostlyCancelsBelowCorr)
        return make (VerdictKind::mostlyCancels, Severity::notSafe, t.cancelsTitle, t.mostlyCancelsMessage, t.mostlyCancelsAdvice);

    // Either condition is enough: a correlation of -0.2 with a -1 dB drop lands here, and so does
    // 0.6 with a -5 dB drop.
    if (s.corrFull < cancelsBelowCorr || s.monoDropDb < cancelsBelowDropDb)
        return make (VerdictKind::partsCancel, Severity::notSafe, t.cancelsTitle,
                     "Parts cancel in mono (" + dropText() + ")", t.partsCancelAdvice);

    // Reached only with a full correlation of at least 0 and a drop of at least -4.5 dB. For
    // example, corrLow 0.6 gives check with the wide message, 0.3 gives not safe with the wide
    // message, and -0.2 gives not safe with the cancel message.
    if (lowAudible && s.corrLow < wideLowsBelowCorr)
    {
        const auto severity = s.corrLow >= wideLowsCheckFromCorr ? Severity::check : Severity::notSafe;
        const auto& message = s.corrLow < lowsCancelBelowCorr ? t.lowsCancelMessage : t.lowsWideMessage;

        // Which of the three rows follows depends only on the Mono bass and low split parameters,
        // not on the readings.
        if (! monoBassOn)
            return make (VerdictKind::wideLowsNoMonoBass, severity, t.wideLowsTitle, message, t.noMonoBassAdvice, t.noMonoBassFix);

        // Raising is suggested only when Mono bass sits more than 1 Hz below the split. At 100 Hz
        // under a 150 Hz split the fix reads "Mono bass 150 Hz", while 149.5 Hz falls through to
        // the after-Mono-bass row.
        if (p.monoBassHz < p.lowSplitHz - raiseMonoBassMarginHz)
            return make (VerdictKind::wideLowsRaiseMonoBass, severity, t.wideLowsTitle, message, t.raiseMonoBassAdvice,
                         "Mono bass " + juce::String (juce::roundToInt (p.lowSplitHz)) + " Hz");

        return make (VerdictKind::wideLowsAfterMonoBass, severity, t.wideLowsTitle, message, t.afterMonoBassAdvice);
    }

    // Reached only with inaudible lows or lows correlated at 0.8 or more. A drop of -3.5 dB or a
    // correlation of 0.2 lands here.
    if (s.monoDropDb < veryWideBelowDropDb || s.corrFull < veryWideBelowCorr)
        return make (VerdictKind::veryWide, Severity::check, t.veryWideTitle,
                     "Very wide: " + dropText() + " in mono", t.veryWideAdvice);

    // A cancelling mid band is only ever a check, and it is hidden whenever a row above has
    // matched.
    if (midAudible && s.corrMid < midsCancelBelowCorr)
        return make (VerdictKind::midsCancel, Severity::check, t.midsCancelTitle, t.midsCancelMessage, t.midsCancelAdvice);

    // Both tests are strict: a correlation of 0.99 with a -0.05 dB drop is mono, while a drop of
    // exactly -0.1 dB is not.
    if (s.corrFull > monoAboveCorr && s.monoDropDb > monoAboveDropDb)
        return make (VerdictKind::mono, Severity::safe, t.monoTitle, t.monoMessage, t.monoAdvice);

    // The advice quotes the drop without its sign at one decimal, so -1.23 dB reads "Only 1.2 dB
    // quieter". An audible low band above 0.95 adds the solid-low-end phrase.
    const auto solidLows = lowAudible && s.corrLow > solidLowsAboveCorr;
    const auto advice = juce::String (solidLows ? "Solid mono low end, and only " : "Only ")
                      + juce::String (std::abs (s.monoDropDb), 1)
                      + " dB quieter in mono. It holds on a mono PA.";

    return make (VerdictKind::safe, Severity::safe, t.safeTitle, t.safeMessage, advice);
}
