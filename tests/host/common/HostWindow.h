#pragma once

// A top-level window on the desktop holding the host's editor component for a hosted plug-in,
// shared by the host tests and the editor benchmark. Header-only, as the other pieces here are.

#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_WINDOWS
#include <windows.h>
#endif

#include <memory>

// An X server window id.
using XWindowId = unsigned long;

/** Opens the plug-in's editor in a window of its own, kept at the editor's size as a host's
    plug-in window is. Message thread only.
*/
class HostWindow
{
public:
    explicit HostWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        // An opaque window, as a host's plug-in window is (on Windows a transparent one would be
        // a layered window, whose pixels Wine keeps from the X server).
        holder.setSize (editor->getWidth(), editor->getHeight());
        holder.addAndMakeVisible (*editor);
        holder.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        holder.setVisible (true);
        editor->addComponentListener (&follower);
    }

    ~HostWindow()
    {
        // JUCE 7.0.5's XEmbed host answers a resize of the embedded window with an asynchronous
        // call that holds a plain pointer to itself; let such calls run before it is deleted.
        pumpFor (drainMs);

        if (editor != nullptr)
            editor->removeComponentListener (&follower);

        editor.reset();
        holder.removeFromDesktop();
    }

    /** The editor, or nullptr where the plug-in made none. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Under Wine, JUCE's Windows windows show the plug-in's repaints only when asked to redraw:
        JUCE 7.0.5 hands them out on the display's vertical blank, which Wine's DXGI does not
        report. Elsewhere it does nothing.
    */
    void redraw() const
    {
       #if JUCE_WINDOWS
        if (auto* peer = holder.getPeer())
            RedrawWindow ((HWND) peer->getNativeHandle(), nullptr, nullptr,
                          RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
       #endif
    }

    /** Moves the window; desktop pixels. */
    void moveTo (juce::Point<int> topLeft) { holder.setTopLeftPosition (topLeft); }

    /** The X server's window for this window (under Wine too), or 0 while it has none. */
    XWindowId getNativeWindow() const
    {
        auto* peer = holder.getPeer();

        if (peer == nullptr)
            return 0;

       #if JUCE_WINDOWS
        // Wine keeps the X window of each top-level window as a property of the window.
        return (XWindowId) (juce::pointer_sized_uint) GetPropW ((HWND) peer->getNativeHandle(), L"__wine_x11_whole_window");
       #else
        return (XWindowId) (juce::pointer_sized_uint) peer->getNativeHandle();
       #endif
    }

private:
    static constexpr int drainMs = 60;

    // Keeps the top-level window at the editor's size, as a host's plug-in window does.
    struct Follower final : public juce::ComponentListener
    {
        explicit Follower (juce::Component& h) : holderRef (h) {}

        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (wasResized)
                holderRef.setSize (c.getWidth(), c.getHeight());
        }

        juce::Component& holderRef;
    };

    // Opaque, so it paints itself wholly; the editor covers it.
    struct Holder final : public juce::Component
    {
        Holder() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    Holder holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Follower follower { holder };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindow)
};
