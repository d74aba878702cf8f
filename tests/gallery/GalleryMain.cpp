// Renders every painter of the look in both themes at scales 1 and 2 into PNG files, one per
// picture plus one contact sheet per theme and scale. Exits with 1 when a picture is empty (all
// one colour) or the same in both themes.

#include "editor/controls/DragValue.h"
#include "editor/controls/Knob.h"
#include "editor/controls/ListenSelector.h"
#include "editor/controls/ToggleTile.h"
#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Surfaces.h"
#include "editor/look/Textures.h"
#include "editor/look/Theme.h"
#include "processor/TessalineProcessor.h"
#include "tests/support/GalleryRunner.h"
#include "tests/support/PrivateHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <map>

namespace
{
using Painter = std::function<void (juce::Graphics&, LarkLookAndFeel&)>;

// One picture in the gallery. width and height are in unscaled pixels; render multiplies them by
// the scale, and paint draws in those unscaled units within a clip of that size.
struct Item
{
    juce::String name;
    int width, height;
    Painter paint;
};

// In JUCE's rotary angles, measured clockwise from twelve o'clock, 1.25π to 2.75π sweeps 270
// degrees and leaves the bottom 90 degrees open.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

// A component drawn by the look-and-feel, painted through JUCE as the editor would.
void paintComponent (juce::Graphics& g, juce::Component& c, LarkLookAndFeel& laf)
{
    // The look is set only for this paint and cleared again, so the component, a local of the
    // painter, never keeps a pointer to it afterwards; true makes the paint ignore the component's
    // alpha.
    c.setLookAndFeel (&laf);
    c.paintEntireComponent (g, true);
    c.setLookAndFeel (nullptr);
}

// The member pointer is resolved against Theme::current() at paint time, not when the Painter is
// made, so one Painter gives a different picture in each theme; the bounds come from the clip
// render set, for example 90 by 34.
Painter tile (juce::Colour Theme::*colour, bool lit, bool pressed, float corner, float strength)
{
    return [=] (juce::Graphics& g, LarkLookAndFeel&)
    {
        const auto bounds = g.getClipBounds().toFloat();
        drawTile (g, bounds, corner, Theme::current().*colour, lit, pressed, strength);
    };
}

Painter knob (double minimum, double maximum, double value, bool enabled, int size)
{
    return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, Theme::current().accent);
        slider.setEnabled (enabled);
        // The height keeps the 76 to 105 ratio in integer arithmetic: 76 gives 105, 44 gives 4620
        // / 76 = 60 and 16 gives 1680 / 76 = 22, matching those items' heights.
        slider.setBounds (0, 0, size, (int) (size * 105 / 76));
        paintComponent (g, slider, laf);
    };
}

Painter textButton (juce::String text, bool led, bool on, bool down, bool highlighted, bool enabled = true)
{
    return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
    {
        juce::TextButton button (text);
        // The look is set on the button so that findColour below resolves through it, and it is
        // cleared at the end.
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 110, 30);

        if (led)
            button.getProperties().set ("led", true);

        button.setToggleState (on, juce::dontSendNotification);
        button.setEnabled (enabled);
        // The colour is picked by the toggle state, with the on colour for a toggled button.
        const auto colour = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
        // The background and text are drawn directly rather than through the component, so
        // highlighted and down can be forced without any mouse state.
        laf.drawButtonBackground (g, button, colour, highlighted, down);
        laf.drawButtonText (g, button, highlighted, down);
        button.setLookAndFeel (nullptr);
    };
}

std::vector<Item> makeItems()
{
    std::vector<Item> items;
    // Member pointers into Theme, so each tile reads its colour from the current theme; five
    // colours times lit or unlit times pressed or not make 20 tiles.
    const std::pair<const char*, juce::Colour Theme::*> statusColours[] = {
        { "safe", &Theme::safe }, { "check", &Theme::check }, { "notSafe", &Theme::notSafe },
        { "accent", &Theme::accent }, { "textDim", &Theme::textDim },
    };

    for (const auto& [name, colour] : statusColours)
    {
        const juce::String n (name);
        items.push_back ({ "tile-" + n + "-lit", 90, 34, tile (colour, true, false, 12.0f, 1.2f) });
        items.push_back ({ "tile-" + n + "-unlit", 90, 34, tile (colour, false, false, 12.0f, 1.2f) });
        items.push_back ({ "tile-" + n + "-lit-pressed", 90, 34, tile (colour, true, true, 12.0f, 1.2f) });
        items.push_back ({ "tile-" + n + "-unlit-pressed", 90, 34, tile (colour, false, true, 12.0f, 1.2f) });
    }

    // Edge cases: a 56 by 56 tile whose corner of 28 is half its side, a wide tile at a lower
    // strength, and a tile only 3 pixels square.
    items.push_back ({ "tile-lamp", 56, 56, tile (&Theme::safe, true, false, 28.0f, 1.0f) });
    items.push_back ({ "tile-wide-two-hotspots", 150, 34, tile (&Theme::check, true, false, 12.0f, 0.9f) });
    items.push_back ({ "tile-tiny", 3, 3, tile (&Theme::safe, true, false, 12.0f, 1.0f) });

    auto key = [] (float height, bool pressed)
    {
        return [=] (juce::Graphics& g, LarkLookAndFeel&)
        {
            const auto& t = Theme::current();
            const auto top = t.isDark ? t.control.brighter (0.16f) : juce::Colours::white;
            const auto bottom = t.isDark ? t.control : juce::Colour (0xffebf1f9);
            // The corner is min(0.35 × height, 8): 30 gives 10.5, capped at 8, and 20 gives 7. The
            // last argument is 1.0 for heights of 24 and up, so key-20 gets 0.7; the face at (1.5,
            // 2) fits inside its 104 by 36 item.
            drawButtonFace (g, { 1.5f, 2.0f, 100.0f, height }, juce::jmin (0.35f * height, 8.0f), top, bottom,
                            t.outline, pressed, height >= 24.0f ? 1.0f : 0.7f);
        };
    };
    items.push_back ({ "key-30", 104, 36, key (30.0f, false) });
    items.push_back ({ "key-30-pressed", 104, 36, key (30.0f, true) });
    items.push_back ({ "key-20", 104, 26, key (20.0f, false) });

    items.push_back ({ "card", 240, 150, [] (juce::Graphics& g, LarkLookAndFeel&) { drawCard (g, { 20.0f, 10.0f, 200.0f, 110.0f }, 16.0f); } });
    // The card is 4 pixels tall against a corner of 16, a corner larger than the shape.
    items.push_back ({ "card-thin", 120, 50, [] (juce::Graphics& g, LarkLookAndFeel&) { drawCard (g, { 10.0f, 10.0f, 100.0f, 4.0f }, 16.0f); } });
    items.push_back ({ "logo-36", 76, 62, [] (juce::Graphics& g, LarkLookAndFeel&) { drawLogo (g, { 20.0f, 13.0f, 36.0f, 36.0f }); } });
    items.push_back ({ "logo-72", 80, 80, [] (juce::Graphics& g, LarkLookAndFeel&) { drawLogo (g, { 4.0f, 4.0f, 72.0f, 72.0f }); } });

    items.push_back ({ "texture-grain", 200, 120, [] (juce::Graphics& g, LarkLookAndFeel&)
    {
        // withAlpha (1.0f) makes the ground opaque, so the grain is judged over a solid fill
        // whatever the theme's card alpha.
        g.setColour (Theme::current().cardFill.withAlpha (1.0f));
        g.fillRect (0, 0, 200, 120);
        drawGrain (g, { 0.0f, 0.0f, 200.0f, 120.0f }, 1.0f);
    } });
    items.push_back ({ "texture-brushed", 200, 120, [] (juce::Graphics& g, LarkLookAndFeel&)
    {
        g.setColour (Theme::current().control);
        g.fillRect (0, 0, 200, 120);
        drawBrushed (g, { 0.0f, 0.0f, 200.0f, 120.0f }, 1.0f);
    } });
    items.push_back ({ "texture-veins", 300, 200, [] (juce::Graphics& g, LarkLookAndFeel&)
    {
        // The overlay's area reaches past the 300 by 200 picture on every side, and the clip cuts
        // it to the picture.
        drawNoiseOverlay (g, { -20.0f, -30.0f, 320.0f, 230.0f }, 0.8f, Theme::current().accent);
    } });
    items.push_back ({ "texture-knob-face", 120, 120, [] (juce::Graphics& g, LarkLookAndFeel&)
    {
        const auto& t = Theme::current();
        const auto top = t.isDark ? t.control.brighter (0.4f) : juce::Colour (0xfff7f9fc);
        const auto bottom = t.isDark ? t.control.darker (0.15f) : juce::Colour (0xffc3cfdd);
        drawKnobFace (g, { 10.0f, 10.0f, 100.0f, 100.0f }, top, bottom, 1.0f);
    } });

    // Over the range -24 to 12: the minimum, zero, the midpoint -6 and the maximum, each enabled
    // and disabled, for eight knobs.
    for (auto enabled : { true, false })
    {
        const juce::String suffix (enabled ? "" : "-disabled");
        items.push_back ({ "knob-min" + suffix, 76, 105, knob (-24.0, 12.0, -24.0, enabled, 76) });
        items.push_back ({ "knob-zero" + suffix, 76, 105, knob (-24.0, 12.0, 0.0, enabled, 76) });
        items.push_back ({ "knob-mid" + suffix, 76, 105, knob (-24.0, 12.0, -6.0, enabled, 76) });
        items.push_back ({ "knob-max" + suffix, 76, 105, knob (-24.0, 12.0, 12.0, enabled, 76) });
    }

    items.push_back ({ "knob-width-small", 44, 60, knob (0.0, 2.0, 1.4, true, 44) });
    items.push_back ({ "knob-tiny", 16, 22, knob (0.0, 400.0, 200.0, true, 16) });

    // Arguments after the text, in order: led, on, down, highlighted, and enabled when given.
    items.push_back ({ "button", 110, 30, textButton ("Reset", false, false, false, false) });
    items.push_back ({ "button-hover", 110, 30, textButton ("Reset", false, false, false, true) });
    items.push_back ({ "button-pressed", 110, 30, textButton ("Reset", false, false, true, false) });
    items.push_back ({ "button-on", 110, 30, textButton ("Badge", false, true, false, false) });
    items.push_back ({ "led-unlit", 110, 30, textButton ("Swap L/R", true, false, false, false) });
    items.push_back ({ "led-unlit-hover", 110, 30, textButton ("Swap L/R", true, false, false, true) });
    items.push_back ({ "led-unlit-disabled", 110, 30, textButton ("Swap L/R", true, false, false, false, false) });
    items.push_back ({ "led-lit", 110, 30, textButton ("Swap L/R", true, true, false, false) });
    items.push_back ({ "led-lit-pressed", 110, 30, textButton ("Swap L/R", true, true, true, false) });

    items.push_back ({ "combo-box", 160, 30, [] (juce::Graphics& g, LarkLookAndFeel& laf)
    {
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.addItem ("Stereo", 1);
        box.addItem ("Mono", 2);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 160, 30);
        box.paintEntireComponent (g, true);
        box.setLookAndFeel (nullptr);
    } });

    items.push_back ({ "popup-menu", 200, 150, [] (juce::Graphics& g, LarkLookAndFeel& laf)
    {
        // Rows are placed by hand: a header at 4, a ticked item at 28, a highlighted one at 52, a
        // 10-pixel separator at 76, an inactive item at 86 and an item with a submenu at 110; the
        // booleans are separator, active, highlighted, ticked and submenu.
        laf.drawPopupMenuBackground (g, 200, 150);
        laf.drawPopupMenuSectionHeader (g, { 0, 4, 200, 24 }, "Updates");
        laf.drawPopupMenuItem (g, { 0, 28, 200, 24 }, false, true, false, true, false, "Check automatically", {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 52, 200, 24 }, false, true, true, false, false, "Check now", {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 76, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 86, 200, 24 }, false, false, false, false, false, "Skip this version", {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 110, 200, 24 }, false, true, false, false, true, "More", {}, nullptr, nullptr);
    } });

    items.push_back ({ "tooltip", 240, 40, [] (juce::Graphics& g, LarkLookAndFeel& laf)
    {
        const juce::String tip ("Safe: the mix holds up in mono.");
        // The tooltip's size comes from the look for a 240 by 40 parent area, and it is drawn from
        // the origin at that size.
        const auto bounds = laf.getTooltipBounds (tip, {}, { 0, 0, 240, 40 });
        laf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    } });

    return items;
}

// The editor's controls on a real processor's parameters, in their states.
void addControlItems (std::vector<Item>& items, TessalineProcessor& processor)
{
    // The pointer is captured by value into every painter, so the processor must outlive the
    // items; main keeps it alive until rendering returns.
    auto* state = &processor.parameters;
    auto setParameter = [state] (const juce::String& id, float value)
    {
        auto* p = state->getParameter (id);
        // The plain value is converted to the parameter's 0 to 1 range before it is set.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    auto knobControl = [=] (const char* id, const char* title, float value, bool enabled)
    {
        return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
        {
            // Every painter sets its own value before making its control. All items share one
            // processor, so no picture depends on the order the items are painted in.
            setParameter (id, value);
            Knob knob (*state, id, title);
            knob.setEnabled (enabled);
            knob.setBounds (0, 0, 76, 140);
            paintComponent (g, knob, laf);
        };
    };

    items.push_back ({ "knob-monobass-off", 76, 140, knobControl ("monoBass", "Mono bass", 0.0f, true) });
    items.push_back ({ "knob-monobass-120", 76, 140, knobControl ("monoBass", "Mono bass", 120.0f, true) });
    items.push_back ({ "knob-width-100", 76, 140, knobControl ("width", "Width", 1.0f, true) });
    items.push_back ({ "knob-width-200", 76, 140, knobControl ("width", "Width", 2.0f, true) });
    items.push_back ({ "knob-output-0", 76, 140, knobControl ("output", "Output", 0.0f, true) });
    items.push_back ({ "knob-output-minus-9", 76, 140, knobControl ("output", "Output", -9.0f, true) });
    items.push_back ({ "knob-output-disabled", 76, 140, knobControl ("output", "Output", 6.0f, false) });

    auto toggle = [=] (bool on, juce::Button::ButtonState buttonState)
    {
        return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
        {
            setParameter ("flip", on ? 1.0f : 0.0f);
            ToggleTile tile (*state, "flip", "Flip", "Right polarity");
            tile.setBounds (0, 0, 126, 58);
            tile.setVisible (true);
            // setState forces the button's look for normal, hover or pressed without any real
            // mouse.
            tile.setState (buttonState);
            paintComponent (g, tile, laf);
        };
    };

    items.push_back ({ "toggle-off", 126, 58, toggle (false, juce::Button::buttonNormal) });
    items.push_back ({ "toggle-off-hover", 126, 58, toggle (false, juce::Button::buttonOver) });
    items.push_back ({ "toggle-off-pressed", 126, 58, toggle (false, juce::Button::buttonDown) });
    items.push_back ({ "toggle-on", 126, 58, toggle (true, juce::Button::buttonNormal) });
    items.push_back ({ "toggle-on-pressed", 126, 58, toggle (true, juce::Button::buttonDown) });

    auto listen = [=] (int mode, int hoverX)
    {
        return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
        {
            // The listen choice is set as its index in plain units, for example 5.
            setParameter ("listen", (float) mode);
            ListenSelector selector (*state->getParameter ("listen"));
            selector.setBounds (0, 0, 744, 58);

            // A hoverX of 0 or more sends a synthetic move at (hoverX, 30) so the selector paints
            // a hover there; -1 means no hover.
            if (hoverX >= 0)
            {
                const juce::Point<float> p ((float) hoverX, 30.0f);
                selector.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f,
                                                      0.0f, 0.0f, 0.0f, &selector, &selector, {}, p, {}, 0, false));
            }

            paintComponent (g, selector, laf);
        };
    };

    items.push_back ({ "listen-stereo", 744, 58, listen (0, -1) });
    items.push_back ({ "listen-stereo-hover-side", 744, 58, listen (0, 400) });
    items.push_back ({ "listen-mid", 744, 58, listen (2, -1) });
    items.push_back ({ "listen-right-hover-mono", 744, 58, listen (5, 180) });

    auto dragValue = [=] (const char* id, const char* prefix, float value, int width, bool pressed)
    {
        return [=] (juce::Graphics& g, LarkLookAndFeel& laf)
        {
            setParameter (id, value);
            DragValue handle (*state->getParameter (id), prefix);
            handle.setBounds (0, 0, width, 44);
            const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 22.0f }, {}, 1.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &handle, &handle, {}, { 10.0f, 22.0f }, {}, 1, false);

            // For a pressed item, mouseDown comes before the paint and mouseUp after it, so only
            // the picture shows the press.
            if (pressed)
                handle.mouseDown (press);

            paintComponent (g, handle, laf);

            if (pressed)
                handle.mouseUp (press);
        };
    };

    items.push_back ({ "drag-low-150", 84, 44, dragValue ("lowSplit", "< ", 150.0f, 84, false) });
    items.push_back ({ "drag-high-2500-active", 84, 44, dragValue ("highSplit", "> ", 2500.0f, 84, true) });
    // 40 pixels is narrower than the 84 of the other handles, so the text is squeezed.
    items.push_back ({ "drag-high-clipped", 40, 44, dragValue ("highSplit", "> ", 1250.0f, 40, false) });
}

juce::Image render (const Item& item, int scale)
{
    // The image is cleared to transparent at the scaled size, for example 90 by 34 at scale 2
    // giving 180 by 68.
    juce::Image image (juce::Image::ARGB, item.width * scale, item.height * scale, true);
    juce::Graphics g (image);
    // The transform comes first, so the background fill and the clip below work in unscaled units,
    // the same units the painters use.
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (Theme::current().background);
    g.reduceClipRegion (0, 0, item.width, item.height);

    // Each render makes a new look, which lives only for this paint.
    LarkLookAndFeel laf;
    item.paint (g, laf);
    return image;
}

} // namespace

int main (int argc, char** argv)
{
    // Like every test program: a private home folder, and no update check from the full window.
    const auto home = makePrivateHome ("tessaline-gallery-home");
    // The remover is declared before the JUCE initialiser, so it is destroyed after it, and the
    // home folder is deleted as the last step on exit.
    const struct RemoveHome { juce::File folder; ~RemoveHome() { folder.deleteRecursively(); } } removeHome { home };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The output folder is the first argument, or gallery, taken from the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "gallery");
    folder.createDirectory();

    // The processor is made before the items that capture its parameters, and outlives them until
    // main returns.
    TessalineProcessor processor;
    auto items = makeItems();
    addControlItems (items, processor);
    // Scales 1 and 2 are passed as floats and rounded back to integers for render.
    const auto failures = gallery::renderInBothThemes (items, folder, "Tessaline look", gallery::SheetLayout { 1000, 70, 160 },
                                                       { 1.0f, 2.0f },
                                                       [] (const Item& item, float scale) { return render (item, juce::roundToInt (scale)); });
    // Any failure the runner counts gives exit code 1.
    return failures == 0 ? 0 : 1;
}
