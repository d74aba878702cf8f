#include "storage/SettingsLock.h"

#include <cerrno>
#include <chrono>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // Between two attempts: short against the wait, long enough not to spin.
    constexpr int retryIntervalMs = 2;
}

#if JUCE_WINDOWS

SettingsLock::SettingsLock (const juce::File& settingsFile, int maxWaitMs)
{
    // Named after the file's path (Windows paths ignore case); a mutex name cannot hold the path
    // itself, which may be longer than a name may be.
    const auto name = "Larkhollow-settings-"
                      + juce::String::toHexString (settingsFile.getFullPathName().toLowerCase().hashCode64());
    mutex = std::make_unique<juce::InterProcessLock> (name);
    locked = mutex->enter (maxWaitMs);
}

SettingsLock::~SettingsLock()
{
    if (locked)
        mutex->exit();
}

#else

SettingsLock::SettingsLock (const juce::File& settingsFile, int maxWaitMs)
{
    const auto path = settingsFile.getSiblingFile ("." + settingsFile.getFileName() + ".lock").getFullPathName();

    // Read access is enough for flock, and lets a user lock a file another user created. Never
    // through a link, never waiting on whatever else may sit at the path, never inherited by a
    // child process (which would hold the lock for as long as it runs).
    descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);

    if (descriptor < 0)
        return;

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxWaitMs);

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return;

        juce::Thread::sleep (retryIntervalMs);
    }
}

SettingsLock::~SettingsLock()
{
    // Closing the only descriptor of the opened file releases its lock.
    if (descriptor >= 0)
        ::close (descriptor);
}

#endif
