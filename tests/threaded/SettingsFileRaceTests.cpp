#include "editor/UserSettings.h"
#include "processor/TessalineProcessor.h"
#include "storage/SettingsFile.h"
#include "storage/SettingsLock.h"
#include "storage/XmlTextGuard.h"
#include "tests/support/ChildRole.h"
#include "tests/support/MessagePump.h"
#include "tests/support/SettingsOnDisk.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <iterator>
#include <optional>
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
// and so its private home; with the given actions on its open files, if any. Returns the child's
// process id, or -1.
pid_t startChild (const juce::String& role, const juce::StringArray& arguments,
                  const posix_spawn_file_actions_t* fileActions = nullptr)
{
    std::vector<std::string> texts;

    for (const auto& argument : childRoleCommand (role, arguments))
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);
    pid_t child = -1;
    return ::posix_spawn (&child, argv[0], fileActions, nullptr, argv.data(), environ) == 0 ? child : -1;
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

// A child whose standard input and output are pipes of this process. Closing its input (at the
// latest when this object or this process ends) tells a child that reads it to end.
struct ChildWithPipes
{
    ChildWithPipes (const juce::String& role, const juce::StringArray& arguments)
    {
        int toChild[2] = { -1, -1 }, fromChild[2] = { -1, -1 };

        if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_adddup2 (&actions, toChild[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2 (&actions, fromChild[1], STDOUT_FILENO);
        pid = startChild (role, arguments, &actions);
        ::posix_spawn_file_actions_destroy (&actions);

        ::close (toChild[0]);
        ::close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
    }

    ~ChildWithPipes()
    {
        closeInput();

        if (pid > 0)
            waitForChild (pid);

        if (output >= 0)
            ::close (output);
    }

    // What the child writes up to the end of a line, or up to its end.
    std::string readLine() const
    {
        std::string line;
        char c = 0;

        while (output >= 0 && ::read (output, &c, 1) == 1 && c != '\n')
            line += c;

        return line;
    }

    void closeInput()
    {
        if (input >= 0)
            ::close (std::exchange (input, -1));
    }

    // Tells the child to end and returns its exit code.
    int end()
    {
        closeInput();
        return pid > 0 ? waitForChild (std::exchange (pid, -1)) : -1;
    }

    pid_t pid = -1;
    int input = -1, output = -1;
};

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

// Child: saves, and stops itself (SIGSTOP) once its temporary file is written, before renaming
// it: its parent kills it there. Argument: the file.
int stopBeforeRenaming (const juce::StringArray& arguments)
{
    SettingsFile::setHookBeforeRenaming ([] (const juce::File&) { ::raise (SIGSTOP); });

    SettingsFile settings { juce::File (arguments[0]) };
    settings.setValue ("save", 1);
    settings.save();
    return 2;   // continued instead of killed
}

// Child: holds the lock of the file, as another host in the middle of a save would, from the
// line "locked" on its output until its input ends. Argument: the file.
int holdLock (const juce::StringArray& arguments)
{
    const SettingsLock lock (juce::File (arguments[0]), 0);

    if (! lock.isLocked())
        return 2;

    std::fputs ("locked\n", stdout);
    std::fflush (stdout);

    char c = 0;

    while (::read (STDIN_FILENO, &c, 1) > 0) {}

    return 0;
}

const ChildRole ownAndSharedKeysRole ("settings-own-and-shared-keys", saveOwnAndSharedKeys);
const ChildRole stopBeforeRenamingRole ("settings-stop-before-renaming", stopBeforeRenaming);
const ChildRole holdLockRole ("settings-hold-lock", holdLock);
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

// A writer killed after writing its temporary file, before renaming it over the settings file:
// the next save, by anyone, removes that file, and the settings file is whole.
TEST (SettingsFileProcesses, AWriterKilledDuringASaveLeavesNoTemporaryFileAfterTheNextSave)
{
    const TestFolder folder ("settings-killed");
    const auto file = folder.folder.getChildFile ("Killed.settings");
    const TimeLimit limit ("killing a settings writer", std::chrono::seconds (120));

    const auto child = startChild ("settings-stop-before-renaming", { file.getFullPathName() });
    ASSERT_GT (child, 0);

    int status = 0;
    const auto stopped = ::waitpid (child, &status, WUNTRACED) == child && WIFSTOPPED (status);
    const auto leftovers = leftoversBeside (file);
    ::kill (child, SIGKILL);
    waitForChild (child);

    ASSERT_TRUE (stopped) << "the writer ended before renaming, status " << status;
    ASSERT_EQ (leftovers.size(), 1) << leftovers.joinIntoString (", ");
    EXPECT_FALSE (file.exists());

    SettingsFile next (file);
    EXPECT_TRUE (next.wasReadable());
    next.setValue ("after", "a kill");
    EXPECT_TRUE (next.save());

    EXPECT_TRUE (leftoversBeside (file).isEmpty()) << leftoversBeside (file).joinIntoString (", ");
    EXPECT_EQ (SettingsFile (file).getValue ("after"), "a kill");
}

// Another host holds the file while this one saves, longer than a save waits: the change is kept,
// and the message thread writes it once the other lets go, without another save being asked for.
TEST (SettingsFileProcesses, AChangeThatCouldNotBeWrittenIsWrittenOnceTheOtherWriterLetsGo)
{
    const TestFolder folder ("settings-retried");
    const auto file = folder.folder.getChildFile ("Retried.settings");
    const TimeLimit limit ("writing a kept change", std::chrono::seconds (120));
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"theme\" val=\"dark\"/>"
                                       "<VALUE name=\"skipped\" val=\"1.2.0\"/></PROPERTIES>", false, false, nullptr));

    ChildWithPipes otherHost ("settings-hold-lock", { file.getFullPathName() });
    ASSERT_GT (otherHost.pid, 0);
    ASSERT_EQ (otherHost.readLine(), "locked");

    {
        SettingsFile settings (file);
        settings.setValue ("theme", "light");
        settings.removeValue ("skipped");
        EXPECT_FALSE (settings.save());
    }

    EXPECT_EQ (valueOnDisk (file, "theme"), juce::String ("dark"));
    EXPECT_EQ (otherHost.end(), 0);

    const auto written = [&] { return valueOnDisk (file, "theme") == juce::String ("light") && ! valueOnDisk (file, "skipped").has_value(); };
    EXPECT_TRUE (pumpUntil (written, 60000)) << file.loadFileAsString();
}

// The window scales are saved when the editor closes: when another host holds the file then, and
// this host quits right after, they are written while the last plug-in instance closes. No message
// is dispatched in between, so nothing but the closing can write them.
TEST (SettingsFileProcesses, ChangesThatCouldNotBeWrittenAreWrittenWhenTheLastInstanceCloses)
{
    const auto file = userSettingsFile();
    file.deleteFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const TimeLimit limit ("closing the last instance", std::chrono::seconds (120));

    ChildWithPipes otherHost ("settings-hold-lock", { file.getFullPathName() });
    ASSERT_GT (otherHost.pid, 0);
    ASSERT_EQ (otherHost.readLine(), "locked");

    auto instance = std::make_unique<TessalineProcessor>();
    saveDarkTheme (false);
    saveWindowScales (1.25, 0.75);
    EXPECT_FALSE (file.exists());

    // The other host has let go by the time the instance closes: how long the closing waits for
    // it is a bound, not something a test can rely on.
    EXPECT_EQ (otherHost.end(), 0);
    instance.reset();

    EXPECT_EQ (valueOnDisk (file, "theme"), juce::String ("light"));
    EXPECT_EQ (valueOnDisk (file, "windowScale"), juce::String ("1.25"));
    EXPECT_EQ (valueOnDisk (file, "badgeScale"), juce::String ("0.75"));
    file.deleteFile();
}
