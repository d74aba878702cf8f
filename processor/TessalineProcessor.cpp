#include "processor/TessalineProcessor.h"

#include "processor/FiniteParameter.h"
#include "processor/StateBlob.h"
#include "processor/StateRestoreReport.h"
#include "processor/VerdictGrades.h"
#include "storage/XmlTextGuard.h"

#include <cmath>

namespace
{
const juce::Identifier stateType { "Tessaline" };
constexpr int parameterVersion = 1;
constexpr int verdictParameterVersion = 2;
constexpr float verdictDefault = 0.5f;
constexpr float verdictTolerance = 1.0e-4f;      // smaller differences are not sent to the host
constexpr int meterStopTimeoutMs = 2000;
constexpr int teardownLockTimeoutMs = 1000;

const juce::Identifier versionKey { "version" };
const juce::Identifier badgeKey { "badge" };
constexpr int stateFormatVersion = 1;

// The value-tree state's names for a parameter's child.
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier parameterIdKey { "id" };
const juce::Identifier parameterValueKey { "value" };

float finiteOr (const std::atomic<float>* value, float fallback) noexcept
{
    const float v = value->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

// Every host parameter refuses values that are not finite (see FiniteParameter).
std::unique_ptr<FiniteParameter> finite (std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    return std::make_unique<FiniteParameter> (std::move (parameter));
}

void copyLeftToRight (juce::AudioBuffer<float>& buffer, int numSamples)
{
    buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
} // namespace

//==============================================================================================
juce::AudioProcessorValueTreeState::ParameterLayout TessalineProcessor::createParameterLayout()
{
    const ParameterSnapshot defaults;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (finite (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParamIDs::listen, parameterVersion }, "Listen",
        juce::StringArray { "Stereo", "Mono", "Mid", "Side", "Left", "Right" }, defaults.listen)));

    layout.add (finite (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParamIDs::swap, parameterVersion }, "Swap L/R", defaults.swap)));

    layout.add (finite (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParamIDs::flip, parameterVersion }, "Flip Right Polarity", defaults.flip)));

    layout.add (finite (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::monoBass, parameterVersion }, "Mono Bass",
        juce::NormalisableRange<float> (0.0f, 400.0f, 1.0f), defaults.monoBassHz,
        makeFloatAttributes (monoBassToText, monoBassFromText))));

    layout.add (finite (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::width, parameterVersion }, "Width",
        juce::NormalisableRange<float> (0.0f, 2.0f, 0.001f), defaults.width,
        makeFloatAttributes (widthToText, widthFromText))));

    layout.add (finite (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::output, parameterVersion }, "Output",
        juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f), defaults.outputDb,
        makeFloatAttributes (outputToText, outputFromText))));

    layout.add (finite (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::lowSplit, parameterVersion }, "Low Band Split",
        juce::NormalisableRange<float> (60.0f, 300.0f, 1.0f), defaults.lowSplitHz,
        makeFloatAttributes (frequencyToText, frequencyFromText))));

    juce::NormalisableRange<float> highSplitRange (1000.0f, 8000.0f, 10.0f);
    highSplitRange.setSkewForCentre (2500.0f);
    layout.add (finite (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::highSplit, parameterVersion }, "High Band Split",
        highSplitRange, defaults.highSplitHz,
        makeFloatAttributes (frequencyToText, frequencyFromText))));

    return layout;
}

//==============================================================================================
TessalineProcessor::TessalineProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateType, createParameterLayout())
{
    listenParam = parameters.getRawParameterValue (ParamIDs::listen);
    swapParam = parameters.getRawParameterValue (ParamIDs::swap);
    flipParam = parameters.getRawParameterValue (ParamIDs::flip);
    monoBassParam = parameters.getRawParameterValue (ParamIDs::monoBass);
    widthParam = parameters.getRawParameterValue (ParamIDs::width);
    outputParam = parameters.getRawParameterValue (ParamIDs::output);
    lowSplitParam = parameters.getRawParameterValue (ParamIDs::lowSplit);
    highSplitParam = parameters.getRawParameterValue (ParamIDs::highSplit);

    const auto& all = getParameters();
    jassert (all.size() == (int) layoutParameters.size());

    for (size_t i = 0; i < layoutParameters.size(); ++i)
        layoutParameters[i] = dynamic_cast<FiniteParameter*> (all[(int) i]);

    setLatencySamples (0);

    auto verdict = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ParamIDs::verdict, verdictParameterVersion }, "Mono",
        juce::NormalisableRange<float> (0.0f, 1.0f), verdictDefault,
        makeFloatAttributes (verdictToText, verdictFromText)
            .withCategory (juce::AudioProcessorParameter::outputMeter)
            .withAutomatable (false));
    verdictParameter = verdict.get();
    addParameter (verdict.release());

    // A verdict exists before the first tick: the waiting one, published as 0.5.
    meters.update (nullptr, 0, getParameterSnapshot());
    pendingVerdictValue.store (lampToValue (meters.lampFilter.lamp));

    // Under VST3 the shared meter thread publishes the verdict; elsewhere the tick does.
    if (wrapperType == wrapperType_VST3)
        meterNotifier.emplace();

    startTimer (tickIntervalMs);
}

TessalineProcessor::~TessalineProcessor()
{
    // Timer callbacks run on the message thread. When a host drops its last reference on another
    // thread, the message thread is locked first: while it is held no callback can be running,
    // and none can start before the members are gone. A message thread that does not answer in
    // time is most likely waiting for this very thread (a host joining its worker), so it runs
    // no callback either; the teardown then goes on without the lock rather than hang the host.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr
        && ! messageManager->currentThreadHasLockedMessageManager()
        && ! messageManager->hasStopMessageBeenSent())
    {
        teardownLock.emplace (teardownLockTimeoutMs);
    }

    stopTimer();

    // Stopped timers are never called again, but a tick that had already started must end first.
    if (teardownLock.has_value() && ! teardownLock->isLocked())
        for (auto waited = 0; tickRunning.load() && waited < teardownLockTimeoutMs; ++waited)
            juce::Thread::sleep (1);

    // Waits for a running slice of ours to end, so none can reach the members being destroyed.
    if (meterNotifier.has_value())
        (*meterNotifier)->removeTimeSliceClient (this);
}

//==============================================================================================
const juce::String TessalineProcessor::getName() const
{
    return "Tessaline";
}

void TessalineProcessor::prepareToPlay (double sampleRate, int)
{
    engine.setParameters (getParameterSnapshot());
    engine.prepare (sampleRate);

    if (meterNotifier.has_value())
        (*meterNotifier)->addTimeSliceClient (this);
}

void TessalineProcessor::releaseResources()
{
    if (meterNotifier.has_value())
        (*meterNotifier)->removeTimeSliceClient (this);
}

void TessalineProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) TESSALINE_NONBLOCKING
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels < 2)
        return;

    if (getTotalNumInputChannels() == 1)
        copyLeftToRight (buffer, numSamples);

    for (int channel = 2; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    auto snapshot = getParameterSnapshot();

    // An offline render always carries the fixed stereo mix, whatever the user listens to.
    if (isNonRealtime())
    {
        snapshot.listen = static_cast<int> (ListenMode::stereo);
        snapshot.swap = false;
        snapshot.flip = false;
        snapshot.offline = true;
    }

    engine.setParameters (snapshot);
    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

void TessalineProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) TESSALINE_NONBLOCKING
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples > 0 && buffer.getNumChannels() >= 2 && getTotalNumInputChannels() == 1)
        copyLeftToRight (buffer, numSamples);
}

double TessalineProcessor::getTailLengthSeconds() const   { return 0.0; }
bool TessalineProcessor::acceptsMidi() const              { return false; }
bool TessalineProcessor::producesMidi() const             { return false; }
bool TessalineProcessor::supportsMPE() const              { return false; }
bool TessalineProcessor::isMidiEffect() const             { return false; }

void TessalineProcessor::reset()
{
    engine.setParameters (getParameterSnapshot());
    engine.reset();
}

juce::AudioProcessorParameter* TessalineProcessor::getBypassParameter() const
{
    // None of our own: JUCE's VST3 client then adds its "Bypass" and calls processBlockBypassed.
    return nullptr;
}

bool TessalineProcessor::hasEditor() const                { return true; }

int TessalineProcessor::getNumPrograms()                  { return 1; }
int TessalineProcessor::getCurrentProgram()               { return 0; }
void TessalineProcessor::setCurrentProgram (int)          {}
const juce::String TessalineProcessor::getProgramName (int) { return "Default"; }
void TessalineProcessor::changeProgramName (int, const juce::String&) {}

void TessalineProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Both ways of saving below carry the same version and badge.
    const auto badge = badgeMode.load() ? 1 : 0;
    const auto withVersionAndBadge = [badge] (juce::ValueTree tree)
    {
        tree.setProperty (versionKey, stateFormatVersion, nullptr);
        tree.setProperty (badgeKey, badge, nullptr);
        return tree;
    };

    const auto state = withVersionAndBadge (parameters.copyState());

    if (const auto xml = state.createXml(); xml != nullptr && writeStateBlob (*xml, destData))
        return;

    // A state loaded with parts this version does not know can outgrow what a state may hold
    // once the value-tree state has added its own children and the version and badge are back:
    // the version, the badge and each parameter's value are saved alone then, as they always
    // load back. The value is the parameter's own number: a loaded value text that reads as
    // that number is kept in the tree as it came, and may outgrow a state itself once written.
    auto essentials = withVersionAndBadge (juce::ValueTree (stateType));
    juce::StringArray savedIds;

    for (const auto& child : state)
    {
        const auto id = child.getProperty (parameterIdKey).toString();
        const auto* value = parameters.getRawParameterValue (id);

        if (value == nullptr || savedIds.contains (id))
            continue;

        savedIds.add (id);
        essentials.appendChild (juce::ValueTree (parameterType, { { parameterIdKey, id },
                                                                  { parameterValueKey, value->load() } }),
                                nullptr);
    }

    if (const auto xml = essentials.createXml())
        writeStateBlob (*xml, destData);
}

void TessalineProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    // Compared without regard to case, as JUCE's hasTagName does, minus its debug complaint.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
    {
        StateRestoreReport::report (false);
        return;
    }

    auto state = juce::ValueTree::fromXml (*xml);

    // An open editor follows the flag on its next tick; the host is not told, as loading is not
    // an edit of the project.
    badgeMode.store (XmlTextGuard::limitNumberText (state.getProperty (badgeKey, 0).toString()).getLargeIntValue() != 0);
    state.removeProperty (badgeKey, nullptr);

    limitParameterValues (state, parameters);
    parameters.replaceState (state);
    StateRestoreReport::report (true);
}

bool TessalineProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

//==============================================================================================
void TessalineProcessor::timerCallback()
{
    tickRunning.store (true);
    announceReplacedValues();

    const auto snapshot = getParameterSnapshot();

    meters.pullFrames (engine, snapshot);
    pendingVerdictValue.store (lampToValue (meters.lampFilter.lamp));

    // Without the shared meter thread the tick publishes the verdict itself.
    if (! meterNotifier.has_value())
        pushVerdictToHost();

    if (meterListener != nullptr)
        meterListener->meterValuesChanged();

    tickRunning.store (false);
}

void TessalineProcessor::announceReplacedValues()
{
    for (auto* parameter : layoutParameters)
        if (parameter != nullptr && parameter->takeReplacedFlag())
            parameter->setValueNotifyingHost (parameter->getValue());
}

int TessalineProcessor::useTimeSlice()
{
    pushVerdictToHost();
    return meterSliceMs;
}

void TessalineProcessor::pushVerdictToHost()
{
    const float pending = pendingVerdictValue.load();
    auto& parameter = static_cast<juce::AudioProcessorParameter&> (*verdictParameter);

    // The range is 0..1, so the normalised value is the value itself.
    if (std::abs (parameter.getValue() - pending) > verdictTolerance)
        parameter.setValueNotifyingHost (pending);
}

//==============================================================================================
TessalineProcessor::MeterNotifier::MeterNotifier()
    : juce::TimeSliceThread ("Tessaline meter")
{
    startThread (juce::Thread::Priority::low);
}

TessalineProcessor::MeterNotifier::~MeterNotifier()
{
    stopThread (meterStopTimeoutMs);
}

//==============================================================================================
ParameterSnapshot TessalineProcessor::getParameterSnapshot() const noexcept
{
    const ParameterSnapshot defaults;
    ParameterSnapshot snapshot;

    const float listen = finiteOr (listenParam, static_cast<float> (defaults.listen));
    snapshot.listen = juce::roundToInt (juce::jlimit (static_cast<float> (ListenMode::stereo),
                                                      static_cast<float> (ListenMode::right),
                                                      listen));
    snapshot.swap = finiteOr (swapParam, 0.0f) > 0.5f;
    snapshot.flip = finiteOr (flipParam, 0.0f) > 0.5f;
    snapshot.monoBassHz = finiteOr (monoBassParam, defaults.monoBassHz);
    snapshot.width = finiteOr (widthParam, defaults.width);
    snapshot.outputDb = finiteOr (outputParam, defaults.outputDb);
    snapshot.lowSplitHz = finiteOr (lowSplitParam, defaults.lowSplitHz);
    snapshot.highSplitHz = finiteOr (highSplitParam, defaults.highSplitHz);
    snapshot.offline = false;
    return snapshot;
}

void TessalineProcessor::setBadgeMode (bool badge)
{
    if (badgeMode.exchange (badge) != badge)
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessalineProcessor();
}
