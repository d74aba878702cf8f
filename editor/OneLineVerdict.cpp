/*
 * Turns a verdict kind into one fixed English sentence with a single switch; the three
 * wide-low-end kinds share one text, so the tooltip cannot tell them apart.
 */
#include "editor/OneLineVerdict.h"

#include "processor/Verdict.h"

juce::String oneLineVerdict (int kind)
{
    switch (kind)
    {
        case VerdictKind::mostlyCancels:         return "Most of the mix cancels in mono";
        case VerdictKind::partsCancel:           return "Parts cancel in mono";
        // These three kinds fall through to one shared line.
        case VerdictKind::wideLowsNoMonoBass:
        case VerdictKind::wideLowsRaiseMonoBass:
        case VerdictKind::wideLowsAfterMonoBass: return "The low end is wide";
        case VerdictKind::veryWide:              return "Very wide: thinner on a mono PA";
        case VerdictKind::midsCancel:            return "Part of the mids cancels in mono";
        case VerdictKind::mono:                  return "Mono: no stereo at all";
        case VerdictKind::safe:                  return "Safe in mono";
        // Every value without a case lands here, whether waiting, none or out of range.
        default:                                 return "Play some audio";
    }
}
