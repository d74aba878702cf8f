/*
 * Checks LarkLookAndFeel against the global Theme and the embedded fonts: its colour table, popup
 * menu background, fonts for JUCE widgets, LED button text, and tooltip and menu-header drawing.
 * Several tests switch the global theme, so the fixture records the theme in force when it is
 * built and TearDown restores it, keeping later tests independent of run order. The drawing tests
 * render into small cleared ARGB images and read pixels back. They compare them with expected
 * colours or with images from a stock LookAndFeel_V4.
 */
#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"

#include <gtest/gtest.h>

namespace
{
class LookAndFeelTest : public ::testing::Test
{
protected:
    void TearDown() override { Theme::select (wasDark); }
    // Initialised when the fixture is built, before the test body selects any theme.
    const bool wasDark = Theme::current().isDark;
};

struct ColourRow
{
    int id;
    const char* name;
    juce::uint32 dark;
    juce::uint32 light;
};

// Expected ARGB for each colour id in both themes; the name only labels failures.
const ColourRow colourTable[] = {
    { juce::ResizableWindow::backgroundColourId, "window background", 0xff06121f, 0xffeaf3ff },
    { juce::Label::textColourId, "label text", 0xffb3c4cc, 0xff364d69 },
    { juce::Slider::textBoxTextColourId, "slider text", 0xffeef5f8, 0xff0a2540 },
    { juce::Slider::textBoxOutlineColourId, "slider box outline", 0x00000000, 0x00000000 },
    { juce::Slider::textBoxBackgroundColourId, "slider box background", 0x00000000, 0x00000000 },
    { juce::Slider::textBoxHighlightColourId, "slider box highlight", 0x4c6cb6ff, 0x4c0a5fb4 },
    { juce::Slider::rotarySliderOutlineColourId, "rotary outline", 0x21ffffff, 0xffd3deea },
    { juce::ComboBox::backgroundColourId, "combo background", 0xff1c3442, 0xffe5effc },
    { juce::ComboBox::outlineColourId, "combo outline", 0x2effffff, 0x380a2540 },
    { juce::ComboBox::textColourId, "combo text", 0xffeef5f8, 0xff0a2540 },
    { juce::ComboBox::arrowColourId, "combo arrow", 0xffb3c4cc, 0xff364d69 },
    { juce::PopupMenu::backgroundColourId, "menu background", 0xff10222e, 0xffffffff },
    { juce::PopupMenu::textColourId, "menu text", 0xffeef5f8, 0xff0a2540 },
    { juce::PopupMenu::highlightedBackgroundColourId, "menu highlight", 0xff6cb6ff, 0xff0a5fb4 },
    { juce::PopupMenu::highlightedTextColourId, "menu highlighted text", 0xff04121c, 0xffffffff },
    { juce::TextButton::buttonColourId, "button", 0xff1c3442, 0xffe5effc },
    { juce::TextButton::buttonOnColourId, "button on", 0xff6cb6ff, 0xff0a5fb4 },
    { juce::TextButton::textColourOffId, "button text off", 0xffb3c4cc, 0xff364d69 },
    { juce::TextButton::textColourOnId, "button text on", 0xff04121c, 0xffffffff },
    { juce::TextEditor::backgroundColourId, "editor background", 0xff1c3442, 0xffe5effc },
    { juce::TextEditor::textColourId, "editor text", 0xffeef5f8, 0xff0a2540 },
    { juce::TextEditor::highlightColourId, "editor highlight", 0x4c6cb6ff, 0x4c0a5fb4 },
    { juce::CaretComponent::caretColourId, "caret", 0xff6cb6ff, 0xff0a5fb4 },
};

// Compares whole ARGB words, so a difference in alpha or in any channel fails, and the message
// names the row and the theme.
void expectColours (juce::LookAndFeel& lookAndFeel, bool dark)
{
    for (const auto& row : colourTable)
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), dark ? row.dark : row.light)
            << row.name << (dark ? " (dark)" : " (light)");
}

// The largest alpha and the colour of that pixel: the colour of fully covered text.
std::pair<int, juce::Colour> strongestPixel (const juce::Image& image)
{
    // An alpha of -1 is below any pixel's, so the first pixel always replaces it, and ties keep
    // the first pixel in row order.
    std::pair<int, juce::Colour> best { -1, {} };

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() > best.first)
                best = { p.getAlpha(), p };

    return best;
}

bool imagesDiffer (const juce::Image& a, const juce::Image& b)
{
    // Walks only a's size, so b must be at least as large.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}
} // namespace

TEST_F (LookAndFeelTest, ColoursFollowTheThemeOnlyWhenApplied)
{
    Theme::select (true);
    LarkLookAndFeel lookAndFeel;
    expectColours (lookAndFeel, true);

    // Selecting the light theme alone changes nothing: the look-and-feel keeps the colours it read
    // when built until applyThemeColours copies in the current theme.
    Theme::select (false);
    expectColours (lookAndFeel, true);

    lookAndFeel.applyThemeColours();
    expectColours (lookAndFeel, false);
}

TEST_F (LookAndFeelTest, PopupMenuBackgroundAndFrame)
{
    for (auto dark : { true, false })
    {
        Theme::select (dark);
        LarkLookAndFeel lookAndFeel;
        juce::Image image (juce::Image::ARGB, 20, 12, true);
        {
            // The inner scope ends the Graphics before pixels are read.
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuBackground (g, 20, 12);
        }

        const auto fill = dark ? juce::Colour (0xff10222e) : juce::Colours::white;
        // The frame is the theme outline blended over the fill. It is checked at the left edge,
        // the bottom-right corner and the top edge, allowing one unit per channel, while the
        // centre must be the plain fill.
        const auto frame = fill.overlaidWith (Theme::current().outline);
        EXPECT_EQ (image.getPixelAt (10, 6).getARGB(), fill.getARGB());
        for (auto p : { juce::Point<int> (0, 6), { 19, 11 }, { 10, 0 } })
        {
            const auto pixel = image.getPixelAt (p.x, p.y);
            EXPECT_NEAR (pixel.getRed(), frame.getRed(), 1) << p.x << "," << p.y;
            EXPECT_NEAR (pixel.getGreen(), frame.getGreen(), 1) << p.x << "," << p.y;
            EXPECT_NEAR (pixel.getBlue(), frame.getBlue(), 1) << p.x << "," << p.y;
        }
    }
}

TEST_F (LookAndFeelTest, DefaultSansResolvesToTheEmbeddedFaces)
{
    LarkLookAndFeel lookAndFeel;
    const auto fonts = EmbeddedFonts::get();
    const auto sans = juce::Font::getDefaultSansSerifFontName();

    // The default sans maps bold to the embedded bold face and plain to medium. A serif request
    // must resolve to neither of them.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (sans, 14.0f, juce::Font::bold)), fonts->typeface (FontWeight::bold));
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (sans, 14.0f, juce::Font::plain)), fonts->typeface (FontWeight::medium));

    const auto serif = lookAndFeel.getTypefaceForFont (juce::Font (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain));
    EXPECT_NE (serif, fonts->typeface (FontWeight::medium));
    EXPECT_NE (serif, fonts->typeface (FontWeight::bold));
}

TEST_F (LookAndFeelTest, FontsOfJuceWidgets)
{
    LarkLookAndFeel lookAndFeel;

    // Slider value boxes: 12 px below a 60 px wide slider, 13 px from 60 px.
    for (const auto& [width, height] : { std::pair<int, float> { 59, 12.0f }, { 60, 13.0f } })
    {
        juce::Slider slider;
        juce::Label label;
        // Once the label is a child of a slider, getLabelFont sizes it from that slider's width.
        slider.addAndMakeVisible (label);
        slider.setSize (width, 80);
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), height) << width;
        EXPECT_EQ (font.getTypefaceName(), "Inter");
    }

    // Other labels keep their size and weight, but on the embedded face.
    juce::Label plain;
    plain.setFont (juce::Font (17.0f, juce::Font::bold));
    const auto plainFont = lookAndFeel.getLabelFont (plain);
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 17.0f);
    EXPECT_EQ (plainFont.getTypefacePtr(), EmbeddedFonts::get()->typeface (FontWeight::bold));

    juce::Label custom;
    // A label already on the semi-bold face keeps exactly that typeface.
    custom.setFont (semiBoldFont (11.0f));
    EXPECT_EQ (lookAndFeel.getLabelFont (custom).getTypefacePtr(), semiBoldFont (11.0f).getTypefacePtr());

    juce::TextButton button;
    // The cases fit 0.55 of the height, capped at 13.5: 20 px gives 11 and 10 px gives 5.5, while
    // 30 px would give 16.5 and is held at 13.5.
    for (const auto& [buttonHeight, textHeight] : { std::pair<int, float> { 20, 11.0f }, { 30, 13.5f }, { 10, 5.5f } })
        EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, buttonHeight).getHeight(), textHeight) << buttonHeight;

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.5f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefacePtr(), EmbeddedFonts::get()->typeface (FontWeight::semiBold));
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 14.5f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), EmbeddedFonts::get()->typeface (FontWeight::medium));
}

TEST_F (LookAndFeelTest, LedButtonTextColours)
{
    // Each case gives the text colour and the alpha of its strongest pixel: unlit text at 0xd9,
    // 0x66 when disabled, full when lit. Red and blue are compared within 2.
    const struct { const char* name; bool on, enabled; juce::uint32 colour; int alpha; } cases[] = {
        { "unlit", false, true, 0xff1e2a36, 0xd9 },
        { "unlit disabled", false, false, 0xff1e2a36, 0x66 },
        { "lit", true, true, 0xff04121c, 0xff },  // JUCE's text in the dark theme's on-accent colour
    };

    Theme::select (true);
    LarkLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        // Wide glyphs leave fully covered pixels, so the strongest pixel carries the text colour's
        // own alpha.
        juce::TextButton button ("WWW");
        button.setLookAndFeel (&lookAndFeel);
        // The led property is set in every case, so all three draw as LED text.
        button.getProperties().set ("led", true);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setSize (60, 24);

        juce::Image image (juce::Image::ARGB, 60, 24, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonText (g, button, false, false);
        }

        const auto [alpha, colour] = strongestPixel (image);
        EXPECT_EQ (alpha, c.alpha) << c.name;
        EXPECT_NEAR (colour.getRed(), juce::Colour (c.colour).getRed(), 2) << c.name;
        EXPECT_NEAR (colour.getBlue(), juce::Colour (c.colour).getBlue(), 2) << c.name;
        // Clears the pointer before the button leaves scope, so no component still refers to the
        // look-and-feel when it is destroyed.
        button.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, TooltipsAndMenuHeadersUseTheEmbeddedFaces)
{
    // JUCE's own look draws these in its default sans: ours must not.
    LarkLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 stock;
    const juce::String text ("Mono drop since reset");

    // Draws the same text with either look-and-feel, so the two images can be compared pixel by
    // pixel.
    auto render = [&] (juce::LookAndFeel_V4& laf, bool header)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);

        if (header)
            laf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, text);
        else
            laf.drawTooltip (g, text, 200, 30);

        return image;
    };

    EXPECT_TRUE (imagesDiffer (render (lookAndFeel, false), render (stock, false)));
    EXPECT_TRUE (imagesDiffer (render (lookAndFeel, true), render (stock, true)));

    // The tooltip is as wide as the text in the 13 px bold face plus 14 px, within 2 px, so it is
    // measured in the face it is drawn in.
    const auto bounds = lookAndFeel.getTooltipBounds (text, { 10, 10 }, { 0, 0, 800, 600 });
    EXPECT_NEAR ((float) bounds.getWidth(), boldFont (13.0f).getStringWidthFloat (text) + 14.0f, 2.0f);
}
