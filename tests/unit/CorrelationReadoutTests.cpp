/*
 * Tests for a readout that receives an active flag, a current correlation, and a lowest value with
 * its own validity flag. Helpers render the view's paint into a 170x254 ARGB image, or run a
 * reference painter into an image of the same size, so the view's pixels can be compared region by
 * region with output from the shared drawing helpers. ThemeScope switches the theme for one scope
 * and restores the previous one. The tests cover repaints keyed on the shown text, partial
 * repaints matching a full paint, words and colours per grade, the meter, and the legend swatches.
 */
#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "editor/views/CorrelationReadout.h"
#include "editor/views/ViewHelpers.h"
#include "processor/ValueText.h"
#include "support/RepaintCounter.h"
#include "support/WindowPicture.h"
#include "tests/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace
{
// The destructor restores the earlier theme on every exit from the scope, so a failed expectation
// cannot leave later tests in the other theme.
struct ThemeScope
{
    explicit ThemeScope (bool dark) : wasDark (Theme::current().isDark) { Theme::select (dark); }
    ~ThemeScope() { Theme::select (wasDark); }
    bool wasDark;
};

// Calls paint directly, so only the view's own drawing lands in the image, which starts fully
// transparent.
juce::Image render (CorrelationReadout& view)
{
    juce::Image image (juce::Image::ARGB, 170, 254, true);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

// Uses the same size as render, so reference and view pixels line up one to one.
juce::Image draw (const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, 170, 254, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

struct Values
{
    bool active;
    float correlation;
    bool lowestValid;
    float lowest;
};

// Builds a new view for each call so that earlier values cannot leak into the picture.
juce::Image renderValues (const Values& v)
{
    CorrelationReadout view;
    view.setSize (170, 254);
    view.setValues (v.active, v.correlation, v.lowestValid, v.lowest);
    return render (view);
}

// Comparison regions in view pixels: the value number at y 0 to 60, the status word at 60 to 82,
// and the lowest value at 144 to 166, each full width.
const juce::Rectangle<int> valueRow (0, 0, 170, 60), statusRow (0, 60, 170, 22), lowestRow (0, 144, 170, 22);
} // namespace

TEST (CorrelationReadout, RepaintsOnlyWhenTheShownTextChanges)
{
    CorrelationReadout view;
    view.setSize (170, 254);
    auto& repaints = RepaintCounter::attach (view);

    // The key holds the active digit, the current text, the lowest-valid digit and the lowest
    // text. "00.000+2.00" therefore reads: inactive, "0.00", invalid, "+2.00". A repaint happens
    // exactly when this key changes.
    const struct { Values values; bool repaint; const char* key; } steps[] = {
        { { false, 0.0f, false, 2.0f }, true, "00.000+2.00" },        // the first call always repaints
        { { false, 0.0f, false, 2.0f }, false, "00.000+2.00" },
        { { true, 0.2999f, true, 0.1f }, true, "1+0.301+0.10" },
        { { true, 0.3001f, true, 0.1f }, false, "1+0.301+0.10" },     // crosses 0.3, same text
        { { true, 0.31f, true, 0.1f }, true, "1+0.311+0.10" },
        { { true, 0.004f, true, 0.1f }, true, "10.001+0.10" },
        { { true, -0.004f, true, 0.1f }, false, "10.001+0.10" },      // both read as 0.00, no sign
        { { true, -0.5f, true, 0.1f }, true, "1\xe2\x88\x92" "0.501+0.10" },
        { { true, -0.5f, true, -0.5f }, true, "1\xe2\x88\x92" "0.501\xe2\x88\x92" "0.50" },
        { { true, -0.5f, false, -0.5f }, true, "1\xe2\x88\x92" "0.500\xe2\x88\x92" "0.50" },
        { { false, -0.5f, false, -0.5f }, true, "0\xe2\x88\x92" "0.500\xe2\x88\x92" "0.50" },
    };

    // repaints.count() is never reset, so the expected value is a running total of the steps that
    // should repaint.
    auto expected = 0;

    for (const auto& step : steps)
    {
        view.setValues (step.values.active, step.values.correlation, step.values.lowestValid, step.values.lowest);
        expected += step.repaint ? 1 : 0;
        EXPECT_EQ (repaints.count(), expected) << step.key;
        EXPECT_EQ (view.getKeyText(), juce::String::fromUTF8 (step.key));
    }
}

TEST (CorrelationReadout, RepaintingOnlyTheAskedRowsGivesTheSamePixelsAsAFullPaint)
{
    // The current value repaints its number, word and meter; the lowest value only its row.
    const Values steps[] = {
        { true, 0.5f, true, 0.2f },
        { true, 0.52f, true, 0.2f },     // current alone
        { true, 0.52f, true, -0.1f },    // lowest alone, changing grade
        { true, -0.3f, true, -0.3f },    // both
        { true, 0.29f, false, 2.0f },    // no lowest any more
        { false, 0.29f, false, 2.0f },   // signal gone
    };

    for (auto scale : { 1.0f, 2.0f, 1.5f })
    {
        CorrelationReadout view;
        view.setSize (170, 254);
        WindowPicture window (view, scale);

        for (size_t i = 0; i < std::size (steps); ++i)
        {
            view.setValues (steps[i].active, steps[i].correlation, steps[i].lowestValid, steps[i].lowest);
            window.repaintAskedAreas();
            EXPECT_EQ (window.pixelsUnlikeAFullPaint(), 0) << "scale " << scale << ", step " << i;
        }
    }
}

TEST (CorrelationReadout, ValueStatusWordAndLowestInTheirColours)
{
    for (auto dark : { true, false })
    {
        const ThemeScope theme (dark);
        const auto& t = Theme::current();

        // Grades: 0.3 is safe ("Holds in mono"), 0.0 is check ("Very wide"), and -0.01 is not
        // safe. Without signal the value and word turn textDim, yet a valid lowest keeps its grade
        // colour, and an invalid lowest shows a dash in textDim.
        const struct { Values values; juce::Colour colour; const char* word; juce::Colour lowestColour; juce::String lowestText; } cases[] = {
            { { false, 0.7f, false, 2.0f }, t.textDim, "No signal", t.textDim, noValueDash },
            { { false, 0.7f, true, 0.5f }, t.textDim, "No signal", t.safe, "+0.50" },
            { { true, 0.3f, true, 0.3f }, t.safe, "Holds in mono", t.safe, "+0.30" },
            { { true, 0.0f, true, 0.0f }, t.check, "Very wide", t.check, "0.00" },
            { { true, -0.01f, true, -0.01f }, t.notSafe, "Cancels in mono", t.notSafe, minusSign + "0.01" },
            { { true, 0.95f, false, 2.0f }, t.safe, "Holds in mono", t.textDim, noValueDash },
        };

        for (const auto& c : cases)
        {
            const auto image = renderValues (c.values);
            const auto valueText = c.values.active ? formatSigned (c.values.correlation, 2) : noValueDash;

            // The reference uses the same fonts and justification the view is expected to use:
            // bold 52 for the value, semibold 15 for the word, and bold 16 right-aligned for the
            // lowest value.
            const auto expected = draw ([&] (juce::Graphics& g)
            {
                g.setColour (c.colour);
                drawTabularText (g, valueText, valueRow.toFloat(), boldFont (52.0f), juce::Justification::centredLeft);
                g.setFont (semiBoldFont (15.0f));
                g.drawText (c.word, statusRow.toFloat(), juce::Justification::centredLeft, true);
                g.setColour (c.lowestColour);
                drawTabularText (g, c.lowestText, lowestRow.toFloat(), boldFont (16.0f), juce::Justification::centredRight);
            });

            const auto what = juce::String (c.word) + " " + juce::String (c.values.correlation) + (dark ? " dark" : " light");
            EXPECT_TRUE (imageCompare::samePixels (image, expected, valueRow)) << what;
            EXPECT_TRUE (imageCompare::samePixels (image, expected, statusRow)) << what;
            // Only x 100 onward of the lowest row is compared, which is the stretch where the
            // right-aligned number sits.
            EXPECT_TRUE (imageCompare::samePixels (image, expected, lowestRow.withTrimmedLeft (100))) << what;
        }
    }
}

// Without signal, +0.8 and -0.8 give identical meter rows, so the value is not drawn. With signal,
// the row must equal drawMeterBar over -1 to 1 from 0 to 0.8 in the safe colour.
TEST (CorrelationReadout, MeterShowsTheValueOnlyWithSignal)
{
    const juce::Rectangle<int> meterRow (0, 96, 170, 16);
    const auto quiet = renderValues ({ false, 0.8f, false, 2.0f });
    const auto quietElsewhere = renderValues ({ false, -0.8f, false, 2.0f });
    const auto active = renderValues ({ true, 0.8f, false, 2.0f });

    EXPECT_TRUE (imageCompare::samePixels (quiet, quietElsewhere, meterRow)) << "without signal only the empty track";
    EXPECT_FALSE (imageCompare::samePixels (quiet, active, meterRow));

    const auto track = draw ([&] (juce::Graphics& g)
    {
        drawMeterBar (g, meterRow.toFloat(), -1.0f, 1.0f, 0.0f, 0.8f, Theme::current().safe, true, 7.0f, 9.0f);
    });
    EXPECT_TRUE (imageCompare::samePixels (active, track, meterRow));
}

TEST (CorrelationReadout, LegendSwatchesFollowTheTheme)
{
    // Pixel values are compared exactly. The dark theme uses the ScreenColours swatches, and the
    // light theme uses lightTheme.safe plus a fixed colour.
    const struct { bool dark; juce::Colour full, low; } cases[] = {
        { true, ScreenColours::safe, ScreenColours::lowBand },
        { false, lightTheme.safe, juce::Colour (0xff7c6bd6u) },
    };

    for (const auto& c : cases)
    {
        const ThemeScope theme (c.dark);
        const auto image = renderValues ({ true, 0.5f, true, 0.2f });
        EXPECT_EQ (image.getPixelAt (11, 220), c.full) << (c.dark ? "dark" : "light");
        EXPECT_EQ (image.getPixelAt (11, 242), c.low) << (c.dark ? "dark" : "light");
    }
}
