// Pictures of the whole full window with a real processor fed a few seconds of typical mixes:
// a safe mix, a wide mix with wide lows (the fix button shows), an anti-phase mix that clips, and
// silence.

#include "ViewGallery.h"

#include "editor/EditorContent.h"
#include "processor/TessalineProcessor.h"

#include <cmath>

namespace
{
enum class Mix { safe, wideLows, antiPhaseClip, silence };

// Owns the processor so that it outlives the content, as in the plug-in.
class FedContent final : public juce::Component
{
public:
    explicit FedContent (Mix mix)
    {
        addAndMakeVisible (content);
        setSize (EditorContent::designWidth, EditorContent::designHeight);
        feed (mix);
    }

    void resized() override { content.setBounds (getLocalBounds()); }

private:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 800;   // one analysis frame
    static constexpr int seconds = 6;

    void feed (Mix mix)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (42);
        const auto twoPi = juce::MathConstants<double>::twoPi;
        long long n = 0;

        for (int tick = 0; tick < seconds * (int) sampleRate / blockSize; ++tick)
        {
            for (int i = 0; i < blockSize; ++i, ++n)
            {
                const auto t = (double) n / sampleRate;
                const auto noise = [&random] { return random.nextFloat() * 2.0f - 1.0f; };
                float l = 0.0f, r = 0.0f;

                switch (mix)
                {
                    case Mix::safe:
                    {
                        const auto centre = 0.3f * (float) std::sin (twoPi * 80.0 * t) + 0.15f * (float) std::sin (twoPi * 440.0 * t)
                                          + 0.05f * noise();
                        // Independent air on each side: wide on top, the low end centred.
                        l = centre + 0.12f * noise();
                        r = centre + 0.12f * noise();
                        break;
                    }
                    case Mix::wideLows:
                    {
                        // Lows a quarter cycle apart and uncorrelated highs.
                        l = 0.35f * (float) std::sin (twoPi * 70.0 * t) + 0.08f * noise();
                        r = 0.35f * (float) std::cos (twoPi * 70.0 * t) + 0.08f * noise();
                        break;
                    }
                    case Mix::antiPhaseClip:
                    {
                        const auto s = 0.6f * (float) std::sin (twoPi * 220.0 * t) + 0.1f * noise();
                        const auto burst = (n % 48000) < 200 ? 2.0f : 1.0f;   // a peak above full scale each second
                        l = s * burst;
                        r = -0.9f * s * burst;
                        break;
                    }
                    case Mix::silence:
                        break;
                }

                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
            }

            processor.processBlock (buffer, midi);
            processor.timerCallback();
            content.update();
        }
    }

    TessalineProcessor processor;
    EditorContent content { processor };
};

ViewPicture picture (const char* state, Mix mix)
{
    return { juce::String ("EditorContent-") + state, EditorContent::designWidth, EditorContent::designHeight,
             [mix] { return std::unique_ptr<juce::Component> (std::make_unique<FedContent> (mix)); } };
}

const ViewPictureRegistrar registrar ({
    picture ("safe", Mix::safe),
    picture ("wide-lows", Mix::wideLows),
    picture ("anti-phase-clip", Mix::antiPhaseClip),
    picture ("silence", Mix::silence),
});
} // namespace
