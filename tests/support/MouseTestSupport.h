#pragma once

// Helpers for driving controls with synthetic mouse events and for watching what reaches the
// host: a processor listener that logs change gestures and values. Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testsupport
{
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys leftShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys leftAlt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

/** A mouse event on component c at pos (c's coordinates), as JUCE's main mouse source makes it. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                    juce::Point<float> downPos, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, clicks, dragged };
}

/** Presses, moves and releases the mouse on the component that JUCE's hit test finds under a
    point of root, the way the mouse source would: every event of one press goes to the
    component the press started on, in its own coordinates. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& rootComponent) : root (rootComponent) {}

    /** Presses at p (root coordinates); clicks counts a double-click's second press as 2. */
    void press (juce::Point<float> p, juce::ModifierKeys mods = left, int clicks = 1)
    {
        target = root.getComponentAt (p.roundToInt());
        jassert (target != nullptr);
        position = p;
        downPosition = local (p);
        numClicks = clicks;
        target->mouseDown (mouseEvent (*target, downPosition, mods, downPosition, numClicks));
    }

    /** Moves the pressed mouse by (dx, dy) pixels in steps of at most `step` pixels. */
    void drag (float dx, float dy, juce::ModifierKeys mods = left, float step = 5.0f)
    {
        const auto steps = juce::jmax (1, (int) std::ceil (juce::jmax (std::abs (dx), std::abs (dy)) / step));

        for (int i = 0; i < steps; ++i)
        {
            position += juce::Point<float> (dx, dy) / (float) steps;
            target->mouseDrag (mouseEvent (*target, local (position), mods, downPosition, numClicks, true));
        }
    }

    void release (juce::ModifierKeys mods = left)
    {
        target->mouseUp (mouseEvent (*target, local (position), mods, downPosition, numClicks));
    }

    /** A whole double-click at p, in the order JUCE delivers it: down, up, down, up, then the
        double-click after the second release. */
    void doubleClick (juce::Point<float> p)
    {
        press (p);
        release();
        press (p, left, 2);
        release();
        target->mouseDoubleClick (mouseEvent (*target, local (position), left, downPosition, 2));
    }

    juce::Component* currentTarget() const noexcept { return target; }

private:
    juce::Point<float> local (juce::Point<float> p) const { return target->getLocalPoint (&root, p); }

    juce::Component& root;
    juce::Component* target = nullptr;
    juce::Point<float> position, downPosition;
    int numClicks = 1;
};

/** Logs what the host would see of the processor's parameters: gesture begins and ends and the
    values set, each value marked with whether a gesture of its parameter was open. */
class HostLog : public juce::AudioProcessorListener
{
public:
    enum class Kind { begin, value, end };

    struct Entry
    {
        Kind kind;
        int index;
        float value;
        bool insideGesture;
    };

    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void clear() { entries.clear(); }

    int count (Kind kind) const
    {
        int n = 0;

        for (const auto& e : entries)
            n += e.kind == kind ? 1 : 0;

        return n;
    }

    int valuesOutsideGestures() const
    {
        int n = 0;

        for (const auto& e : entries)
            n += (e.kind == Kind::value && ! e.insideGesture) ? 1 : 0;

        return n;
    }

    /** Gestures in which at least one value was set. */
    int gesturesWithValues() const
    {
        int n = 0;
        bool sawValue = false;

        for (const auto& e : entries)
        {
            if (e.kind == Kind::begin)
                sawValue = false;
            else if (e.kind == Kind::value)
                sawValue = true;
            else if (sawValue)
                ++n;
        }

        return n;
    }

    std::vector<Entry> entries;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        entries.push_back ({ Kind::value, index, value, isOpen (index) });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        entries.push_back ({ Kind::begin, index, 0.0f, true });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        entries.push_back ({ Kind::end, index, 0.0f, false });
    }

    bool isOpen (int index) const
    {
        bool open = false;

        for (const auto& e : entries)
            if (e.index == index && e.kind != Kind::value)
                open = e.kind == Kind::begin;

        return open;
    }

    juce::AudioProcessor& processor;
};
} // namespace testsupport
