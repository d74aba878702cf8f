#include "storage/SettingsUser.h"

#include "storage/PendingSettings.h"

namespace
{
    struct Users
    {
        juce::CriticalSection lock;
        int count = 0;
    };

    Users& users()
    {
        static Users record;
        return record;
    }
}

SettingsUser::SettingsUser()
{
    {
        auto& record = users();
        const juce::ScopedLock lock (record.lock);
        ++record.count;
    }

    // Changes kept while no user existed, or across a shutdown of JUCE that ended the retries.
    PendingSettings::retrySoon();
}

SettingsUser::~SettingsUser()
{
    bool last = false;
    {
        auto& record = users();
        const juce::ScopedLock lock (record.lock);
        last = --record.count == 0;
    }

    if (last)
        PendingSettings::writeAll (finalWaitMs);
}
