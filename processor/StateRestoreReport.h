#pragma once

#include <juce_core/juce_core.h>

// Carries the outcome of a state load past JUCE's VST3 client, whose setState answers success for
// every stream it could read, whatever the plug-in made of the bytes. Whoever passes a load on
// opens a Listener around the call; the processor's setStateInformation, running inside that call
// on the same thread, reports whether it restored the state. Listeners belong to the thread that
// made them and may nest; a report with no listener open goes nowhere.
class StateRestoreReport
{
public:
    class Listener
    {
    public:
        // Listens on the calling thread until destroyed (on the same thread).
        Listener() noexcept;
        ~Listener();

        // True when the last load that reported since this listener opened restored its state.
        bool wasRestored() const noexcept  { return restored; }

        // True when any load reported since this listener opened.
        bool wasReported() const noexcept  { return reported; }

    private:
        friend class StateRestoreReport;

        Listener* outer = nullptr;
        bool reported = false;
        bool restored = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Listener)
    };

    // Tells the innermost listener of the calling thread whether the load restored a state.
    static void report (bool restoredState) noexcept;

private:
    StateRestoreReport() = delete;
};
