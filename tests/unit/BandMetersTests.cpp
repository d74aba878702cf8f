/*
 * Tests for a three-row view that shows one correlation per band (low, mid, high): per-band
 * grading, a dash in the dim colour for inactive bands, repaint counting, partial repaints that
 * must match a full paint, and layout. The fixture builds a real processor and passes its lowSplit
 * and highSplit parameters to the view, so changing those parameters through the host path reaches
 * the view. Values arrive through setValues as one correlation and one active flag per band. The
 * tests read back text, colour, repaint counts and bounds.
 */
#include "editor/look/Theme.h"
#include "editor/views/BandMeters.h"
#include "editor/views/ViewHelpers.h"
#include "processor/TessalineProcessor.h"
#include "processor/ValueText.h"
#include "processor/VerdictGrades.h"
#include "support/RepaintCounter.h"
#include "support/WindowPicture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
struct BandMetersFixture : public ::testing::Test
{
    // The 312x132 design size gives three 44-pixel rows, which RowsAndHandlesAtTheDesignSize
    // checks.
    BandMetersFixture() { view.setBounds (0, 0, 312, 132); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    // Band order is low, mid, high, and every band defaults to active, so most tests pass only the
    // three correlations.
    void show (float low, float mid, float high, bool lowOn = true, bool midOn = true, bool highOn = true)
    {
        const float correlations[] = { low, mid, high };
        const bool active[] = { lowOn, midOn, highOn };
        view.setValues (correlations, active);
    }

    // The processor must be declared before the view: members are built in declaration order, and
    // the view's initialiser calls parameter(), which reads the processor.
    TessalineProcessor processor;
    BandMeters view { parameter ("lowSplit"), parameter ("highSplit") };
};
} // namespace

// The low band needs 0.8 for safe and 0.5 for check, while mid and high need only 0.3 and 0.0;
// anything lower is not safe. The value colour must equal statusColour for that grade.
TEST_F (BandMetersFixture, ThresholdsGradeTheLowBandMoreStrictly)
{
    const struct
    {
        int band;
        float correlation;
        int status;
    } cases[] = {
        { 0, 1.0f, Severity::safe }, { 0, 0.8f, Severity::safe }, { 0, 0.79f, Severity::check },
        { 0, 0.5f, Severity::check }, { 0, 0.49f, Severity::notSafe }, { 0, -1.0f, Severity::notSafe },
        { 1, 0.3f, Severity::safe }, { 1, 0.29f, Severity::check }, { 1, 0.0f, Severity::check },
        { 1, -0.01f, Severity::notSafe }, { 2, 0.3f, Severity::safe }, { 2, 0.0f, Severity::check },
        { 2, -0.5f, Severity::notSafe },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (BandMeters::bandStatus (c.band, c.correlation), c.status) << c.band << " at " << c.correlation;

        // Only the band under test gets the case's value and the others stay at 0.0, so the colour
        // check concerns c.band alone.
        float correlations[] = { 0.0f, 0.0f, 0.0f };
        const bool active[] = { true, true, true };
        correlations[c.band] = c.correlation;
        view.setValues (correlations, active);
        EXPECT_EQ (view.valueColour (c.band), statusColour (c.status, false));
    }
}

// An inactive band shows noValueDash in textDim whatever its value. An active band shows two
// signed decimals, and -0.004 rounds to "0.00" with no sign.
TEST_F (BandMetersFixture, InactiveBandsShowADashInTheDimColour)
{
    const struct
    {
        float correlation;
        bool active;
        juce::String text;
        bool dim;
    } cases[] = {
        { 0.95f, false, noValueDash, true },
        { -0.7f, false, noValueDash, true },
        { 0.95f, true, "+0.95", false },
        { -0.004f, true, "0.00", false },
        { -0.7f, true, minusSign + "0.70", false },
    };

    for (const auto& c : cases)
    {
        show (c.correlation, c.correlation, c.correlation, c.active, c.active, c.active);

        for (int band = 0; band < BandMeters::numBands; ++band)
        {
            EXPECT_EQ (view.valueText (band), c.text);
            EXPECT_EQ (view.valueColour (band) == Theme::current().textDim, c.dim) << c.correlation;
        }
    }

    // Before any values arrive every band is unmeasured.
    BandMeters fresh (parameter ("lowSplit"), parameter ("highSplit"));
    for (int band = 0; band < BandMeters::numBands; ++band)
        EXPECT_EQ (fresh.valueText (band), noValueDash);
}

TEST_F (BandMetersFixture, RepaintsOnlyWhenWhatItShowsChanges)
{
    auto& repaints = RepaintCounter::attach (view);
    show (0.5f, 0.2f, -0.1f);
    // The first show always changes the screen, so the count is cleared before the steps.
    repaints.reset();

    const struct
    {
        const char* what;
        std::function<void()> change;
        int repaints;
    } steps[] = {
        { "the same values", [&] { show (0.5f, 0.2f, -0.1f); }, 0 },
        { "a change below the shown precision", [&] { show (0.501f, 0.2f, -0.1f); }, 0 },
        { "a changed number", [&] { show (0.51f, 0.2f, -0.1f); }, 1 },
        { "a band going quiet", [&] { show (0.51f, 0.2f, -0.1f, true, false, true); }, 1 },
        { "still quiet, other value", [&] { show (0.51f, 0.2f, -0.1f, true, false, true); }, 0 },
        { "a sign that rounds away", [&] { show (0.51f, 0.2f, -0.004f, true, false, true); }, 1 },
        { "minus zero shown as zero", [&] { show (0.51f, 0.2f, 0.004f, true, false, true); }, 0 },
    };

    for (const auto& s : steps)
    {
        repaints.reset();
        s.change();
        EXPECT_EQ (repaints.count(), s.repaints) << s.what;
    }
}

TEST_F (BandMetersFixture, RepaintingOnlyTheAskedRowsGivesTheSamePixelsAsAFullPaint)
{
    // A changed value repaints only its row's value and bar; a moved split the whole view.
    const struct { float low, mid, high; bool lowOn, midOn, highOn; float lowSplitHz; } steps[] = {
        { 0.9f, 0.4f, 0.1f, true, true, true, 150.0f },
        { 0.85f, 0.4f, 0.1f, true, true, true, 150.0f },     // low alone
        { 0.85f, -0.3f, 0.1f, true, true, true, 150.0f },    // mid crosses into not safe
        { 0.6f, -0.3f, 0.35f, true, true, true, 150.0f },    // low and high, both change grade
        { 0.6f, -0.3f, 0.35f, true, false, true, 150.0f },   // mid goes quiet
        { 0.6f, 0.7f, 0.35f, true, false, true, 150.0f },    // quiet: nothing changes on screen
        { -1.0f, 1.0f, -0.004f, true, true, true, 150.0f },  // both ends of the scale
        { -1.0f, 1.0f, -0.004f, true, true, true, 220.0f },  // a split moves
    };

    // The fractional scale 1.5 catches dirty areas that round differently from a full paint. The
    // fixture's single view is reused, so each pass first resets lowSplit to 150 Hz and all bands
    // to inactive.
    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        auto& split = parameter ("lowSplit");
        split.setValueNotifyingHost (split.convertTo0to1 (150.0f));
        show (0.0f, 0.0f, 0.0f, false, false, false);
        WindowPicture window (view, scale);

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            const auto& s = steps[i];
            // The split moves before the values arrive, so the following show call is the one that
            // has to pick up the move.
            split.setValueNotifyingHost (split.convertTo0to1 (s.lowSplitHz));
            show (s.low, s.mid, s.high, s.lowOn, s.midOn, s.highOn);
            window.repaintAskedAreas();
            EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", step " << i;
        }
    }
}

// rangeText follows the split parameters at once (150 Hz and 2.5 kHz by default, here moved to 200
// and 1250 Hz). The repaint waits for the next setValues, which counts as exactly one even though
// the correlations are unchanged.
TEST_F (BandMetersFixture, AMovedSplitRepaintsOnTheNextTickAndUpdatesTheRangeText)
{
    EXPECT_EQ (view.rangeText(), "150 to 2.5 kHz");

    auto& repaints = RepaintCounter::attach (view);
    show (0.9f, 0.4f, 0.4f);

    auto& low = parameter ("lowSplit");
    low.setValueNotifyingHost (low.convertTo0to1 (200.0f));
    auto& high = parameter ("highSplit");
    high.setValueNotifyingHost (high.convertTo0to1 (1250.0f));
    EXPECT_EQ (view.rangeText(), "200 to 1.25 kHz");

    // Cleared after the parameter changes so that only the repaint caused by the next tick is
    // counted.
    repaints.reset();
    show (0.9f, 0.4f, 0.4f);
    EXPECT_EQ (repaints.count(), 1);
}

// Rows are a third of the height each. At 200x100 that is 33.33 px, so the high handle starts at
// 66.67, rounded to 67, and is 33 high.
TEST_F (BandMetersFixture, RowsAndHandlesAtTheDesignSize)
{
    for (int r = 0; r < BandMeters::numBands; ++r)
        EXPECT_EQ (view.rowBounds (r), juce::Rectangle<float> (0.0f, 44.0f * (float) r, 312.0f, 44.0f));

    EXPECT_EQ (view.lowHandle.getBounds(), juce::Rectangle<int> (50, 0, 84, 44));
    EXPECT_EQ (view.highHandle.getBounds(), juce::Rectangle<int> (50, 88, 84, 44));
    EXPECT_EQ (view.lowHandle.prefix, "< ");
    EXPECT_EQ (view.highHandle.prefix, "> ");

    view.setSize (200, 100);
    EXPECT_EQ (view.highHandle.getBounds(), juce::Rectangle<int> (50, 67, 84, 33));
}
