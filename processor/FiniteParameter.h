#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// A host parameter that never takes a value that is not finite. It wraps one of JUCE's parameter
// classes (which keeps the ranges, steps and texts exactly as that class has them) and forwards
// everything to it, except that a NaN or infinite value from the host becomes the default value
// before JUCE's range conversion sees it. JUCE stores a host's value raw: a NaN would be read back
// by the host and written into the saved state, and JUCE's own range code asserts on it.
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    // Takes over the wrapped parameter, which must not belong to a processor. Any thread.
    explicit FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> wrapped);
    ~FiniteParameter() override;

    // Any thread: the host's audio or message thread, the parameter state, the controls.
    // Normalised 0..1; a value that is not finite sets the default.
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;

    // True once after a value that was not finite had to be replaced, so that the message thread
    // can tell the host the value that took its place. Any thread.
    bool takeReplacedFlag() noexcept;

    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;

    // The wrapped parameter's value for a text (normalised 0..1), except that a text that reads as
    // NaN, or whose value would not be finite, gives the default. Any thread.
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    juce::AudioProcessorParameter& inner() const noexcept { return *wrapped; }

    std::unique_ptr<juce::RangedAudioParameter> wrapped;
    std::atomic<bool> replaced { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};
