/*
 * Checks how the processor hands its verdict to the host's "verdict" parameter. Under a VST3
 * wrapper, prepared instances share one named meter thread that brings the parameter to
 * pendingVerdictValue; without VST3 the timer tick does it. Threads are found by name through
 * Linux's /proc. Each test sets pendingVerdictValue, then polls the parameter or counts listener
 * callbacks under a time limit, since the meter thread publishes in its own time. The fixture
 * makes every processor a VST3 one and requires that no meter thread runs before a test starts.
 */
#include "processor/TessalineProcessor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int waitLimitMs = 3000;
// Long enough for several meter slices to come round.
constexpr int quietPeriodMs = 6 * TessalineProcessor::meterSliceMs;

// The ids of this process's threads that carry the given name (Linux keeps at most 15 bytes).
std::set<int> threadsNamed (const std::string& name)
{
    std::set<int> ids;

    // Each directory under /proc/self/task is one thread of this process, named by its id, and its
    // comm file holds the thread's name on one line.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string line;

        // A thread that ended between the listing and this read leaves comm unopened, so getline
        // fails and the thread is skipped.
        if (std::getline (comm, line) && line == name)
            ids.insert (task.getFileName().getIntValue());
    }

    return ids;
}

std::set<int> meterThreads()
{
    // The name is exactly 15 bytes, the most comm holds, so it is compared whole and never cut
    // short.
    return threadsNamed ("Tessaline meter");
}

bool waitFor (const std::function<bool()>& done, int timeoutMs = waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // done is checked before the clock, so a condition already met returns true even with a zero
    // timeout; otherwise it polls every 2 ms and returns false once timeoutMs has passed.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

float published (TessalineProcessor& processor)
{
    return processor.verdictParameter->get();
}

bool publishes (TessalineProcessor& processor, float value)
{
    // Publishing succeeds once the parameter holds the pending value within the default 3 s limit.
    processor.pendingVerdictValue = value;
    return waitFor ([&] { return published (processor) == value; });
}

// Counts what reaches the host: every change of the "verdict" parameter.
struct VerdictChangeCounter final : juce::AudioProcessorListener
{
    explicit VerdictChangeCounter (TessalineProcessor& p) : processor (p) { processor.addListener (this); }
    ~VerdictChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == processor.verdictParameter->getParameterIndex())
            ++changes;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    TessalineProcessor& processor;
    // Atomic because the listener may be called on another thread while the test reads the count
    // on its own.
    std::atomic<int> changes { 0 };
};

// Processors made here are made as JUCE's VST3 client makes them.
class VstMeterThread : public testing::Test
{
protected:
    void SetUp() override
    {
        previousClientType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        // Both the host type JUCE reports and the type given to the next processor are set, so a
        // processor's constructor sees a VST3 client; TearDown restores both.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        // A meter thread left over from elsewhere would spoil the thread counts and id comparisons
        // below.
        ASSERT_TRUE (meterThreads().empty());
    }

    void TearDown() override
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousClientType;
    }

    static std::unique_ptr<TessalineProcessor> makeProcessor()
    {
        auto processor = std::make_unique<TessalineProcessor>();
        EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_VST3);
        // Only a VST3 processor holds a meterNotifier; MeterWithoutVst checks the opposite.
        EXPECT_TRUE (processor->meterNotifier.has_value());
        return processor;
    }

    static std::unique_ptr<TessalineProcessor> makePrepared()
    {
        auto processor = makeProcessor();
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

private:
    juce::AudioProcessor::WrapperType previousClientType = juce::AudioProcessor::wrapperType_Undefined;
};
} // namespace

TEST_F (VstMeterThread, InstancesShareOneThreadThatLivesAsLongAsTheyDo)
{
    auto first = makePrepared();
    auto second = makePrepared();

    // The thread may start after prepareToPlay returns, hence the wait; two instances still make
    // exactly one thread.
    ASSERT_TRUE (waitFor ([] { return meterThreads().size() == 1; }));
    const auto thread = meterThreads();

    EXPECT_TRUE (publishes (*first, 1.0f));
    EXPECT_TRUE (publishes (*second, 0.0f));

    // Either one may go first; the other keeps publishing on the same thread.
    first.reset();
    EXPECT_EQ (meterThreads(), thread);
    EXPECT_TRUE (publishes (*second, 1.0f));
    EXPECT_TRUE (publishes (*second, 0.5f));

    second.reset();
    EXPECT_TRUE (waitFor ([] { return meterThreads().empty(); }));

    // A later instance starts a thread of its own.
    auto third = makePrepared();
    ASSERT_TRUE (waitFor ([] { return meterThreads().size() == 1; }));
    // The thread of the later instance is a new one, so its id set differs from the first
    // thread's.
    EXPECT_NE (meterThreads(), thread);
    EXPECT_TRUE (publishes (*third, 0.0f));
}

TEST_F (VstMeterThread, PublishesOnlyWhilePrepared)
{
    auto processor = makeProcessor();

    // Never prepared: the host keeps seeing "waiting".
    processor->pendingVerdictValue = 1.0f;
    juce::Thread::sleep (quietPeriodMs);
    // Without prepareToPlay the parameter stays at its starting 0.5 through several meter slices.
    EXPECT_EQ (published (*processor), 0.5f);

    processor->prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (waitFor ([&] { return published (*processor) == 1.0f; }));

    // Deactivated: nothing changes until the next activation, and the tick does not step in.
    processor->releaseResources();
    processor->pendingVerdictValue = 0.0f;
    // The tick is called directly to show it does not publish for a released VST3 instance either.
    processor->timerCallback();
    juce::Thread::sleep (quietPeriodMs);
    EXPECT_EQ (published (*processor), 1.0f);

    processor->prepareToPlay (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);   // a second activation adds nothing twice
    EXPECT_TRUE (publishes (*processor, 0.0f));
    processor->releaseResources();
    processor->pendingVerdictValue = 1.0f;
    juce::Thread::sleep (quietPeriodMs);
    EXPECT_EQ (published (*processor), 0.0f);
}

TEST_F (VstMeterThread, TellsTheHostOnlyOfRealChanges)
{
    auto processor = makeProcessor();
    // 0.5 matches the parameter's starting value, so preparing publishes nothing new and the
    // counter stays at 0.
    processor->pendingVerdictValue = 0.5f;
    VerdictChangeCounter counter (*processor);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::Thread::sleep (quietPeriodMs);
    EXPECT_EQ (counter.changes.load(), 0);

    // Check to safe: one change, then silence while the lamp holds.
    processor->pendingVerdictValue = 1.0f;
    ASSERT_TRUE (waitFor ([&] { return counter.changes.load() == 1; }));
    juce::Thread::sleep (quietPeriodMs);
    EXPECT_EQ (counter.changes.load(), 1);
    EXPECT_EQ (published (*processor), 1.0f);

    // A difference within the tolerance is no change.
    processor->pendingVerdictValue = 1.0f - 0.00005f;
    juce::Thread::sleep (quietPeriodMs);
    EXPECT_EQ (counter.changes.load(), 1);

    processor->releaseResources();
}

TEST_F (VstMeterThread, LastInstanceMayGoOnAHostThread)
{
    auto processor = makePrepared();
    ASSERT_TRUE (publishes (*processor, 1.0f));

    std::atomic<bool> destroyed { false };
    std::thread hostThread ([&] {
        processor.reset();
        destroyed = true;
    });
    // The message thread keeps dispatching rather than blocking in join, so the test does not hang
    // if destroying the last instance needs the message thread.
    pumpUntil ([&] { return destroyed.load(); }, 10000);
    hostThread.join();

    EXPECT_TRUE (destroyed.load());
    EXPECT_TRUE (waitFor ([] { return meterThreads().empty(); }));
}

TEST (MeterWithoutVst, TheTickPublishesAndNoThreadIsHeld)
{
    TessalineProcessor processor;
    ASSERT_NE (processor.wrapperType, juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (processor.meterNotifier.has_value());

    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (meterThreads().empty());

    // Whatever the value the tick leaves pending, a parameter away from it is brought back at once.
    VerdictChangeCounter counter (processor);
    // Choosing 0 when pending is above 0.5 and 1 otherwise always sets the parameter away from
    // pending; for pending 0.5 it becomes 1.
    processor.verdictParameter->setValueNotifyingHost (processor.pendingVerdictValue.load() > 0.5f ? 0.0f : 1.0f);
    ASSERT_EQ (counter.changes.load(), 1);

    processor.timerCallback();
    EXPECT_EQ (published (processor), processor.pendingVerdictValue.load());
    EXPECT_EQ (counter.changes.load(), 2);

    // The parameter already equals pending, so a second tick notifies nothing.
    processor.timerCallback();
    EXPECT_EQ (counter.changes.load(), 2);

    processor.releaseResources();
}
