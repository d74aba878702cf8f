/*
 * Forwards every call to the owned wrapped parameter, taking this object's ID, version hint, name
 * and attributes from it; only setValue and getValueForText step in, swapping a value that is not
 * finite for the wrapped parameter's default.
 */
#include "processor/FiniteParameter.h"

#include "storage/XmlTextGuard.h"

#include <cmath>

namespace
{
// Copies the presentation attributes, so the wrapper reports the same label, category and flags as
// the parameter it wraps.
juce::AudioProcessorParameterWithIDAttributes attributesOf (const juce::RangedAudioParameter& p)
{
    return juce::AudioProcessorParameterWithIDAttributes()
        .withLabel (p.getLabel())
        .withCategory (p.getCategory())
        .withMeta (p.isMetaParameter())
        .withAutomatable (p.isAutomatable())
        .withInverted (p.isOrientationInverted());
}
} // namespace

// The base is built before the wrapped member, so the base's arguments read wrappedParameter
// before it is moved into wrapped.
FiniteParameter::FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> wrappedParameter)
    : juce::RangedAudioParameter (juce::ParameterID { wrappedParameter->getParameterID(),
                                                      wrappedParameter->getVersionHint() },
                                  wrappedParameter->name,
                                  attributesOf (*wrappedParameter)),
      wrapped (std::move (wrappedParameter))
{
}

FiniteParameter::~FiniteParameter() = default;

float FiniteParameter::getValue() const           { return inner().getValue(); }
float FiniteParameter::getDefaultValue() const    { return inner().getDefaultValue(); }

void FiniteParameter::setValue (float newValue)
{
    if (std::isfinite (newValue))
    {
        inner().setValue (newValue);
        return;
    }

    // A NaN or infinite value never reaches the wrapped parameter; its default goes in instead,
    // and the flag records the swap.
    inner().setValue (inner().getDefaultValue());
    replaced.store (true, std::memory_order_release);
}

bool FiniteParameter::takeReplacedFlag() noexcept
{
    // The exchange reads and clears in one step, so one replacement is reported as true only once,
    // even with two callers.
    return replaced.exchange (false, std::memory_order_acq_rel);
}

int FiniteParameter::getNumSteps() const          { return inner().getNumSteps(); }
bool FiniteParameter::isDiscrete() const          { return inner().isDiscrete(); }
bool FiniteParameter::isBoolean() const           { return inner().isBoolean(); }

juce::String FiniteParameter::getText (float normalisedValue, int maximumLength) const
{
    return inner().getText (normalisedValue, maximumLength);
}

float FiniteParameter::getValueForText (const juce::String& text) const
{
    // A text that reads as NaN ("nan") means no value; JUCE's range code would pass it on, and
    // assert on the way.
    if (std::isnan (XmlTextGuard::toFloat (text)))
        return getDefaultValue();

    // A text that is not NaN can still convert to a value that is not finite; that result also
    // falls back to the default.
    const auto value = inner().getValueForText (text);
    return std::isfinite (value) ? value : getDefaultValue();
}

const juce::NormalisableRange<float>& FiniteParameter::getNormalisableRange() const
{
    return wrapped->getNormalisableRange();
}
