// Renders every registered view picture in both themes at scales 0.7, 1 and 2 into PNG files, one per
// picture plus a contact sheet per theme and scale. Exits with 1 when nothing is registered, when
// a picture is empty (all one colour), when it is the same in both themes or when two pictures
// share a name.
//
//     tessaline_view_gallery [folder [scale [part/parts]]]
//
// With a scale ("0.7", "1" or "2") only that scale is drawn; with "2/5" only the second of five
// parts of the pictures, parts of about equal cost. The parts of every scale then run as tests of
// their own, side by side.

#include "ViewGallery.h"

#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "tests/support/GalleryRunner.h"
#include "tests/support/BareXvfb.h"
#include "tests/support/PrivateHome.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <numeric>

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
juce::Image paintAt (juce::Component& view, int width, int height, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Theme::current().background);
    view.paintEntireComponent (g, true);
    return image;
}

juce::Image render (const ViewPicture& picture, float scale)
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

// The indices of the pictures that make up the given part (1 to parts), in registration order.
// Drawing costs about as much as a picture has pixels, and the full-window pictures cost far more
// than the rest: largest first, each picture goes to the part with the fewest pixels so far.
std::vector<size_t> picturesOfPart (const std::vector<ViewPicture>& pictures, int part, int parts)
{
    const auto area = [&pictures] (size_t i) { return static_cast<juce::int64> (pictures[i].width) * pictures[i].height; };
    std::vector<size_t> bySize (pictures.size());
    std::iota (bySize.begin(), bySize.end(), size_t { 0 });
    std::stable_sort (bySize.begin(), bySize.end(), [&area] (size_t a, size_t b) { return area (a) > area (b); });

    std::vector<juce::int64> load (static_cast<size_t> (parts), 0);
    std::vector<size_t> chosen;

    for (const auto index : bySize)
    {
        const auto lightest = static_cast<size_t> (std::min_element (load.begin(), load.end()) - load.begin());
        load[lightest] += area (index);

        if (lightest == static_cast<size_t> (part - 1))
            chosen.push_back (index);
    }

    std::sort (chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

int main (int argc, char** argv)
{
    // Like every test program: a private home folder, and no update check from the full window.
    const auto home = makePrivateHome ("tessaline-viewgallery-home");
    const struct RemoveHome { juce::File folder; ~RemoveHome() { folder.deleteRecursively(); } } removeHome { home };
    prepareXlibForBareXvfb();   // the alert picture is a real window for a moment
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "viewgallery");
    folder.createDirectory();

    const auto& pictures = viewPictures();
    int failures = 0;
    std::vector<float> scales { 0.7f, 1.0f, 2.0f };

    if (argc > 2)
    {
        const juce::String asked (argv[2]);
        const auto found = std::find_if (scales.begin(), scales.end(),
                                         [&asked] (float scale) { return gallery::scaleName (scale) == asked; });

        if (found == scales.end())
        {
            std::cerr << "no such scale: " << asked << "\n";
            return 1;
        }

        scales = { *found };
    }

    std::vector<ViewPicture> selected;
    juce::String partName;

    if (argc > 3)
    {
        const auto text = juce::String (argv[3]);
        const auto part = text.upToFirstOccurrenceOf ("/", false, false).getIntValue();
        const auto parts = text.fromFirstOccurrenceOf ("/", false, false).getIntValue();

        if (parts < 1 || part < 1 || part > parts || text != juce::String (part) + "/" + juce::String (parts))
        {
            std::cerr << "no such part: " << text << "\n";
            return 1;
        }

        for (const auto index : picturesOfPart (pictures, part, parts))
            selected.push_back (pictures[index]);

        partName = "part " + juce::String (part) + " of " + juce::String (parts);
    }
    else
    {
        selected = pictures;
    }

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

    failures += gallery::renderInBothThemes (selected, folder, "Tessaline views", gallery::SheetLayout { 1200, 120, 240 },
                                             scales,
                                             [] (const ViewPicture& picture, float scale) { return render (picture, scale); },
                                             partName);

    return failures == 0 ? 0 : 1;
}
