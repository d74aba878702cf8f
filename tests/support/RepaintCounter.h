#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/*  Counts the repaints a component asks for, so that tests can check when a view repaints and
    when it rightly stays quiet. It is installed as the component's cached image, which JUCE tells
    of every repaint request; painting the component still runs its own paint().

        auto& repaints = RepaintCounter::attach (view);   // the view owns the counter
        view.setValues (...);
        EXPECT_EQ (repaints.count(), 1);

    Message thread only.
*/
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    /** Makes the component visible and, when it has no size, 100 x 100 (JUCE ignores repaints of
        hidden or empty components), then installs a new counter and returns it. */
    static RepaintCounter& attach (juce::Component& component)
    {
        component.setVisible (true);

        if (component.getLocalBounds().isEmpty())
            component.setSize (100, 100);

        auto* counter = new RepaintCounter (component);
        component.setCachedComponentImage (counter);
        counter->reset();   // installing it asked for one repaint already
        return *counter;
    }

    int count() const noexcept { return repaints; }
    void reset() noexcept { repaints = 0; areas.clear(); }

    /** The areas asked for since the last reset or takeAreas, in the component's coordinates. */
    juce::RectangleList<int> takeAreas() { return std::exchange (areas, {}); }

    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override { ++repaints; areas.add (owner.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { ++repaints; areas.add (area); return true; }
    void releaseResources() override {}

private:
    explicit RepaintCounter (juce::Component& component) : owner (component) {}

    juce::Component& owner;
    int repaints = 0;
    juce::RectangleList<int> areas;
};
