#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/*  The view gallery's registry. A picture makes a view at its size with its values set; the
    gallery gives it the look-and-feel of the theme being drawn, paints it once (as a window does
    when it opens, which lets a view pick the resolution of the display), calls afterFirstPaint
    when given (for data that only makes sense once the view has painted), then paints the
    picture that is saved.

    Each view's file registers its pictures with one static registrar:

        static const ViewPictureRegistrar registrar ({ { "MyView-quiet", 200, 100, [] { ... } } });

    All of it runs on the gallery's main thread.
*/
struct ViewPicture
{
    juce::String name;  // file name stem, unique across the gallery: "<View>-<state>"
    int width = 0, height = 0;
    std::function<std::unique_ptr<juce::Component>()> create;
    std::function<void (juce::Component&)> afterFirstPaint = nullptr;
};

/** Every picture registered so far, in registration order (files in link order). */
std::vector<ViewPicture>& viewPictures();

/** Adds pictures to the registry when the static object is constructed. */
struct ViewPictureRegistrar
{
    explicit ViewPictureRegistrar (std::vector<ViewPicture> pictures);
};

/** A component that paints with a function: for pictures of free drawing helpers. */
class PainterComponent final : public juce::Component
{
public:
    explicit PainterComponent (std::function<void (juce::Graphics&, juce::Rectangle<float>)> painter)
        : paintFunction (std::move (painter)) {}

    void paint (juce::Graphics& g) override { paintFunction (g, getLocalBounds().toFloat()); }

private:
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> paintFunction;
};
