#pragma once

#include "editor/Backdrop.h"

#include <array>

/*  A view as the editor holds it, for comparing two ways of painting it: inside the editor's
    content, on a card of the editor's backdrop or on its own, in a window whose content a host may
    have scaled by a whole factor. The window is painted whole, as a display of a given scale
    shows it.

        ViewInWindow shown (graph, { 34, 50, 532, 254 }, { 20, 20, 560, 280 }, { 600, 320 }, scales, true);
        const auto picture = shown.paint (juce::Image::RGB, scales.display);

    Message thread only; the view must outlive this.
*/
struct ViewInWindow
{
    /** A display's scale and the scale of a parent between window and view. */
    struct Scales
    {
        int display, content;
    };

    /** Scale 1, scale 2, and each with the content scaled by 2. */
    static constexpr std::array<Scales, 4> everyScale { { { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } } };

    ViewInWindow (juce::Component& view, juce::Rectangle<int> viewBounds, juce::Rectangle<int> card,
                  juce::Point<int> contentSize, Scales scales, bool onBackdrop)
    {
        window.setSize (contentSize.x * scales.content, contentSize.y * scales.content);
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, contentSize.x, contentSize.y);

        if (scales.content != 1)
            content.setTransform (juce::AffineTransform::scale ((float) scales.content));

        backdrop.setBounds (content.getLocalBounds());
        backdrop.cards.push_back ({ card, "Card", {} });

        if (onBackdrop)
            content.addAndMakeVisible (backdrop);

        content.addAndMakeVisible (view);
        view.setBounds (viewBounds);
    }

    /** The whole window at a display scale over a dark fill, painted `passes` times into the same
        picture (a view may cache what its first paint at a scale makes). */
    juce::Image paint (juce::Image::PixelFormat format, int displayScale, int passes = 1)
    {
        juce::Image picture (format, window.getWidth() * displayScale, window.getHeight() * displayScale, true,
                             juce::SoftwareImageType());

        for (int pass = 0; pass < passes; ++pass)
        {
            juce::Graphics g (picture);
            g.addTransform (juce::AffineTransform::scale ((float) displayScale));
            g.fillAll (juce::Colours::darkslategrey);
            window.paintEntireComponent (g, true);
        }

        return picture;
    }

    juce::Component window, content;
    Backdrop backdrop;
};
