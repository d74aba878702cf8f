#pragma once

#include "editor/look/Fonts.h"
#include "editor/look/Theme.h"
#include "tests/support/ImageCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <map>
#include <vector>

// What the two picture galleries share: each renders its pictures in both themes at scales 1 and
// 2, writes one PNG per picture and a contact sheet per theme and scale, and fails on a picture
// that is all one colour or the same in both themes (a painter that ignores the theme).
namespace gallery
{
// How a contact sheet is laid out, in design pixels.
struct SheetLayout
{
    int width = 1000;
    int minimumCellWidth = 70;
    int labelWidth = 160;
};

inline bool isUniform (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;

    return true;
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Pictures need `name`, `width` and `height` (design pixels).
template <typename Picture>
juce::Image makeSheet (const std::vector<Picture>& pictures, const std::vector<juce::Image>& images, float scale,
                       const juce::String& title, const SheetLayout& layout)
{
    constexpr int gap = 14, labelHeight = 14, titleHeight = 24;
    std::vector<juce::Point<int>> positions;
    int x = gap, y = gap + titleHeight, rowHeight = 0;

    for (const auto& picture : pictures)
    {
        if (x > gap && x + picture.width + gap > layout.width)
        {
            x = gap;
            y += rowHeight + labelHeight + gap;
            rowHeight = 0;
        }

        positions.push_back ({ x, y });
        x += juce::jmax (picture.width, layout.minimumCellWidth) + gap;
        rowHeight = juce::jmax (rowHeight, picture.height);
    }

    const auto scaled = [scale] (int v) { return juce::roundToInt ((float) v * scale); };
    const auto sheetHeight = y + rowHeight + labelHeight + gap;
    juce::Image sheet (juce::Image::ARGB, scaled (layout.width), scaled (sheetHeight), true);
    juce::Graphics g (sheet);
    g.fillAll (Theme::current().background);
    g.setFont (mediumFont (14.0f * scale));
    g.setColour (Theme::current().text);
    g.drawText (title, scaled (gap), scaled (4), scaled (600), scaled (20), juce::Justification::centredLeft);

    const auto labelFont = mediumFont (10.0f * scale);

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const auto px = scaled (positions[i].x), py = scaled (positions[i].y);
        g.drawImageAt (images[i], px, py);
        g.setFont (labelFont);
        g.setColour (Theme::current().textDim);
        g.drawText (pictures[i].name, px, py + scaled (pictures[i].height), scaled (layout.labelWidth),
                    scaled (labelHeight), juce::Justification::centredLeft);
    }

    return sheet;
}

// "1", "2", "0.7": the scale as it appears in folder and file names.
inline juce::String scaleName (float scale)
{
    const auto whole = juce::roundToInt (scale);
    return juce::approximatelyEqual (scale, (float) whole) ? juce::String (whole) : juce::String (scale, 1);
}

// Renders every picture with render (picture, scale) in both themes at each scale into
// folder/<theme>-x<scale>/<name>.png plus the contact sheets; returns the number of failures.
// When the pictures are one part of a gallery drawn in parts, part names it ("part 1 of 3"): it
// is added to the sheets' titles and file names, so that parts never overwrite each other's.
template <typename Picture, typename Render>
int renderInBothThemes (const std::vector<Picture>& pictures, const juce::File& folder, const juce::String& sheetTitle,
                        const SheetLayout& layout, const std::vector<float>& scales, Render&& render,
                        const juce::String& part = {})
{
    const auto titlePart = part.isEmpty() ? juce::String() : ", " + part;
    const auto filePart = part.isEmpty() ? juce::String() : "-" + part.replaceCharacter (' ', '-');

    int failures = 0;

    for (auto scale : scales)
    {
        std::map<bool, std::vector<juce::Image>> byTheme;

        for (auto dark : { true, false })
        {
            Theme::select (dark);
            const auto themeName = juce::String (dark ? "dark" : "light");
            const auto sub = folder.getChildFile (themeName + "-x" + scaleName (scale));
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
                    std::cerr << "empty picture: " << picture.name << " (" << themeName << ", x" << scaleName (scale) << ")\n";
                    ++failures;
                }
            }

            writePng (makeSheet (pictures, images, scale,
                                 sheetTitle + ", " + themeName + " theme, scale " + scaleName (scale) + titlePart, layout),
                      folder.getChildFile ("sheet-" + themeName + "-x" + scaleName (scale) + filePart + ".png"));
        }

        for (size_t i = 0; i < pictures.size(); ++i)
        {
            if (imageCompare::samePixels (byTheme[true][i], byTheme[false][i]))
            {
                std::cerr << "same in both themes: " << pictures[i].name << " (x" << scaleName (scale) << ")\n";
                ++failures;
            }
        }
    }

    std::cout << pictures.size() << " pictures per theme and scale in " << folder.getFullPathName() << "\n";
    return failures;
}
} // namespace gallery
