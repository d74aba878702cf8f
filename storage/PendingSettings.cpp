#include "storage/PendingSettings.h"

#include "storage/SettingsFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>

namespace
{
    // By full path. Any thread may open or save a settings file, so the record has its own lock.
    struct Kept
    {
        juce::CriticalSection lock;
        std::map<juce::String, SettingsChanges> byPath;
    };

    Kept& kept()
    {
        static Kept record;
        return record;
    }

    juce::StringArray keptPaths()
    {
        auto& record = kept();
        const juce::ScopedLock lock (record.lock);
        juce::StringArray paths;

        for (const auto& entry : record.byPath)
            paths.add (entry.first);

        return paths;
    }

    // Tries again on the message thread while anything is kept, less often after each try that
    // left something. Deleted with JUCE's other objects at its shutdown, on the message thread.
    class RetryTimer final : public juce::Timer,
                             public juce::DeletedAtShutdown
    {
    public:
        RetryTimer() = default;

        ~RetryTimer() override
        {
            stopTimer();
            clearSingletonInstance();
        }

        void restart()
        {
            interval = PendingSettings::firstRetryMs;
            startTimer (PendingSettings::firstRetryMs);
        }

        void timerCallback() override
        {
            // Taking the lock only when no other writer holds it: the message thread never waits.
            if (PendingSettings::writeAll (0))
            {
                stopTimer();

                // A change kept while this try ran may have found the timer still running.
                if (! PendingSettings::isEmpty())
                    restart();

                return;
            }

            interval = std::min (interval.load() * 2, PendingSettings::longestRetryMs);
            startTimer (interval);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RetryTimer)

    private:
        std::atomic<int> interval { PendingSettings::firstRetryMs };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetryTimer)
    };

    JUCE_IMPLEMENT_SINGLETON (RetryTimer)

    // The timer is made and started on the message thread, which JUCE's objects deleted at
    // shutdown belong to.
    void startRetries()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr)
            return;

        if (messageManager->isThisTheMessageThread())
            RetryTimer::getInstance()->restart();
        else
            juce::MessageManager::callAsync ([] { PendingSettings::retrySoon(); });
    }
}

SettingsChanges PendingSettings::get (const juce::File& file)
{
    auto& record = kept();
    const juce::ScopedLock lock (record.lock);
    const auto found = record.byPath.find (file.getFullPathName());
    return found != record.byPath.end() ? found->second : SettingsChanges();
}

void PendingSettings::keep (const juce::File& file, const SettingsChanges& changes)
{
    if (changes.isEmpty())
        return;

    {
        auto& record = kept();
        const juce::ScopedLock lock (record.lock);
        record.byPath[file.getFullPathName()].include (changes);
    }

    startRetries();
}

void PendingSettings::forget (const juce::File& file, const SettingsChanges& written)
{
    auto& record = kept();
    const juce::ScopedLock lock (record.lock);
    const auto found = record.byPath.find (file.getFullPathName());

    if (found == record.byPath.end())
        return;

    found->second.forget (written);

    if (found->second.isEmpty())
        record.byPath.erase (found);
}

bool PendingSettings::isEmpty()
{
    auto& record = kept();
    const juce::ScopedLock lock (record.lock);
    return record.byPath.empty();
}

bool PendingSettings::writeAll (int maxWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxWaitMs);
    bool allWritten = true;

    for (const auto& path : keptPaths())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        allWritten = SettingsFile::writeKept (juce::File (path), (int) std::max<juce::int64> (0, left.count())) && allWritten;
    }

    return allWritten;
}

void PendingSettings::retrySoon()
{
    if (! isEmpty())
        startRetries();
}
