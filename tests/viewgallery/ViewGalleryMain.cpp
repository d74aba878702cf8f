// Renders every registered view picture in both themes at scales 1 and 2 into PNG files, one per
// picture plus a contact sheet per theme and scale. Exits with 1 when nothing is registered, when
// a picture is empty (all one colour), when it is the same in both themes or when two pictures
// share a name.

#include "ViewGallery.h"

#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"

#include <iostream>
#include <map>

std::vector<ViewPicture>& viewPictures()
{
    static std::vector<ViewPicture> pictures;
    return pictures;
}

ViewPictureRegistrar::ViewPictureRegistrar (std::vector<ViewPicture> pictures)
{
    auto& all = viewPictures();
    all.insert (all.end(), std::make_move_iterator (pictures.begin()), std::make_move_iterator (pictures.end()));
}

namespace
{
juce::Image paintAt (juce::Component& view, int width, int height, int scale)
{
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (Theme::current().background);
    view.paintEntireComponent (g, true);
    return image;
}

juce::Image render (const ViewPicture& picture, int scale)
{
    LarkLookAndFeel laf;
    auto view = picture.create();
    view->setLookAndFeel (&laf);

    if (view->getWidth() != picture.width || view->getHeight() != picture.height)
        view->setBounds (0, 0, picture.width, picture.height);

    paintAt (*view, picture.width, picture.height, scale);

    if (picture.afterFirstPaint != nullptr)
        picture.afterFirstPaint (*view);

    auto image = paintAt (*view, picture.width, picture.height, scale);
    view->setLookAndFeel (nullptr);
    return image;
}

bool isUniform (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;

    return true;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image makeSheet (const std::vector<ViewPicture>& pictures, const std::vector<juce::Image>& images,
                       int scale, const juce::String& title)
{
    constexpr int sheetWidth = 1200, gap = 14, labelHeight = 14;
    std::vector<juce::Point<int>> positions;
    int x = gap, y = gap + 24, rowHeight = 0;

    for (const auto& picture : pictures)
    {
        if (x > gap && x + picture.width + gap > sheetWidth)
        {
            x = gap;
            y += rowHeight + labelHeight + gap;
            rowHeight = 0;
        }

        positions.push_back ({ x, y });
        x += juce::jmax (picture.width, 120) + gap;
        rowHeight = juce::jmax (rowHeight, picture.height);
    }

    const auto sheetHeight = y + rowHeight + labelHeight + gap;
    juce::Image sheet (juce::Image::ARGB, sheetWidth * scale, sheetHeight * scale, true);
    juce::Graphics g (sheet);
    g.fillAll (Theme::current().background);
    g.setFont (mediumFont (14.0f * (float) scale));
    g.setColour (Theme::current().text);
    g.drawText (title, gap * scale, 4 * scale, 600 * scale, 20 * scale, juce::Justification::centredLeft);

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const auto p = positions[i] * scale;
        g.drawImageAt (images[i], p.x, p.y);
        g.setFont (mediumFont (10.0f * (float) scale));
        g.setColour (Theme::current().textDim);
        g.drawText (pictures[i].name, p.x, p.y + pictures[i].height * scale, 240 * scale, labelHeight * scale,
                    juce::Justification::centredLeft);
    }

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "viewgallery");
    folder.createDirectory();

    const auto& pictures = viewPictures();
    int failures = 0;

    if (pictures.empty())
    {
        std::cerr << "no pictures registered\n";
        return 1;
    }

    juce::StringArray names;

    for (const auto& picture : pictures)
    {
        if (names.contains (picture.name))
        {
            std::cerr << "two pictures named " << picture.name << "\n";
            ++failures;
        }

        names.add (picture.name);
    }

    for (auto scale : { 1, 2 })
    {
        std::map<bool, std::vector<juce::Image>> byTheme;

        for (auto dark : { true, false })
        {
            Theme::select (dark);
            const auto themeName = juce::String (dark ? "dark" : "light");
            const auto sub = folder.getChildFile (themeName + "-x" + juce::String (scale));
            sub.createDirectory();
            auto& images = byTheme[dark];

            for (const auto& picture : pictures)
            {
                images.push_back (render (picture, scale));

                if (! writePng (images.back(), sub.getChildFile (picture.name + ".png")))
                {
                    std::cerr << "cannot write " << picture.name << "\n";
                    ++failures;
                }

                if (isUniform (images.back()))
                {
                    std::cerr << "empty picture: " << picture.name << " (" << themeName << ", x" << scale << ")\n";
                    ++failures;
                }
            }

            writePng (makeSheet (pictures, images, scale, "Tessaline views, " + themeName + " theme, scale " + juce::String (scale)),
                      folder.getChildFile ("sheet-" + themeName + "-x" + juce::String (scale) + ".png"));
        }

        for (size_t i = 0; i < pictures.size(); ++i)
        {
            if (samePixels (byTheme[true][i], byTheme[false][i]))
            {
                std::cerr << "same in both themes: " << pictures[i].name << " (x" << scale << ")\n";
                ++failures;
            }
        }
    }

    std::cout << pictures.size() << " pictures per theme and scale in " << folder.getFullPathName() << "\n";
    return failures == 0 ? 0 : 1;
}
