#include "editor/UserSettings.h"
#include "processor/TessalineProcessor.h"
#include "storage/PendingSettings.h"
#include "storage/SettingsFile.h"
#include "storage/SettingsLock.h"
#include "storage/XmlTextGuard.h"
#include "tests/support/ChildRole.h"
#include "tests/support/MessagePump.h"
#include "tests/support/SettingsOnDisk.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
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

// Child: another host where the user makes one change after another, each opening the file
// anew and saving it, as the editor does. Arguments: the file, then "key=value" to set a key or
// "-key" to remove it.
int changeInTurn (const juce::StringArray& arguments)
{
    const juce::File file (arguments[0]);

    for (int i = 1; i < arguments.size(); ++i)
    {
        SettingsFile settings (file);

        if (! settings.wasReadable())
            return 2;

        if (arguments[i].startsWith ("-"))
            settings.removeValue (arguments[i].substring (1));
        else
            settings.setValue (arguments[i].upToFirstOccurrenceOf ("=", false, false),
                               arguments[i].fromFirstOccurrenceOf ("=", false, false));

        if (! settings.save())
            return 3;
    }

    return 0;
}

// Runs changeInTurn in another process and returns its exit code.
int changeInAnotherHost (const juce::File& file, const juce::StringArray& changes)
{
    juce::StringArray arguments { file.getFullPathName() };
    arguments.addArray (changes);
    const auto child = startChild ("settings-change-in-turn", arguments);
    return child > 0 ? waitForChild (child) : -1;
}

const ChildRole ownAndSharedKeysRole ("settings-own-and-shared-keys", saveOwnAndSharedKeys);
const ChildRole stopBeforeRenamingRole ("settings-stop-before-renaming", stopBeforeRenaming);
const ChildRole holdLockRole ("settings-hold-lock", holdLock);
const ChildRole changeInTurnRole ("settings-change-in-turn", changeInTurn);

// What a save runs before renaming, once, on the saving thread (see
// SettingsFile::setHookBeforeRenaming).
std::function<void()> whileRenaming;

void runWhileRenaming (const juce::File&)
{
    if (auto action = std::exchange (whileRenaming, nullptr))
        action();
}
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

// Another host holds the file while this one saves, longer than a save waits: the changes are
// kept, and the message thread writes them once the other lets go, without another save being
// asked for; unless, before that, the user changed the same key in a third host, which stays,
// also where it was set back to the value the file held before. No message is dispatched before
// the third host is done, so the retry comes after it.
TEST (SettingsFileProcesses, KeptChangesAreWrittenOnceTheOtherWriterLetsGoUnlessTheirKeyWasWrittenSince)
{
    const TestFolder folder ("settings-retried");
    const TimeLimit limit ("writing kept changes", std::chrono::seconds (120));
    const std::optional<juce::String> absent;

    struct Case
    {
        const char* name;
        juce::StringArray laterInAnotherHost;
        std::optional<juce::String> theme, skipped;   // on disk in the end
    };

    const Case cases[] = {
        { "nobody wrote them since", {}, juce::String ("light"), absent },
        { "the theme set back to what it was", { "theme=light", "theme=dark" }, juce::String ("dark"), absent },
        { "both set back to what they were", { "theme=light", "theme=dark", "skipped=1.3.0", "skipped=1.2.0" },
          juce::String ("dark"), juce::String ("1.2.0") },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A file of its own for each row: changes not written are kept by the file's path.
        const auto file = folder.folder.getChildFile ("Retried" + juce::String (++row) + ".settings");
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

        if (! c.laterInAnotherHost.isEmpty())
        {
            ASSERT_EQ (changeInAnotherHost (file, c.laterInAnotherHost), 0) << "2: could not read the file; 3: could not save";
        }

        EXPECT_TRUE (pumpUntil ([&] { return PendingSettings::get (file).isEmpty(); }, 60000)) << "still kept";
        EXPECT_EQ (valueOnDisk (file, "theme"), c.theme) << file.loadFileAsString();
        EXPECT_EQ (valueOnDisk (file, "skipped"), c.skipped) << file.loadFileAsString();
    }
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

// The window scales could not be saved when the editor closed, as the file was read-only. It is
// writable again by the time this host's last instance closes, but meanwhile the user set the
// window's scale in another host, which must stay, also when it is set back to the value the
// file held before; the badge's scale, which nobody changed since, is written.
TEST (SettingsFileProcesses, AtTheLastInstancesCloseKeptChangesGiveWayToLaterOnesOfAnotherHost)
{
    const auto file = userSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const TimeLimit limit ("closing the last instance after another host's change", std::chrono::seconds (120));

    struct Case
    {
        const char* name;
        juce::StringArray laterInAnotherHost;
        const char* windowScale;   // on disk in the end
    };

    const Case cases[] = {
        { "another host set the window's scale", { "windowScale=1.2" }, "1.2" },
        { "another host set it and back to what it was", { "windowScale=1.2", "windowScale=1" }, "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"windowScale\" val=\"1\"/>"
                                           "<VALUE name=\"badgeScale\" val=\"1\"/></PROPERTIES>", false, false, nullptr));

        auto instance = std::make_unique<TessalineProcessor>();
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
        saveWindowScales (1.5, 0.5);
        EXPECT_EQ (valueOnDisk (file, "windowScale"), juce::String ("1"));

        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
        ASSERT_EQ (changeInAnotherHost (file, c.laterInAnotherHost), 0) << "2: could not read the file; 3: could not save";
        instance.reset();

        EXPECT_EQ (valueOnDisk (file, "windowScale"), juce::String (c.windowScale));
        EXPECT_EQ (valueOnDisk (file, "badgeScale"), juce::String ("0.5"));
        EXPECT_TRUE (PendingSettings::get (file).isEmpty());
    }

    file.deleteFile();
}

namespace
{
// How a settings file cannot be read for a while: another program filled it with more entries
// than any file of ours holds, or its mode denies reading.
enum class Unreadable { byItsEntries, byItsMode };

bool makeUnreadable (const juce::File& file, Unreadable how)
{
    if (how == Unreadable::byItsMode)
        return ::chmod (file.getFullPathName().toRawUTF8(), 0) == 0;

    const juce::String end ("</PROPERTIES>");
    const auto padding = juce::String::repeatedString ("<padding/>", SettingsFile::maxEntries + 1);
    const auto text = file.loadFileAsString();
    return text.contains (end) && file.replaceWithText (text.replace (end, padding + end), false, false, nullptr);
}

// Readable again, holding what it held before it became unreadable.
bool makeReadableAgain (const juce::File& file, const juce::String& textBefore, Unreadable how)
{
    if (how == Unreadable::byItsMode)
        return ::chmod (file.getFullPathName().toRawUTF8(), 0644) == 0;

    return file.replaceWithText (textBefore, false, false, nullptr);
}

// A writer that sets no marks and rewrites the whole file, as the previous release does.
bool setWithoutMarks (const juce::File& file, const juce::String& key, const juce::String& value)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile previousRelease (file, options);
    previousRelease.setValue (key, value);
    return previousRelease.save();
}

// The user sets the window's scale to 1.5 while the settings file cannot be read; the file reads
// again, holding what it held, before the host's last instance closes and writes the kept change.
// The window's scale carries another host's mark by then, as every key that another host, or an
// earlier run of this one, wrote does. Where this process read the file before, a later choice of
// another host or of a writer that sets no marks stays; else the change is written, also where
// the process never read the file (a path of its own).
void checkAChangeMadeWhileTheFileWasUnreadable (Unreadable how)
{
    const TestFolder folder ("settings-unreadable");
    const TimeLimit limit ("a change made while the settings file was unreadable", std::chrono::seconds (120));

    enum class Later { nobody, anotherHost, writerWithoutMarks };

    struct Case
    {
        const char* name;
        bool theUsersFile;   // the editor's file, changed as the editor does; else a file of the row's
        bool readBefore;
        Later later;
        const char* windowScale;   // on disk in the end
    };

    const Case cases[] = {
        { "nobody wrote it since, the file read before", true, true, Later::nobody, "1.5" },
        { "nobody wrote it since, the file never read", false, false, Later::nobody, "1.5" },
        { "another host chose later", false, true, Later::anotherHost, "1.2" },
        { "a writer without marks chose later", false, true, Later::writerWithoutMarks, "1.2" },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A path of its own for each row: the kept changes and the last read are the path's.
        const auto file = c.theUsersFile ? userSettingsFile() : folder.folder.getChildFile ("Row" + juce::String (++row) + ".settings");
        file.deleteFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_EQ (changeInAnotherHost (file, { "windowScale=1", "badgeScale=1" }), 0) << "2: could not read the file; 3: could not save";
        const auto textBefore = file.loadFileAsString();

        auto instance = std::make_unique<TessalineProcessor>();

        if (c.readBefore)
        {
            EXPECT_EQ (SettingsFile (file).getValue ("windowScale"), "1");
        }

        ASSERT_TRUE (makeUnreadable (file, how));

        if (c.theUsersFile)
        {
            saveWindowScale (1.5);
        }
        else
        {
            SettingsFile settings (file);
            ASSERT_FALSE (settings.wasReadable());
            settings.setValue ("windowScale", 1.5);
            EXPECT_FALSE (settings.save());
        }

        EXPECT_FALSE (PendingSettings::get (file).isEmpty()) << "the change was not kept";
        ASSERT_TRUE (makeReadableAgain (file, textBefore, how));

        if (c.later == Later::anotherHost)
        {
            ASSERT_EQ (changeInAnotherHost (file, { "windowScale=1.2" }), 0) << "2: could not read the file; 3: could not save";
        }
        else if (c.later == Later::writerWithoutMarks)
        {
            ASSERT_TRUE (setWithoutMarks (file, "windowScale", "1.2"));
        }

        instance.reset();

        EXPECT_EQ (valueOnDisk (file, "windowScale"), juce::String (c.windowScale)) << file.loadFileAsString();
        EXPECT_EQ (valueOnDisk (file, "badgeScale"), juce::String ("1"));
        EXPECT_TRUE (PendingSettings::get (file).isEmpty());

        if (c.theUsersFile)
            file.deleteFile();
    }
}
} // namespace

TEST (SettingsFileProcesses, AChangeMadeWhileTheFileHeldTooManyEntriesGivesWayOnlyToAWriteAfterTheLastRead)
{
    checkAChangeMadeWhileTheFileWasUnreadable (Unreadable::byItsEntries);
}

TEST (SettingsFileProcesses, AChangeMadeWhileTheFileModeDeniedReadingGivesWayOnlyToAWriteAfterTheLastRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as the superuser, who reads a file whatever its mode; the file of too many entries shows the same";

    checkAChangeMadeWhileTheFileWasUnreadable (Unreadable::byItsMode);
}

// The update check's thread saves while the message thread saves a later change of the same key:
// the thread's save waits for the lock held by the other, gives up and keeps its change, made
// first. Writing what is kept afterwards must leave the later change in place. The thread saves
// exactly while the other save holds the lock, before it renames its file.
TEST (SettingsFileRace, AChangeKeptByAnotherThreadNeverOverwritesALaterOne)
{
    const TestFolder folder ("settings-threads");
    const auto file = folder.folder.getChildFile ("Updates.settings");
    const TimeLimit limit ("saving on two threads", std::chrono::seconds (60));
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"choice\" val=\"first\"/></PROPERTIES>", false, false, nullptr));

    SettingsFile onTheThread (file), onTheMessageThread (file);
    onTheThread.setValue ("choice", "earlier");
    onTheMessageThread.setValue ("choice", "later");

    std::atomic<bool> threadSaved { true };
    whileRenaming = [&]
    {
        std::thread saver ([&] { threadSaved = onTheThread.save(); });
        saver.join();
    };

    SettingsFile::setHookBeforeRenaming (runWhileRenaming);
    EXPECT_TRUE (onTheMessageThread.save());
    SettingsFile::setHookBeforeRenaming (nullptr);

    ASSERT_FALSE (threadSaved.load()) << "the thread's save did not wait for the other";
    EXPECT_EQ (valueOnDisk (file, "choice"), juce::String ("later"));

    EXPECT_TRUE (SettingsFile::writeKept (file, SettingsFile::maxLockWaitMs));
    EXPECT_EQ (valueOnDisk (file, "choice"), juce::String ("later"));
    EXPECT_EQ (SettingsFile (file).getValue ("choice"), "later");
}
