// Renders every registered view picture in both themes at scales 0.7, 1 and 2 into PNG files, one per
// picture plus a contact sheet per theme and scale. Exits with 1 when nothing is registered, when
// a picture is empty (all one colour), when it is the same in both themes or when two pictures
// share a name.

#include "ViewGallery.h"

#include "editor/look/Fonts.h"
#include "editor/look/LarkLookAndFeel.h"
#include "editor/look/Theme.h"
#include "tests/support/GalleryRunner.h"
#include "tests/support/BareXvfb.h"
#include "tests/support/PrivateHome.h"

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

    failures += gallery::renderInBothThemes (pictures, folder, "Tessaline views", gallery::SheetLayout { 1200, 120, 240 },
                                             { 0.7f, 1.0f, 2.0f },
                                             [] (const ViewPicture& picture, float scale) { return render (picture, scale); });

    return failures == 0 ? 0 : 1;
}
