#include "storage/SettingsFile.h"
#include "storage/XmlTextGuard.h"
#include "tests/support/ChildRole.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// A new folder for one test, removed with everything in it when the test ends, however it ends.
struct TestFolder
{
    explicit TestFolder (const juce::String& name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TestFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

// Temporary files of writers beside the file, and anything else but the file and its lock file.
juce::StringArray leftoversBeside (const juce::File& file)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile() != file && entry.getFile().getFileName() != "." + file.getFileName() + ".lock")
            names.add (entry.getFile().getFileName());

    return names;
}

// Starts this test program again in a role (see ChildRole.h), with this process's environment
// and so its private home. Returns the child's process id, or -1.
pid_t startChild (const juce::String& role, const juce::StringArray& arguments)
{
    std::vector<std::string> texts;

    for (const auto& argument : childRoleCommand (role, arguments))
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);
    pid_t child = -1;
    return ::posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// The exit code, or 128 plus the signal that ended the child.
int waitForChild (pid_t child)
{
    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// Child: as editors in several hosts do, opens the file anew for each save and saves its own key
// and a key every child writes. Arguments: the file, the writer's number, the number of saves.
int saveOwnAndSharedKeys (const juce::StringArray& arguments)
{
    const juce::File file (arguments[0]);
    const auto writer = arguments[1];
    const int saves = arguments[2].getIntValue();
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    for (int save = 1; save <= saves; ++save)
    {
        SettingsFile settings (file);

        if (! settings.wasReadable())
            return 2;

        settings.setValue ("writer" + writer, save);
        settings.setValue ("shared", writer + ":" + juce::String (save));

        // A save that waited too long for the others keeps its changes, and the next try writes
        // them.
        while (! settings.save())
            if (std::chrono::steady_clock::now() > giveUpAt)
                return 3;
    }

    return 0;
}

// Child: saves a large value over and over, until it is killed. Argument: the file.
int saveUntilKilled (const juce::StringArray& arguments)
{
    const juce::File file (arguments[0]);
    const auto padding = juce::String::repeatedString ("x", 256 * 1024);

    for (int save = 0;; ++save)
    {
        SettingsFile settings (file);
        settings.setValue ("save", save);
        settings.setValue ("padding", padding);
        settings.save();
    }
}

const ChildRole ownAndSharedKeysRole ("settings-own-and-shared-keys", saveOwnAndSharedKeys);
const ChildRole saveUntilKilledRole ("settings-save-until-killed", saveUntilKilled);
} // namespace

// Editors in several hosts save the shared settings file at the same moment: whatever a reader
// opens meanwhile, and whatever is left at the end, must be a whole file, never a truncated or
// half-written one, and no temporary file may be left behind.
TEST (SettingsFileRace, WritersSavingAtOnceNeverLeaveAHalfWrittenFile)
{
    const TestFolder folder ("settings-race");
    const auto file = folder.folder.getChildFile ("Race.settings");

    constexpr int writers = 3;
    constexpr int savesPerWriter = 150;
    std::atomic<int> running { writers };
    std::atomic<int> failedSaves { 0 }, unreadableOpenings { 0 }, partialReads { 0 }, reads { 0 };

    const TimeLimit limit ("racing settings writers", std::chrono::seconds (120));

    auto writer = [&] (int index)
    {
        for (int save = 0; save < savesPerWriter; ++save)
        {
            SettingsFile settings (file);

            if (! settings.wasReadable())
                ++unreadableOpenings;

            // A few kilobytes, so that a write takes more than one system call.
            settings.setValue ("writer" + juce::String (index), save);
            settings.setValue ("padding", juce::String::repeatedString ("x", 2000 + 37 * save + index));

            // A save that waited too long for the others keeps its changes, and the next try
            // writes them; only a save that never succeeds counts as failed.
            const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (30);

            while (! settings.save())
            {
                if (std::chrono::steady_clock::now() > giveUpAt)
                {
                    ++failedSaves;
                    break;
                }
            }
        }

        --running;
    };

    auto reader = [&]
    {
        while (running.load() > 0)
        {
            // Read to the end of the file opened (JUCE's streams take the length from the path,
            // which may name a newer file by then).
            std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);

            if (! in)
                continue;

            const std::string data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            ++reads;
            const auto xml = XmlTextGuard::parse (data.data(), data.size());

            if (xml == nullptr || ! xml->hasTagName ("PROPERTIES") || xml->getNumChildElements() < 2)
                ++partialReads;
        }
    };

    std::vector<std::thread> threads;

    for (int i = 0; i < writers; ++i)
        threads.emplace_back (writer, i);

    threads.emplace_back (reader);

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failedSaves.load(), 0);
    EXPECT_EQ (unreadableOpenings.load(), 0);
    EXPECT_EQ (partialReads.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_GT (reads.load(), 0);

    SettingsFile last (file);
    EXPECT_TRUE (last.wasReadable());
    EXPECT_TRUE (last.containsKey ("padding"));

    EXPECT_TRUE (leftoversBeside (file).isEmpty()) << leftoversBeside (file).joinIntoString (", ");
}

// Processes that each open the file, change their own key and a shared one and save, many times
// at once: no save may undo another's, so every key ends at the last value its process wrote.
TEST (SettingsFileProcesses, EveryKeyEndsAtTheLastValueItsProcessWrote)
{
    const TestFolder folder ("settings-processes");
    const auto file = folder.folder.getChildFile ("Shared.settings");

    constexpr int processes = 4;
    constexpr int savesPerProcess = 100;
    const TimeLimit limit ("processes saving one settings file", std::chrono::seconds (120));

    std::vector<pid_t> children;

    for (int i = 0; i < processes; ++i)
        children.push_back (startChild ("settings-own-and-shared-keys",
                                        { file.getFullPathName(), juce::String (i), juce::String (savesPerProcess) }));

    for (const auto child : children)
    {
        EXPECT_GT (child, 0) << "could not start a writer";

        if (child > 0)
        {
            EXPECT_EQ (waitForChild (child), 0) << "2: opened a file it could not read; 3: could not save for a minute";
        }
    }

    ASSERT_FALSE (HasFailure());

    SettingsFile result (file);

    for (int i = 0; i < processes; ++i)
        EXPECT_EQ (result.getValue ("writer" + juce::String (i)), juce::String (savesPerProcess)) << "writer " << i;

    // The last save of all was some process's last save.
    EXPECT_TRUE (result.getValue ("shared").endsWith (":" + juce::String (savesPerProcess))) << result.getValue ("shared");
    EXPECT_TRUE (leftoversBeside (file).isEmpty()) << leftoversBeside (file).joinIntoString (", ");
}

// A writer killed while it writes its temporary file: the next save, by anyone, removes that file,
// and the settings file is whole.
TEST (SettingsFileProcesses, AWriterKilledDuringASaveLeavesNoTemporaryFileAfterTheNextSave)
{
    const TestFolder folder ("settings-killed");
    const auto file = folder.folder.getChildFile ("Killed.settings");
    const TimeLimit limit ("killing a settings writer", std::chrono::seconds (120));

    const auto child = startChild ("settings-save-until-killed", { file.getFullPathName() });
    ASSERT_GT (child, 0);

    // Stopped at random moments; killed at the first one that falls inside the writing of its
    // temporary file.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    juce::Random random;
    bool killedWhileWriting = false;

    while (! killedWhileWriting && std::chrono::steady_clock::now() < giveUpAt)
    {
        juce::Thread::sleep (1 + random.nextInt (5));
        ::kill (child, SIGSTOP);
        int status = 0;

        if (::waitpid (child, &status, WUNTRACED) != child || ! WIFSTOPPED (status))
        {
            ADD_FAILURE() << "the writer ended, status " << status;
            break;
        }

        killedWhileWriting = ! leftoversBeside (file).isEmpty();
        ::kill (child, killedWhileWriting ? SIGKILL : SIGCONT);
    }

    if (! killedWhileWriting)
        ::kill (child, SIGKILL);

    waitForChild (child);
    ASSERT_FALSE (HasFailure());

    if (! killedWhileWriting)
        GTEST_SKIP() << "the writer was never stopped while writing";

    ASSERT_EQ (leftoversBeside (file).size(), 1);

    SettingsFile next (file);
    EXPECT_TRUE (next.wasReadable());
    next.setValue ("after", "a kill");
    EXPECT_TRUE (next.save());

    EXPECT_TRUE (leftoversBeside (file).isEmpty()) << leftoversBeside (file).joinIntoString (", ");
    EXPECT_EQ (SettingsFile (file).getValue ("after"), "a kill");
}
