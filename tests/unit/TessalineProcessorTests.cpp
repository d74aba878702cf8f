/*
 * Tests the processor's host-facing behaviour: its identity and buses, which layouts it accepts,
 * its programs, and how blocks are processed in edge cases, offline and when bypassed. They also
 * cover the change notifications it sends the host and destruction on other threads while its
 * timer runs. The anonymous-namespace helpers build a prepared processor with a chosen input
 * layout, fill buffers from a StereoSignal, set parameters the way a host would, and compare
 * buffers sample for sample. Many tests run a subject and a twin or reference side by side on
 * identical blocks and require bit-identical output, so any extra or skipped processing shows up.
 */
#include "processor/TessalineProcessor.h"
#include "tests/support/MessagePump.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Converts the plain value into the parameter's 0..1 range and sets it through the host-notifying
// path, as host automation would; the id must name an existing parameter in the processor's tree.
void setParameter (TessalineProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Applied identically to both processors of a comparison, so that they share the same mono bass,
// width and output settings while processing.
void setActiveFix (TessalineProcessor& processor)
{
    setParameter (processor, ParamIDs::monoBass, 100.0f);
    setParameter (processor, ParamIDs::width, 1.4f);
    setParameter (processor, ParamIDs::output, -2.0f);
}

// Output is always stereo and only the input set varies; a rejected layout is reported by
// EXPECT_TRUE but the processor is still prepared and returned.
std::unique_ptr<TessalineProcessor> makePrepared (const juce::AudioChannelSet& input = juce::AudioChannelSet::stereo())
{
    auto processor = std::make_unique<TessalineProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Channel 0 takes the left signal and every later channel takes the right, so a one-channel buffer
// holds only the left.
juce::AudioBuffer<float> makeBuffer (const StereoSignal& signal, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, signal.size());
    buffer.clear();
    buffer.copyFrom (0, 0, signal.left.data(), signal.size());

    if (numChannels > 1)
        buffer.copyFrom (1, 0, signal.right.data(), signal.size());

    for (int channel = 2; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, signal.right.data(), signal.size());

    return buffer;
}

// Exact float equality with no tolerance; buffers of different shape never match.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return false;

    return true;
}

// A fresh, empty MIDI buffer goes with each block.
void process (TessalineProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Counts meter notifications so a test can tell whether the processor's timer is still ticking.
struct CountingMeterListener final : TessalineProcessor::MeterListener
{
    void meterValuesChanged() override { ++calls; }
    int calls = 0;
};

// Records every host change notification; onlyStateChanged starts true and stays false once any
// notification lacks nonParameterStateChanged or carries a latency, parameter-info or program
// change.
struct ChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++changes;
        onlyStateChanged = onlyStateChanged && details.nonParameterStateChanged && ! details.latencyChanged
                           && ! details.parameterInfoChanged && ! details.programChanged;
    }

    int changes = 0;
    bool onlyStateChanged = true;
};
} // namespace

TEST (TessalineProcessor, PresentsItsIdentityAndBuses)
{
    TessalineProcessor processor;
    EXPECT_EQ (processor.getName(), "Tessaline");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

// Only a stereo or mono input feeding a stereo output is accepted; a disabled input bus, a missing
// input bus, surround input and any non-stereo output are all rejected.
TEST (TessalineProcessor, AcceptsStereoOrMonoInWithStereoOutOnly)
{
    struct Case { juce::AudioChannelSet input; bool hasInput; juce::AudioChannelSet output; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), true, juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true, juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), true, juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::mono(), true, juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::disabled(), true, juce::AudioChannelSet::stereo(), false },
        { {}, false, juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::create5point1(), true, juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), true, juce::AudioChannelSet::quadraphonic(), false },
    };

    TessalineProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.hasInput ? c.input.getDescription() : juce::String ("no input")) + " -> " + c.output.getDescription());
        juce::AudioProcessor::BusesLayout layout;

        // For the missing-bus case the layout has no input bus at all, which differs from one
        // disabled bus.
        if (c.hasInput)
            layout.inputBuses.add (c.input);

        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (TessalineProcessor, OffersOneProgramNamedDefault)
{
    TessalineProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // The request for program 3 is ignored and the current program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Out-of-range and negative indices also return the single name.
    for (const int index : { 0, 1, -1, 1000 })
        EXPECT_EQ (processor.getProgramName (index), "Default") << "index " << index;
}

TEST (TessalineProcessor, MonoInputIsProcessedLikeTwoIdenticalChannels)
{
    auto mono = makePrepared (juce::AudioChannelSet::mono());
    auto stereo = makePrepared();
    ASSERT_EQ (mono->getTotalNumInputChannels(), 1);
    setActiveFix (*mono);
    setActiveFix (*stereo);

    for (int block = 0; block < 8; ++block)
    {
        auto signal = makeNoise (blockSize, 10 + block);
        // The buffer still has two channels even though the bus is mono; channel 1 holds the
        // noise's right channel, which the mono processor must ignore.
        auto monoBuffer = makeBuffer (signal);           // channel 1 holds junk the host left there
        // The stereo twin gets the left signal in both channels, the input the mono path should
        // behave like.
        signal.right = signal.left;
        auto stereoBuffer = makeBuffer (signal);

        process (*mono, monoBuffer);
        process (*stereo, stereoBuffer);
        // Eight consecutive blocks must match, so any internal state of the two processors must
        // also evolve identically.
        ASSERT_TRUE (sameSamples (monoBuffer, stereoBuffer)) << "block " << block;
    }
}

TEST (TessalineProcessor, BlocksWithoutSamplesOrWithOneChannelPassUntouched)
{
    struct Case { int channels; int samples; };
    // A stereo block with no samples, a one-channel block and a block with no channels.
    const Case cases[] = { { 2, 0 }, { 1, blockSize }, { 0, blockSize } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.samples) + " samples");
        auto processor = makePrepared();
        auto twin = makePrepared();
        setParameter (*processor, ParamIDs::width, 0.0f);
        setParameter (*twin, ParamIDs::width, 0.0f);

        juce::AudioBuffer<float> odd (c.channels, c.samples);
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < c.samples; ++i)
                odd.setSample (channel, i, 0.25f * static_cast<float> (channel + 1));
        const auto before = odd;
        process (*processor, odd);
        EXPECT_TRUE (sameSamples (odd, before));

        // Nothing ran: the next block sounds as if the odd one never came.
        auto next = makeBuffer (makeNoise (blockSize, 20));
        // The twin never saw the odd block, so equal output shows the odd block left no trace in
        // the processor's state.
        auto twinNext = next;
        process (*processor, next);
        process (*twin, twinNext);
        EXPECT_TRUE (sameSamples (next, twinNext));
    }
}

TEST (TessalineProcessor, ExtraChannelsAreCleared)
{
    auto processor = makePrepared();
    auto buffer = makeBuffer (makeNoise (blockSize, 30), 4);
    process (*processor, buffer);
    // Channels past the stereo pair come out silent, while channel 0 still carries audio.
    EXPECT_EQ (buffer.getMagnitude (2, 0, blockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, blockSize), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.0f);
}

TEST (TessalineProcessor, OfflineRenderIsTheFixedStereoMixAndKeepsTheListenSettings)
{
    auto offline = makePrepared();
    auto reference = makePrepared();
    setActiveFix (*offline);
    setActiveFix (*reference);
    // Only the offline processor gets these listen, swap and flip settings; the reference keeps
    // its defaults.
    setParameter (*offline, ParamIDs::listen, static_cast<float> (ListenMode::side));
    setParameter (*offline, ParamIDs::swap, 1.0f);
    setParameter (*offline, ParamIDs::flip, 1.0f);
    offline->setNonRealtime (true);

    for (int block = 0; block < 4; ++block)
    {
        auto buffer = makeBuffer (makeNoise (blockSize, 40 + block));
        auto expected = buffer;
        process (*offline, buffer);
        process (*reference, expected);
        // In non-realtime mode the output equals the reference's, so listen, swap and flip do not
        // affect the render.
        ASSERT_TRUE (sameSamples (buffer, expected)) << "block " << block;
    }

    const auto snapshot = offline->getParameterSnapshot();
    // The render does not reset the stored listen, swap and flip values.
    EXPECT_EQ (snapshot.listen, static_cast<int> (ListenMode::side));
    EXPECT_TRUE (snapshot.swap);
    EXPECT_TRUE (snapshot.flip);
    EXPECT_FALSE (snapshot.offline);
}

TEST (TessalineProcessor, BypassedBlockOnlyCopiesAMonoInputToTheRight)
{
    struct Case { juce::AudioChannelSet input; bool copiesLeft; };
    const Case cases[] = { { juce::AudioChannelSet::stereo(), false }, { juce::AudioChannelSet::mono(), true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription());
        auto processor = makePrepared (c.input);
        setActiveFix (*processor);

        // Three channels, so the check also covers a channel the bypass must leave alone.
        auto buffer = makeBuffer (makeNoise (blockSize, 50), 3);
        auto expected = buffer;
        // For a mono input, channel 0 is copied over channel 1; every other channel stays as it
        // was.
        if (c.copiesLeft)
            expected.copyFrom (1, 0, expected, 0, 0, blockSize);

        juce::MidiBuffer midi;
        processor->processBlockBypassed (buffer, midi);
        EXPECT_TRUE (sameSamples (buffer, expected));
    }
}

TEST (TessalineProcessor, BadgeModeChangesTellTheHostOnce)
{
    TessalineProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);

    processor.setBadgeMode (true);
    EXPECT_EQ (counter.changes, 1);
    // Setting the value it already has sends no second notification.
    processor.setBadgeMode (true);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_TRUE (processor.badgeMode.load());
    processor.setBadgeMode (false);
    EXPECT_EQ (counter.changes, 2);
    // Every notification reported only non-parameter state.
    EXPECT_TRUE (counter.onlyStateChanged);

    processor.removeListener (&counter);
}

TEST (TessalineProcessor, CanBeDestroyedOffTheMessageThreadWhileItsTimerRuns)
{
    CountingMeterListener listener;

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        auto processor = makePrepared();
        // The listener outlives every processor in the loop, since it is declared before the loop.
        processor->meterListener = &listener;

        // The tick runs on its own, with no editor.
        const int ticksBefore = listener.calls;
        // Waits up to 2000 ms of message pumping for two timer ticks.
        pumpUntil ([&] { return listener.calls >= ticksBefore + 2; }, 2000);
        ASSERT_GE (listener.calls, ticksBefore + 2);

        // A host thread drops the last reference while the message thread keeps dispatching.
        testing::internal::CaptureStderr();
        std::atomic<bool> destroyed { false };
        std::thread hostThread ([&] {
            processor.reset();
            // The main thread keeps pumping messages until this flag is set, so the destructor may
            // rely on the message thread running.
            destroyed = true;
        });
        pumpUntil ([&] { return destroyed.load(); }, 10000);
        hostThread.join();
        const auto messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ (messages.find ("Assertion"), std::string::npos) << messages;

        const int ticksAfter = listener.calls;
        // No tick arrives during three tick intervals after destruction, so the timer stopped with
        // the processor.
        pumpFor (3 * TessalineProcessor::tickIntervalMs);
        EXPECT_EQ (listener.calls, ticksAfter);
    }
}

TEST (TessalineProcessor, DestructionOnAWorkerTheMessageThreadWaitsForEnds)
{
    // A host destroys the processor on a worker thread and blocks its message thread until the
    // worker is done: the message thread dispatches nothing meanwhile.
    constexpr int limitMs = 5000;
    auto processor = makePrepared();
    // Lets the timer tick a few times before destruction.
    pumpFor (3 * TessalineProcessor::tickIntervalMs);

    juce::WaitableEvent destroyed;
    const auto started = juce::Time::getMillisecondCounter();
    std::thread worker ([&] {
        processor.reset();
        destroyed.signal();
    });

    // The main thread blocks here without pumping, so the destructor must finish without any help
    // from the message thread.
    const bool inTime = destroyed.wait (limitMs);
    const auto elapsed = juce::Time::getMillisecondCounter() - started;

    // Lets a stuck worker finish, so that a regression fails instead of hanging the run.
    if (! inTime)
        pumpUntil ([&] { return destroyed.wait (0); }, 60000);

    worker.join();
    EXPECT_TRUE (inTime) << "the destructor waited for the blocked message thread";
    // The counters are unsigned 32-bit, so the difference stays correct if the counter wraps.
    EXPECT_LT (elapsed, static_cast<juce::uint32> (limitMs));
}
