/*
 * Tests the processor's verdict logic: makeVerdict's rule table, signed value text, the lamp and
 * severity grade mappings, and the two hysteresis debouncers. In the verdict table, each row gives
 * the inputs and the exact kind, severity and texts expected, and neighbouring rows pin each
 * threshold from both sides. The grade tests check the mappings in both directions, their round
 * trips, and out-of-range or NaN input. KindHysteresis and LampHysteresis are driven by step lists
 * that make one proposal per call. Those tests check on which call the accepted kind or shown lamp
 * changes, which pins both debouncers' 36-proposal hold counts.
 */
#include "processor/KindHysteresis.h"
#include "processor/LampHysteresis.h"
#include "processor/ValueText.h"
#include "processor/Verdict.h"
#include "processor/VerdictGrades.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    // Expected texts are written with the real characters; GCC encodes literals as UTF-8.
    juce::String utf8 (const char* text)
    {
        // fromUTF8 decodes the bytes into characters, so expected and actual texts compare
        // character by character.
        return juce::String::fromUTF8 (text);
    }

    // NaN is used for broken readings: a NaN presence, a NaN full-band correlation and a NaN host
    // value are each given a defined result below.
    const auto notANumber = std::numeric_limits<float>::quiet_NaN();

    // These advice texts are shared by several rows, and each must match the verdict's advice
    // exactly.
    const char* const waitingAdvice = "Tessaline reads your mix after Fix, whatever you listen to.";
    const char* const mostlyCancelsAdvice = "One side looks upside down: flip the polarity of one channel at the source, then check again.";
    const char* const partsCancelAdvice = "Check the polarity of layered sounds, phase wideners and very wide reverbs.";
    const char* const noMonoBassAdvice = "Club systems play the bass in mono: try Mono bass at 120 Hz.";
    const char* const raiseAdvice = "Something between Mono bass and the low band split is still wide: raise Mono bass.";
    const char* const afterAdvice = "The low band is still wide after Mono bass: check the band split or the source.";
    const char* const veryWideAdvice = "Fine on headphones, thinner on a mono PA. Lower Width or narrow the widest layers.";
    const char* const midsAdvice = "Vocals, snare and bass harmonics carry a mix in mono: check wideners and doubled parts on them.";
    const char* const monoAdvice = "Perfect for a kick, a bass or a lead vocal. A full mix usually wants some width above the low end.";

    // One row of the verdict table: the seven VerdictInputs in their constructor order, the two
    // frequency parameters, then the expected outputs.
    struct VerdictCase
    {
        const char* name;
        float corrFull, corrLow, corrMid, monoDropDb, lowRelativeDb, midRelativeDb, presence;
        float monoBassHz, lowSplitHz;
        // Kind and severity are compared as plain ints; severity runs from 0 for the waiting rows
        // to 3 for the cancelling ones.
        int kind, severity;
        const char* title;
        const char* message;
        const char* advice;
        const char* fix;
    };

    // At -120 dB the band stays below the -24 dB level that lowsAtAudibleThresholdIgnored shows
    // still counts as quiet.
    constexpr float q = -120.0f; // a band far below the mix
    constexpr float all = 1.0f;  // full presence

    // Rows sit next to their thresholds so that each limit is pinned from both sides. Presence 0.3
    // waits and 0.31 reads; full correlation -0.6 mostly cancels and -0.5 only parts cancel; 0.29
    // is very wide and 0.3 safe. A drop of -5.0 dB cancels, -4.5 dB is very wide and -3.0 dB is
    // safe. Mono bass at 29.9 Hz counts as off and 30 Hz as on. Where rules overlap, the earlier
    // kind wins: wideLowsBeatVeryWide has a very wide full band but reports wide lows.
    const VerdictCase verdictCases[] =
    {
        // name                            full   low    mid   drop   lowRel midRel pres   mb      split   kind  sev title         message                                          advice              fix
        { "presenceAtThresholdWaits",        0.5f,  0.5f,  0.5f, -1.0f, q,     q,     0.3f,  0.0f,   150.0f, 0,    0, "Waiting",     "Play some audio",                               waitingAdvice,      "" },
        { "nanPresenceWaits",                0.5f,  0.5f,  0.5f, -1.0f, q,     q,     notANumber,   0.0f,   150.0f, 0,    0, "Waiting",     "Play some audio",                               waitingAdvice,      "" },
        { "justPresentIsSafe",               0.5f,  0.5f,  0.5f, -1.0f, q,     q,     0.31f, 0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "mostlyCancelsEvenWithMonoBass",  -0.6f,  0.9f,  0.5f, -1.0f, -10.0f, q,    all,   120.0f, 150.0f, 1,    3, "Cancels",     "Most of the mix cancels in mono",               mostlyCancelsAdvice, "" },
        { "corrMinusHalfIsPartsCancel",     -0.5f,  0.5f,  0.5f, -1.0f, q,     q,     all,   0.0f,   150.0f, 2,    3, "Cancels",     "Parts cancel in mono (\u22121.0 dB)",           partsCancelAdvice,  "" },
        { "negativeCorrIsPartsCancel",      -0.2f,  0.5f,  0.5f, -2.1f, q,     q,     all,   0.0f,   150.0f, 2,    3, "Cancels",     "Parts cancel in mono (\u22122.1 dB)",           partsCancelAdvice,  "" },
        { "tinyDropHasNoSign",              -0.2f,  0.5f,  0.5f, -0.04f, q,    q,     all,   0.0f,   150.0f, 2,    3, "Cancels",     "Parts cancel in mono (0.0 dB)",                 partsCancelAdvice,  "" },
        { "deepDropIsPartsCancel",           0.9f,  0.5f,  0.5f, -5.0f, q,     q,     all,   0.0f,   150.0f, 2,    3, "Cancels",     "Parts cancel in mono (\u22125.0 dB)",           partsCancelAdvice,  "" },
        { "dropAtCancelThresholdIsVeryWide", 0.9f,  0.5f,  0.5f, -4.5f, q,     q,     all,   0.0f,   150.0f, 6,    2, "Very wide",   "Very wide: \u22124.5 dB in mono",               veryWideAdvice,     "" },
        { "dropMinusFourIsVeryWide",         0.9f,  0.5f,  0.5f, -4.0f, q,     q,     all,   0.0f,   150.0f, 6,    2, "Very wide",   "Very wide: \u22124.0 dB in mono",               veryWideAdvice,     "" },
        { "dropAtVeryWideThresholdIsSafe",   0.9f,  0.5f,  0.5f, -3.0f, q,     q,     all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 3.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "lowCorrIsVeryWide",               0.29f, 0.5f,  0.5f, -1.0f, q,     q,     all,   0.0f,   150.0f, 6,    2, "Very wide",   "Very wide: \u22121.0 dB in mono",               veryWideAdvice,     "" },
        { "corrAtVeryWideThresholdIsSafe",   0.3f,  0.5f,  0.5f, -1.0f, q,     q,     all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "wideLowsWithoutMonoBass",         0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   0.0f,   150.0f, 3,    2, "Wide lows",   "The low end is wide",                           noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "cancellingLowsWithoutMonoBass",   0.9f, -0.1f,  0.5f, -1.0f, -10.0f, q,    all,   0.0f,   150.0f, 3,    3, "Wide lows",   "The low end cancels in mono",                   noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "lowCorrZeroIsWideNotCancelling",  0.9f,  0.0f,  0.5f, -1.0f, -10.0f, q,    all,   0.0f,   150.0f, 3,    3, "Wide lows",   "The low end is wide",                           noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "lowCorrHalfIsCheck",              0.9f,  0.5f,  0.5f, -1.0f, -10.0f, q,    all,   0.0f,   150.0f, 3,    2, "Wide lows",   "The low end is wide",                           noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "monoBassJustBelowOnCountsAsOff",  0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   29.9f,  150.0f, 3,    2, "Wide lows",   "The low end is wide",                           noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "monoBassBelowSplitRaise",         0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   100.0f, 150.0f, 4,    2, "Wide lows",   "The low end is wide",                           raiseAdvice,        "Mono bass 150 Hz" },
        { "monoBassAtThirtyIsOn",            0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   30.0f,  150.0f, 4,    2, "Wide lows",   "The low end is wide",                           raiseAdvice,        "Mono bass 150 Hz" },
        { "raiseFixRoundsHalfToEvenDown",    0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   100.0f, 150.5f, 4,    2, "Wide lows",   "The low end is wide",                           raiseAdvice,        "Mono bass 150 Hz" },
        { "raiseFixRoundsHalfToEvenUp",      0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   100.0f, 151.5f, 4,    2, "Wide lows",   "The low end is wide",                           raiseAdvice,        "Mono bass 152 Hz" },
        { "monoBassNearSplitIsAfter",        0.9f,  0.6f,  0.5f, -1.0f, -10.0f, q,    all,   149.0f, 150.0f, 5,    2, "Wide lows",   "The low end is wide",                           afterAdvice,        "" },
        { "cancellingLowsAfterMonoBass",     0.9f, -0.3f,  0.5f, -1.0f, -10.0f, q,    all,   200.0f, 150.0f, 5,    3, "Wide lows",   "The low end cancels in mono",                   afterAdvice,        "" },
        { "quietWideLowsAreIgnored",         0.9f,  0.1f,  0.5f, -1.0f, -30.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "lowsAtAudibleThresholdIgnored",   0.9f,  0.1f,  0.5f, -1.0f, -24.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "lowCorrAtWideThresholdIsFine",    0.9f,  0.8f,  0.5f, -1.0f, -10.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "wideLowsBeatVeryWide",            0.2f,  0.6f,  0.5f, -3.5f, -10.0f, q,    all,   0.0f,   150.0f, 3,    2, "Wide lows",   "The low end is wide",                           noMonoBassAdvice,   "Mono bass 120 Hz" },
        { "midsCancel",                      0.9f,  0.9f, -0.1f, -1.0f, q,     -10.0f, all,  0.0f,   150.0f, 7,    2, "Mids cancel", "Part of the mids cancels in mono",              midsAdvice,         "" },
        { "quietMidsAreIgnored",             0.9f,  0.9f, -0.1f, -1.0f, q,     -30.0f, all,  0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "midCorrZeroIsFine",               0.9f,  0.9f,  0.0f, -1.0f, q,     -10.0f, all,  0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "mono",                            0.99f, 0.5f,  0.5f, -0.05f, q,    q,     all,   0.0f,   150.0f, 8,    1, "Mono",        "Mono: no stereo at all",                        monoAdvice,         "" },
        { "nearlyMonoWithDropIsSafe",        0.99f, 0.5f,  0.5f, -0.2f, q,     q,     all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 0.2 dB quieter in mono. It holds on a mono PA.", "" },
        { "corrAtMonoThresholdIsSafe",       0.98f, 0.5f,  0.5f,  0.0f, q,     q,     all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 0.0 dB quieter in mono. It holds on a mono PA.", "" },
        { "solidLowsAdvice",                 0.9f,  0.97f, 0.5f, -1.3f, -10.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Solid mono low end, and only 1.3 dB quieter in mono. It holds on a mono PA.", "" },
        { "lowCorrAtSolidThresholdIsPlain",  0.9f,  0.95f, 0.5f, -1.3f, -10.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.3 dB quieter in mono. It holds on a mono PA.", "" },
        { "quietSolidLowsArePlain",          0.9f,  0.97f, 0.5f, -1.3f, -30.0f, q,    all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.3 dB quieter in mono. It holds on a mono PA.", "" },
        { "nanCorrelationFallsToSafe",       notANumber,   0.5f,  0.5f, -1.0f, q,     q,     all,   0.0f,   150.0f, 9,    1, "Safe",        "Safe in mono",                                  "Only 1.0 dB quieter in mono. It holds on a mono PA.", "" },
    };
}

// Only the two frequency parameters are set for each row, so every other ParameterSnapshot field
// keeps its default.
TEST (Verdict, RulesPickTheFirstMatchingRowWithItsExactTexts)
{
    for (const auto& c : verdictCases)
    {
        // The trace names the row in any failure raised inside this loop iteration.
        SCOPED_TRACE (c.name);

        const VerdictInputs s { c.corrFull, c.corrLow, c.corrMid, c.monoDropDb, c.lowRelativeDb, c.midRelativeDb, c.presence };
        ParameterSnapshot p;
        p.monoBassHz = c.monoBassHz;
        p.lowSplitHz = c.lowSplitHz;

        // The fix suggests a mono bass setting: 120 Hz when mono bass is off, or the low split
        // rounded half to even when mono bass sits well below it (150.5 gives 150, 151.5 gives
        // 152). It is empty when mono bass is near or above the split; 149 Hz against 150 already
        // counts as near.
        const auto v = makeVerdict (s, p);
        EXPECT_EQ (v.kind, c.kind);
        EXPECT_EQ (v.severity, c.severity);
        EXPECT_EQ (v.title, utf8 (c.title));
        // Drops print to one decimal with the true minus sign, but a drop that rounds to zero,
        // such as -0.04, prints unsigned as 0.0.
        EXPECT_EQ (v.message, utf8 (c.message));
        // Safe advice quotes the drop as a positive number of dB. It opens with the solid-low-end
        // clause only when low correlation is above 0.95 and the low band is loud enough to count.
        EXPECT_EQ (v.advice, utf8 (c.advice));
        EXPECT_EQ (v.fix, utf8 (c.fix));
    }
}

TEST (ValueText, SharedSignsAreTheTrueCharacters)
{
    // Each sign is a single character, U+2212 for the minus and U+2013 for the dash; the raw UTF-8
    // of the minus is its three-byte form.
    EXPECT_EQ (minusSign.length(), 1);
    EXPECT_EQ ((int) minusSign[0], 0x2212);
    EXPECT_STREQ (minusSign.toRawUTF8(), "\xe2\x88\x92");
    EXPECT_EQ (noValueDash.length(), 1);
    EXPECT_EQ ((int) noValueDash[0], 0x2013);
}

TEST (ValueText, FormatSignedTable)
{
    // Rounding happens before the sign is chosen. So -0.004 and -0.0 print as an unsigned zero,
    // while -0.006 rounds to 0.01 and keeps its minus.
    const struct { float value; int decimals; const char* expected; } cases[] =
    {
        { 0.004f,    2, "0.00" },
        { -0.006f,   2, "\u22120.01" },
        { -0.004f,   2, "0.00" },
        { -0.0f,     2, "0.00" },
        { 0.0f,      0, "0" },
        { 1.0f,      0, "+1" },
        { -1.0f,     0, "\u22121" },
        { 0.5f,      0, "+0.5" },
        { -0.5f,     0, "\u22120.5" },
        { -0.5f,     1, "\u22120.5" },
        { -0.04f,    1, "0.0" },
        { 0.06f,     1, "+0.1" },
        { -12.0f,    1, "\u221212.0" },
        { 0.25f,     2, "+0.25" },
        { 123456.7f, 0, "+123457" },
    };

    // Non-zero values gain a plus sign. With 0 decimals, 0.5 still prints as +0.5, while 123456.7
    // rounds to +123457.
    for (const auto& c : cases)
    {
        // The trace shows the failing row's value to six decimals, together with its decimal
        // count.
        SCOPED_TRACE (juce::String (c.value, 6) + " with " + juce::String (c.decimals));
        EXPECT_EQ (formatSigned (c.value, c.decimals), utf8 (c.expected));
    }
}

TEST (VerdictGrades, LampAndSeverityMappings)
{
    // Of the severities tested, only 1 maps to safe and only 3 to not safe; 0, 2 and the
    // out-of-range -1 and 4 all map to check.
    const struct { int severity; int lamp; } forSeverity[] =
        { { -1, Lamp::check }, { 0, Lamp::check }, { 1, Lamp::safe }, { 2, Lamp::check }, { 3, Lamp::notSafe }, { 4, Lamp::check } };

    for (const auto& c : forSeverity)
        EXPECT_EQ (lampForSeverity (c.severity), c.lamp) << "severity " << c.severity;

    // Lamp numbers outside the three known ones fall back to check in every mapping: severity 2,
    // value 0.5 and the name Check.
    const struct { int lamp; int severity; float value; const char* name; } forLamp[] =
    {
        { Lamp::safe,    1, 1.0f, "Safe" },
        { Lamp::check,   2, 0.5f, "Check" },
        { Lamp::notSafe, 3, 0.0f, "Not safe" },
        { -1,            2, 0.5f, "Check" },
        { 7,             2, 0.5f, "Check" },
    };

    for (const auto& c : forLamp)
    {
        SCOPED_TRACE (c.lamp);
        EXPECT_EQ (severityForLamp (c.lamp), c.severity);
        EXPECT_EQ (lampToValue (c.lamp), c.value);
        EXPECT_EQ (lampName (c.lamp), c.name);
    }

    // For the three known lamps, the value and name mappings are exact inverses of each other.
    for (int lamp : { (int) Lamp::safe, (int) Lamp::check, (int) Lamp::notSafe })
    {
        EXPECT_EQ (lampFromValue (lampToValue (lamp)), lamp);
        EXPECT_EQ (lampFromText (lampName (lamp)), lamp);
    }
}

// The host's "verdict" parameter shows and parses its value through these mappings.
TEST (VerdictGrades, VerdictParameterTexts)
{
    // Host values split at 0.25 and 0.75: from 0.75 up reads safe, from 0.25 to below 0.75 reads
    // check, and anything below 0.25, including NaN, reads not safe.
    const struct { float value; const char* text; } toText[] =
    {
        { 1.0f, "Safe" }, { 0.75f, "Safe" }, { 0.74f, "Check" }, { 0.5f, "Check" },
        { 0.25f, "Check" }, { 0.24f, "Not safe" }, { 0.0f, "Not safe" }, { notANumber, "Not safe" },
    };

    for (const auto& c : toText)
        EXPECT_EQ (lampName (lampFromValue (c.value)), c.text) << "value " << c.value;

    // Lamp names parse regardless of case. Any other text is read as a number and graded by the
    // same bands, with leading spaces allowed. Empty text, an unknown word and -3 all give not
    // safe.
    const struct { const char* text; float value; } fromText[] =
    {
        { "not safe", 0.0f }, { "NOT SAFE", 0.0f }, { "Not safe", 0.0f }, { "CHECK", 0.5f }, { "check", 0.5f },
        { "safe", 1.0f }, { "Safe", 1.0f }, { "0.8", 1.0f }, { "  0.75", 1.0f }, { "0.3", 0.5f },
        { "0.1", 0.0f }, { "-3", 0.0f }, { "", 0.0f }, { "mono", 0.0f },
    };

    for (const auto& c : fromText)
        EXPECT_EQ (lampToValue (lampFromText (c.text)), c.value) << "text '" << c.text << "'";
}

TEST (VerdictGrades, StatusGradesOfSingleReadings)
{
    // Each boundary belongs to the worse grade: -1.99 dB is 1, -2.0 dB is 2, and -4.0 dB and below
    // is 3.
    const struct { float dropDb; int severity; } drops[] =
        { { 0.0f, 1 }, { -1.99f, 1 }, { -2.0f, 2 }, { -3.99f, 2 }, { -4.0f, 3 }, { -60.0f, 3 } };

    for (const auto& c : drops)
        EXPECT_EQ (severityForMonoDrop (c.dropDb), c.severity) << "drop " << c.dropDb;

    // The full band keeps grade 1 down to 0.3 and turns 3 only below 0. The low band is stricter:
    // grade 1 down to 0.8, and 3 below 0.5, so 0.3 already counts as 3.
    const struct { float correlation; bool lowBand; int severity; } correlations[] =
    {
        { 1.0f, false, 1 }, { 0.3f, false, 1 }, { 0.29f, false, 2 }, { 0.0f, false, 2 }, { -0.01f, false, 3 },
        { 1.0f, true, 1 },  { 0.8f, true, 1 },  { 0.79f, true, 2 },  { 0.5f, true, 2 },  { 0.49f, true, 3 },
        { 0.3f, true, 3 },
    };

    for (const auto& c : correlations)
        EXPECT_EQ (severityForCorrelation (c.correlation, c.lowBand), c.severity)
            << "correlation " << c.correlation << (c.lowBand ? " low band" : "");
}

namespace
{
    // One run of identical proposals: kind is offered times times in a row.
    struct KindStep
    {
        int kind;
        int times;
    };

    // Offers each step's kind the given number of times; returns the result of the last offer.
    bool offerAll (KindHysteresis& h, const std::vector<KindStep>& steps)
    {
        // For an empty step list, the function returns false because no offer is made.
        auto result = false;

        for (const auto& step : steps)
            for (int i = 0; i < step.times; ++i)
                result = h.offer (step.kind);

        return result;
    }
}

TEST (KindHysteresis, DebounceSequences)
{
    using K = VerdictKind::Value;

    // lastResult is what the final offer returned, which is true exactly when the offered kind is
    // the accepted one after that call.
    const struct
    {
        const char* name;
        std::vector<KindStep> steps;
        bool lastResult;
        int accepted;
    } cases[] =
    {
        { "firstProposalAcceptedAtOnce",     { { K::waiting, 1 } },                                       true,  K::waiting },
        { "acceptedKindStaysAccepted",       { { K::safe, 1 }, { K::safe, 100 } },                        true,  K::safe },
        { "newKindNeeds36Proposals",         { { K::safe, 1 }, { K::veryWide, 35 } },                     false, K::safe },
        { "newKindAcceptedOn36th",           { { K::safe, 1 }, { K::veryWide, 36 } },                     true,  K::veryWide },
        { "thirdKindRestartsCount",          { { K::safe, 1 }, { K::veryWide, 35 }, { K::midsCancel, 1 }, { K::veryWide, 35 } }, false, K::safe },
        { "restartedCountCompletes",         { { K::safe, 1 }, { K::veryWide, 35 }, { K::midsCancel, 1 }, { K::veryWide, 36 } }, true,  K::veryWide },
        { "interruptingKindCanWinInstead",   { { K::safe, 1 }, { K::veryWide, 10 }, { K::midsCancel, 36 } },                    true,  K::midsCancel },
    };

    // The first offer is accepted at once. A different kind needs 36 offers with no other
    // non-accepted kind in between; an interrupting kind restarts the count and can complete it
    // itself.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KindHysteresis h;
        EXPECT_EQ (offerAll (h, c.steps), c.lastResult);
        EXPECT_EQ (h.accepted, c.accepted);
    }
}

TEST (KindHysteresis, InterleavedAcceptedKindNeitherCountsNorRestarts)
{
    KindHysteresis h;
    h.offer (VerdictKind::safe);

    // Offers of the accepted kind between candidate offers return true but leave the candidate
    // count as it was, so 35 interleaved candidate offers plus one more still reach 36.
    for (int i = 1; i <= 35; ++i)
    {
        EXPECT_FALSE (h.offer (VerdictKind::veryWide)) << "proposal " << i;
        EXPECT_TRUE (h.offer (VerdictKind::safe));
    }

    EXPECT_EQ (h.candidateCount, 35);
    EXPECT_TRUE (h.offer (VerdictKind::veryWide));
    EXPECT_EQ (h.accepted, VerdictKind::veryWide);
}

namespace
{
    // One run of identical lamp updates, together with the lamp it should leave shown and the
    // update at which that lamp first appeared.
    struct LampStep
    {
        int lamp;
        bool kindChanged;
        int times;
        int expectedLamp;   // after the last of the step's updates
        int lampChangedAt;  // 1-based update within the step at which the lamp changed; 0: none
    };

    // Runs each step in order, then checks the lamp left after it and the first update within it
    // that changed the lamp.
    void runLampSteps (LampHysteresis& h, const std::vector<LampStep>& steps)
    {
        for (size_t s = 0; s < steps.size(); ++s)
        {
            const auto& step = steps[s];
            int changedAt = 0;

            for (int i = 1; i <= step.times; ++i)
            {
                const auto before = h.lamp;
                h.update (step.lamp, step.kindChanged && i == 1); // the kind changes once, on the first update
                // Only the first change within a run is recorded in changedAt.
                if (h.lamp != before && changedAt == 0)
                    changedAt = i;
            }

            EXPECT_EQ (h.lamp, step.expectedLamp) << "after step " << s;
            EXPECT_EQ (changedAt, step.lampChangedAt) << "in step " << s;
        }
    }
}

TEST (LampHysteresis, DebounceSequences)
{
    // Each step reads as: proposed lamp, kind changed, number of updates, lamp expected after
    // them, and the update that changed it.
    constexpr int safe = Lamp::safe, check = Lamp::check, notSafe = Lamp::notSafe;

    const struct
    {
        const char* name;
        std::vector<LampStep> steps;
    } cases[] =
    {
        { "firstUpdateTakesProposalAtOnce",
          { { notSafe, false, 1, notSafe, 1 } } },
        { "waitingInitialisesAtCheck",
          { { check, true, 1, check, 0 } } },
        { "kindChangeAfterLongRestFollowsAtOnce",
          { { check, true, 1, check, 0 }, { safe, true, 1, safe, 1 } } },
        { "kindChangeSoonAfterChangeWaitsForSpacing",
          // Changed to safe, then 10 quiet ticks; the change to check waits until 36 ticks since.
          { { check, true, 1, check, 0 }, { safe, true, 1, safe, 1 }, { safe, false, 10, safe, 0 },
            { check, true, 26, check, 26 } } },
        { "justChangedLampHoldsEvenWhenKindChangesAgain",
          { { check, true, 1, check, 0 }, { safe, true, 1, safe, 1 },
            { notSafe, true, 35, safe, 0 }, { notSafe, false, 1, notSafe, 1 } } },
        { "gradeChangeWithinKindNeeds36Proposals",
          { { check, true, 1, check, 0 }, { notSafe, false, 35, check, 0 }, { notSafe, false, 1, notSafe, 1 } } },
        { "gradeChangeRestartsWhenLampProposedBetween",
          { { check, true, 1, check, 0 }, { notSafe, false, 35, check, 0 }, { check, false, 1, check, 0 },
            { notSafe, false, 35, check, 0 }, { notSafe, false, 1, notSafe, 1 } } },
        { "otherCandidateRestartsCount",
          { { check, true, 1, check, 0 }, { notSafe, false, 35, check, 0 }, { safe, false, 35, check, 0 },
            { safe, false, 1, safe, 1 } } },
        { "kindChangeBackToSameLampClearsFlag",
          // The kind changed while the lamp already matched: a later grade change is a plain one.
          { { check, true, 1, check, 0 }, { check, true, 1, check, 0 }, { notSafe, false, 35, check, 0 },
            { notSafe, false, 1, notSafe, 1 } } },
        { "kindChangeDuringCandidacySettlesAtOnce",
          { { check, true, 1, check, 0 }, { notSafe, false, 5, check, 0 }, { notSafe, true, 1, notSafe, 1 } } },
    };

    // Taken together, the cases show these rules. A kind change moves the lamp at once unless the
    // lamp changed fewer than 36 updates earlier; in that case it moves on the 36th update counted
    // from that change. Within one kind, a new lamp needs 36 proposals in a row, and any other
    // lamp proposed in between restarts the count. A kind change during a candidacy settles at
    // once. A kind change that proposes the lamp already shown leaves no pending change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a fresh debouncer, whose lamp is check before any update; that is
        // why proposing check first records no change.
        LampHysteresis h;
        runLampSteps (h, c.steps);
    }
}
