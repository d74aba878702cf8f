// Pictures of the verdict bar: before any verdict, waiting, each grade with and without a fix
// button, a long title and a bar narrower than its lamp.

#include "ViewGallery.h"

#include "editor/views/VerdictBar.h"

#include <optional>

namespace
{
struct Verdict
{
    int severity;
    const char* title;
    const char* message;
    const char* advice;
    const char* fix;
};

// Builds a picture named "VerdictBar-<state>" that is 54 pixels high at the given width. The
// lambda captures verdict and width by value, so it can still run after this function returns, and
// each call makes a fresh bar. With std::nullopt, setVerdict is never called, which gives the bar
// before any verdict.
ViewPicture picture (const char* state, int width, std::optional<Verdict> verdict)
{
    return { juce::String ("VerdictBar-") + state, width, 54, [verdict, width]
    {
        auto view = std::make_unique<VerdictBar>();
        // The size matches the picture's own, so render finds nothing to correct with setBounds.
        view->setSize (width, 54);

        if (verdict)
        {
            // Every field is read as UTF-8, because some messages carry multi-byte escapes rather
            // than plain ASCII.
            const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
            view->setVerdict (verdict->severity, text (verdict->title), text (verdict->message),
                              text (verdict->advice), text (verdict->fix));
        }

        // Converts to the Component pointer that ViewPicture::create must return.
        return std::unique_ptr<juce::Component> (std::move (view));
    } };
}

// Appends these pictures, in this order, when static objects are constructed. Names must not
// repeat anywhere in the gallery, or main counts a failure. In "\xe2\x88\x92" "3.1", the literal
// is split because a hex escape keeps taking hex digits, so it would otherwise take the following
// 3 (likewise 5).
const ViewPictureRegistrar registrar ({
    picture ("no-verdict", 1048, std::nullopt),
    picture ("waiting", 1048, Verdict { 0, "Waiting", "Play some audio",
                                        "Tessaline reads your mix after Fix, whatever you listen to.", "" }),
    picture ("safe", 1048, Verdict { 1, "Safe", "Safe in mono",
                                     "Solid mono low end, and only 0.8 dB quieter in mono. It holds on a mono PA.", "" }),
    picture ("check-fix", 1048, Verdict { 2, "Wide lows", "The low end is wide",
                                          "Club systems play the bass in mono: try Mono bass at 120 Hz.", "Mono bass 120 Hz" }),
    picture ("check-no-fix", 1048, Verdict { 2, "Very wide", "Very wide: \xe2\x88\x92" "3.1 dB in mono",
                                             "Fine on headphones, thinner on a mono PA. Lower Width or narrow the widest layers.", "" }),
    picture ("not-safe-fix", 1048, Verdict { 3, "Wide lows", "The low end cancels in mono",
                                             "Club systems play the bass in mono: try Mono bass at 120 Hz.", "Mono bass 120 Hz" }),
    picture ("not-safe-no-fix", 1048, Verdict { 3, "Cancels", "Most of the mix cancels in mono",
                                                "One side looks upside down: flip the polarity of one channel at the source, then check again.", "" }),
    picture ("long-title-narrow-fix", 420, Verdict { 3, "Parts cancel in mono and more", "Parts cancel in mono (\xe2\x88\x92" "5.4 dB)",
                                                     "Check the polarity of layered sounds, phase wideners and very wide reverbs.", "Mono bass 150 Hz" }),
    picture ("narrower-than-lamp", 70, Verdict { 2, "Wide lows", "The low end is wide", "Advice", "" }),
});
} // namespace
