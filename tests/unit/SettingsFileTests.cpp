#include "storage/SettingsFile.h"
#include "storage/SettingsLock.h"
#include "tests/support/RawBytes.h"
#include "tests/support/SettingsOnDisk.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const juce::String validSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                   "  <VALUE name=\"theme\" val=\"light\"/>\n"
                                   "  <VALUE name=\"windowScale\" val=\"1.5\"/>\n</PROPERTIES>\n";

bool reportsAProblem (const std::string& messages)
{
    return messages.find ("Assertion") != std::string::npos || messages.find ("runtime error") != std::string::npos;
}

mode_t permissionsOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

// A settings file of the given number of entries "key<i>" = "<i>"; short ones (20 bytes, four hex
// digits and no value) fit 52,000 under the size that is read at all.
juce::String settingsWithEntries (int entries, bool shortEntries = false)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>";

    for (int i = 0; i < entries; ++i)
    {
        if (shortEntries)
            text << "<VALUE name=\"" << juce::String::toHexString (0x10000 + i).substring (1) << "\"/>";
        else
            text << "<VALUE name=\"key" << i << "\" val=\"" << i << "\"/>";
    }

    text << "</PROPERTIES>";
    return text.toString();
}

// A settings file of the given number of entries "key<i>" = "<i>", each with the given number of
// attributes: its name, its value and made-up others.
juce::String settingsWithAttributes (int entries, int attributesEach)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>";

    for (int i = 0; i < entries; ++i)
    {
        text << "<VALUE name=\"key" << i << "\" val=\"" << i << "\"";

        for (int a = 2; a < attributesEach; ++a)
            text << " a" << a << "=\"\"";

        text << "/>";
    }

    text << "</PROPERTIES>";
    return text.toString();
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name never used before: refused changes are remembered by the file's path.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("settings-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("Test.settings");
    }

    void TearDown() override
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        ::chmod (file.getFullPathName().toRawUTF8(), 0600);
        folder.deleteRecursively();
    }

    // Opens the file with a time limit (a hostile file must not hang the opening) and with the
    // diagnostics of JUCE and the sanitizer captured.
    std::unique_ptr<SettingsFile> open (const std::string& what, std::string& messages) const
    {
        testing::internal::CaptureStderr();
        std::unique_ptr<SettingsFile> settings;
        {
            const TimeLimit limit ("opening the settings file \"" + what + "\"", std::chrono::seconds (10));
            settings = std::make_unique<SettingsFile> (file);
        }
        messages = testing::internal::GetCapturedStderr();
        return settings;
    }

    // Besides the settings file, and the lock files that saves create and keep.
    juce::StringArray otherFilesInFolder() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile() != file && ! entry.getFile().getFileName().endsWith (".settings.lock"))
                names.add (entry.getFile().getFileName());

        return names;
    }

    juce::File folder, file;
};

// Files that exist but cannot be read safely: each must open quickly as empty, raise no
// assertion or undefined behaviour, and never be replaced; the change stays in memory.
TEST_F (SettingsFileTest, HostileFilesAreNotReadAndNeverReplaced)
{
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 200000);

    juce::String manyRootAttributes ("<PROPERTIES");

    for (int i = 60000; i > 0; --i)
        manyRootAttributes << " a" << i << "=\"\"";

    manyRootAttributes << "/>";

    // Written in pieces, as the text would take hundreds of megabytes of memory.
    const auto hundredMegabytes = "<PROPERTIES><VALUE name=\"theme\" val=\"light\"/><VALUE name=\"padding\" val=\"(100 MB)\"/></PROPERTIES>";
    const auto writeHundredMegabytes = [] (const juce::File& f)
    {
        f.deleteFile();
        juce::FileOutputStream out (f);
        const juce::String piece = juce::String::repeatedString ("x", 1024 * 1024);
        out << "<PROPERTIES><VALUE name=\"theme\" val=\"light\"/><VALUE name=\"padding\" val=\"";

        for (int i = 0; i < 100; ++i)
            out.write (piece.toRawUTF8(), piece.getNumBytesAsUTF8());

        out << "\"/></PROPERTIES>";
        return out.getStatus().wasOk();
    };

    // The text's bytes as they are: JUCE's text writer counts an overlong form as one byte.
    const auto writeBytes = [] (const juce::File& f, const juce::String& text)
    {
        f.deleteFile();
        juce::FileOutputStream out (f);
        out.write (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
        return out.getStatus().wasOk();
    };

    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        // JUCE's reader loops forever on these.
        { "instruction then text", "<PROPERTIES><?p?>x</PROPERTIES>" },
        { "instruction after a value", "<PROPERTIES><VALUE name=\"theme\" val=\"light\"/><?p?> x</PROPERTIES>" },
        // ... overflows the stack on this one.
        { "nested 200,000 deep", deep },
        // ... and would block the message thread for seconds on this valid one.
        { "valid but 100 MB", hundredMegabytes },
        { "self-referencing entity", "<!DOCTYPE PROPERTIES [<!ENTITY x \"&x;\">]><PROPERTIES a=\"&x;\"/>" },
        { "unfinished reference at the end", "<PROPERTIES><VALUE name=\"theme\" val=\"&#x" },
        { "cut short", validSettings.substring (0, 80) },
        { "not XML", "theme=light" },
        { "other root", "<SETTINGS><VALUE name=\"theme\" val=\"light\"/></SETTINGS>" },
        { "empty", "" },
        // JUCE's reader decodes the overlong form C0 BC as '<': an instruction after text that it
        // never gets past, and elements nested 60,000 deep.
        { "overlong '<' opening an instruction", rawText ("<PROPERTIES>x\xc0\xbc?p?>x</PROPERTIES>") },
        { "overlong '<' nesting 60,000 deep", rawText ("<Tessaline>" + repeatedBytes ("\xc0\xbc" "b>", 60000) + "</Tessaline>") },
        { "surrogate as bytes", rawText ("<PROPERTIES><VALUE name=\"theme\" val=\"\xed\xa0\x80\"/></PROPERTIES>") },
        { "binary size of twenty digits", "<PROPERTIES base64:x=\"99999999999999999999.A\"/>" },
        // Under the size read at all, but far more entries than any file of ours holds: looking
        // each key up among the others took seconds.
        { "52,000 entries", settingsWithEntries (52000, true) },
        // ... and so did 60,000 attribute names, each new one entering JUCE's string pool.
        { "60,000 attributes on the root", manyRootAttributes },
        // Each cap of attributes on its own: one element over its cap, and many within it that
        // are together over the cap of the whole file.
        { "one attribute too many on an entry", settingsWithAttributes (1, SettingsFile::maxAttributesPerElement + 1) },
        { "one entry of attributes too many in all",
          settingsWithAttributes (SettingsFile::maxAttributes / SettingsFile::maxAttributesPerElement + 1, SettingsFile::maxAttributesPerElement) },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A file of its own for each row: a refused change is remembered by the file's name.
        file.deleteFile();
        file = folder.getChildFile ("Hostile" + juce::String (++row) + ".settings");

        if (c.text == hundredMegabytes)
            ASSERT_TRUE (writeHundredMegabytes (file));
        else
            ASSERT_TRUE (writeBytes (file, c.text));

        const auto sizeBefore = file.getSize();
        const auto start = std::chrono::steady_clock::now();

        std::string messages;
        auto settings = open (c.name, messages);

        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_FALSE (reportsAProblem (messages)) << messages.substr (0, 2000);
        EXPECT_FALSE (settings->wasReadable());
        EXPECT_EQ (settings->getAllProperties().size(), 0);

        settings->setValue ("theme", "dark");
        EXPECT_FALSE (settings->save());
        settings.reset();

        EXPECT_EQ (file.getSize(), sizeBefore);

        if (c.text != hundredMegabytes)
        {
            EXPECT_EQ (file.loadFileAsString(), c.text);
        }

        // The change is kept for the rest of the process.
        EXPECT_EQ (SettingsFile (file).getValue ("theme"), "dark");
        EXPECT_TRUE (otherFilesInFolder().isEmpty()) << otherFilesInFolder().joinIntoString (", ");
    }
}

// What sits at a path, without following a link: its type and, for a link, its text.
std::string describeEntry (const juce::File& f)
{
    struct stat info {};

    if (::lstat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";

    if (S_ISLNK (info.st_mode))
        return "link to " + f.getNativeLinkedTarget().toStdString();

    return S_ISFIFO (info.st_mode) ? "pipe" : S_ISSOCK (info.st_mode) ? "socket" : S_ISDIR (info.st_mode) ? "directory"
         : S_ISREG (info.st_mode) ? "file" : "other";
}

bool makeSocket (const juce::File& f)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = f.getFullPathName();

    if (path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;

    if (fd >= 0)
        ::close (fd);

    return bound;
}

// Paths that hold something other than a regular file: reading one must not wait (opening a
// pipe for reading waits for a writer, forever), it counts as unreadable, and a save leaves it
// as it is; the change stays in memory.
TEST_F (SettingsFileTest, WhatIsNotARegularFileIsNotReadAndNeverReplaced)
{
    struct Case { const char* name; std::function<bool (const juce::File&)> make; };
    const Case cases[] = {
        { "pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "link to a pipe", [] (const juce::File& f)
            {
                const auto pipe = f.getSiblingFile ("pipe");
                return ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0
                    && ::symlink ("pipe", f.getFullPathName().toRawUTF8()) == 0;
            } },
        { "link to itself", [] (const juce::File& f) { return ::symlink (f.getFileName().toRawUTF8(), f.getFullPathName().toRawUTF8()) == 0; } },
        { "link loop of two", [] (const juce::File& f)
            {
                return ::symlink (f.getFileName().toRawUTF8(), f.getSiblingFile ("other").getFullPathName().toRawUTF8()) == 0
                    && ::symlink ("other", f.getFullPathName().toRawUTF8()) == 0;
            } },
        { "directory", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "socket", makeSocket },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A folder of its own for each row: a refused change is remembered by the file's path.
        const auto rowFolder = folder.getChildFile ("row" + juce::String (++row));
        ASSERT_TRUE (rowFolder.createDirectory());
        file = rowFolder.getChildFile ("Test.settings");
        ASSERT_TRUE (c.make (file));
        const auto before = describeEntry (file);

        std::string messages;
        auto settings = open (c.name, messages);

        EXPECT_FALSE (reportsAProblem (messages)) << messages.substr (0, 2000);
        EXPECT_FALSE (settings->wasReadable());
        EXPECT_EQ (settings->getAllProperties().size(), 0);

        settings->setValue ("theme", "dark");
        {
            const TimeLimit limit (std::string ("saving over a ") + c.name, std::chrono::seconds (10));
            EXPECT_FALSE (settings->save());
            settings.reset();
        }

        EXPECT_EQ (describeEntry (file), before);

        // The change is kept for the rest of the process.
        EXPECT_EQ (open (c.name, messages)->getValue ("theme"), "dark");

        for (const auto& entry : juce::RangedDirectoryIterator (rowFolder, false, "*.tmp", juce::File::findFiles))
            ADD_FAILURE() << "left behind: " << entry.getFile().getFileName();

        // JUCE takes a socket for a folder (its mode shares a bit with a folder's) and cannot
        // delete it.
        ::unlink (file.getFullPathName().toRawUTF8());
    }
}

// Two openings of one file, each changing its own keys, save one after the other: the second
// save must keep what the first wrote, removals included.
TEST_F (SettingsFileTest, SavesWriteOnlyTheirOwnChangesOverWhatIsOnDisk)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));

    SettingsFile first (file), second (file);
    first.setValue ("theme", "dark");
    second.removeValue ("windowScale");
    second.setValue ("badgeScale", 0.75);

    EXPECT_TRUE (second.save());
    EXPECT_TRUE (first.save());

    // As a new opening reads it, and as the last saver holds it afterwards.
    SettingsFile reread (file);

    for (auto* settings : { &reread, &first })
    {
        SCOPED_TRACE (settings == &first ? "the last saver" : "a new opening");
        EXPECT_EQ (settings->getValue ("theme"), "dark");
        EXPECT_FALSE (settings->containsKey ("windowScale"));
        EXPECT_EQ (settings->getValue ("badgeScale"), "0.75");
    }
}

// Another writer holds the file for longer than a save waits: the save gives up, the file stays
// as it was, and the change is kept for later openings and written by the next save.
TEST_F (SettingsFileTest, ASaveThatCannotTakeTheLockKeepsItsChangeForTheNextSave)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));

    {
        const SettingsLock otherWriter (file, 0);
        ASSERT_TRUE (otherWriter.isLocked());

        SettingsFile settings (file);
        settings.setValue ("theme", "dark");

        const TimeLimit limit ("saving while another writer holds the file", std::chrono::seconds (10));
        EXPECT_FALSE (settings.save());
        EXPECT_EQ (file.loadFileAsString(), validSettings);
    }

    {
        SettingsFile later (file);
        EXPECT_EQ (later.getValue ("theme"), "dark");
        later.setValue ("badgeScale", 2);
        EXPECT_TRUE (later.save());
    }

    // Written, not only kept: a successful save forgets what it kept.
    SettingsFile reread (file);
    EXPECT_EQ (reread.getValue ("theme"), "dark");
    EXPECT_EQ (reread.getValue ("windowScale"), "1.5");
    EXPECT_EQ (reread.getValue ("badgeScale"), "2");
    EXPECT_TRUE (file.loadFileAsString().contains ("dark"));
}

TEST_F (SettingsFileTest, HugeNumbersReadAsTheirLimitsWithoutOverflow)
{
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"big\" val=\"1e9999999999\"/>"
                                       "<VALUE name=\"small\" val=\"-1E-99999999999999\"/>"
                                       "<VALUE name=\"long\" val=\"99999999999999999999\"/>"
                                       "<VALUE name=\"plain\" val=\"1e300\"/></PROPERTIES>", false, false, nullptr));
    std::string messages;
    auto settings = open ("huge numbers", messages);
    testing::internal::CaptureStderr();

    EXPECT_TRUE (settings->wasReadable());
    EXPECT_EQ (settings->getDoubleValue ("big"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (settings->getDoubleValue ("small"), 0.0);
    EXPECT_EQ (settings->getValue ("long"), "999999999999999999");
    EXPECT_EQ (juce::String (settings->getIntValue ("long")).isNotEmpty(), true);
    EXPECT_EQ (settings->getValue ("plain"), "1e300");

    messages += testing::internal::GetCapturedStderr();
    EXPECT_FALSE (reportsAProblem (messages)) << messages;
}

TEST_F (SettingsFileTest, TagsInAnotherCaseAreReadWithoutComplaint)
{
    ASSERT_TRUE (file.replaceWithText ("<properties><value name=\"theme\" val=\"light\"/><Other name=\"x\" val=\"y\"/></properties>",
                                       false, false, nullptr));
    std::string messages;
    auto settings = open ("tags in lower case", messages);

    EXPECT_FALSE (reportsAProblem (messages)) << messages;
    EXPECT_TRUE (settings->wasReadable());
    EXPECT_EQ (settings->getValue ("theme"), "light");
    EXPECT_FALSE (settings->containsKey ("x"));
}

TEST_F (SettingsFileTest, SavesReplaceTheFileWholeKeepingItsPermissions)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);
    const auto inode = [this] { struct stat info {}; ::stat (file.getFullPathName().toRawUTF8(), &info); return info.st_ino; };
    const auto inodeBefore = inode();

    {
        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        EXPECT_EQ (settings.getValue ("theme"), "light");
        settings.setValue ("badgeScale", 0.75);
        EXPECT_TRUE (settings.save());
    }

    EXPECT_NE (inode(), inodeBefore) << "written in place, not replaced";
    EXPECT_EQ (permissionsOf (file), 0640u);
    EXPECT_TRUE (otherFilesInFolder().isEmpty()) << otherFilesInFolder().joinIntoString (", ");

    SettingsFile reread (file);
    EXPECT_EQ (reread.getValue ("theme"), "light");
    EXPECT_EQ (reread.getValue ("windowScale"), "1.5");
    EXPECT_EQ (reread.getValue ("badgeScale"), "0.75");
}

TEST_F (SettingsFileTest, WritesThroughSymbolicLinksToTheirTargets)
{
    const auto targets = folder.getChildFile ("targets");
    ASSERT_TRUE (targets.createDirectory());

    struct Case { const char* name; juce::String linkText; juce::File target; bool targetExists; };
    const Case cases[] = {
        { "absolute link", targets.getChildFile ("a.settings").getFullPathName(), targets.getChildFile ("a.settings"), true },
        { "relative link", "targets/b.settings", targets.getChildFile ("b.settings"), true },
        { "link to a link", "Second.settings", targets.getChildFile ("c.settings"), true },
        { "link to a missing file", "targets/d.settings", targets.getChildFile ("d.settings"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        folder.getChildFile ("Second.settings").deleteFile();

        if (c.targetExists)
        {
            ASSERT_TRUE (c.target.replaceWithText (validSettings, false, false, nullptr));
        }

        if (juce::String (c.name) == "link to a link")
        {
            ASSERT_EQ (::symlink (c.target.getFullPathName().toRawUTF8(), folder.getChildFile ("Second.settings").getFullPathName().toRawUTF8()), 0);
        }

        ASSERT_EQ (::symlink (c.linkText.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

        {
            SettingsFile settings (file);
            EXPECT_EQ (settings.getValue ("theme"), c.targetExists ? "light" : "");
            settings.setValue ("theme", "dark");
            EXPECT_TRUE (settings.save());
        }

        EXPECT_TRUE (file.isSymbolicLink());
        EXPECT_EQ (file.getNativeLinkedTarget(), c.linkText);
        EXPECT_EQ (SettingsFile (c.target).getValue ("theme"), "dark");

        if (c.targetExists)
        {
            EXPECT_EQ (SettingsFile (c.target).getValue ("windowScale"), "1.5");
        }
    }
}

// The file is not written and keeps its permissions, as the superuser too; the change stays in
// memory for the rest of the process.
TEST_F (SettingsFileTest, ReadOnlyFilesAreNotWritten)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    {
        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        settings.setValue ("theme", "dark");
        EXPECT_FALSE (settings.save());
    }

    EXPECT_EQ (file.loadFileAsString(), validSettings);
    EXPECT_EQ (permissionsOf (file), 0444u);
    EXPECT_TRUE (otherFilesInFolder().isEmpty()) << otherFilesInFolder().joinIntoString (", ");

    SettingsFile again (file);
    EXPECT_EQ (again.getValue ("theme"), "dark");
    EXPECT_EQ (again.getValue ("windowScale"), "1.5");
}

// A file left behind by a host once run as another user (say, the superuser) and not readable
// for this one: reading gives nothing, and the next save must not replace it, although the
// folder would allow that. Needs a reader who cannot read the file: as the superuser a child
// process drops to the user "nobody".
TEST_F (SettingsFileTest, UnreadableFilesAreNotReplaced)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    // What the unprivileged reader does; the exit code says what went wrong.
    const auto readAndSave = [this]() -> int
    {
        SettingsFile settings (file);

        if (settings.wasReadable() || settings.getAllProperties().size() != 0)
            return 2;

        settings.setValue ("theme", "dark");
        return settings.save() ? 3 : 0;
    };

    struct stat before {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);

    if (::geteuid() != 0)
    {
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
        EXPECT_EQ (readAndSave(), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    }
    else
    {
        const auto* nobody = ::getpwnam ("nobody");

        if (nobody == nullptr || nobody->pw_uid == 0)
            GTEST_SKIP() << "running as the superuser and there is no user \"nobody\" to read as";

        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
        const auto uid = nobody->pw_uid;
        const auto gid = nobody->pw_gid;
        const auto child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            if (::setgroups (0, nullptr) != 0 || ::setgid (gid) != 0 || ::setuid (uid) != 0)
                ::_exit (1);

            // The row shows something only where this user could replace the file.
            if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
                ::_exit (4);

            ::_exit (readAndSave());
        }

        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status)) << "the reader ended by signal " << WTERMSIG (status);
        ASSERT_NE (WEXITSTATUS (status), 1) << "could not become the user \"nobody\"";

        if (WEXITSTATUS (status) == 4)
            GTEST_SKIP() << "the user \"nobody\" cannot reach " << folder.getFullPathName() << " (is TMPDIR private?)";

        EXPECT_EQ (WEXITSTATUS (status), 0) << "2: read something; 3: saved";
    }

    struct stat after {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_uid, before.st_uid);
    EXPECT_EQ (file.loadFileAsString(), validSettings);
    EXPECT_TRUE (otherFilesInFolder().isEmpty()) << otherFilesInFolder().joinIntoString (", ");
}

// Each step opens the file anew, changes one key and saves, as the editor and the update check do.
// The first save fails: the file is read-only, or another writer holds it for longer than a save
// waits. The second step changes the key back (to what the file holds) or removes it, and its
// save fails the same way, or succeeds once the file can be written again. Either way every later
// opening, and the file itself once written, must end at the second step's choice.
TEST_F (SettingsFileTest, AfterAFailedSaveTheLastChoiceWins)
{
    const juce::String darkSettings = "<PROPERTIES><VALUE name=\"theme\" val=\"dark\"/><VALUE name=\"windowScale\" val=\"1.5\"/></PROPERTIES>";
    enum class Failure { readOnly, heldByAnotherWriter };
    struct Change { const char* key; const char* first; const char* second; };   // null: removed
    const Change changes[] = {
        { "theme", "light", "dark" },   // the file holds "dark"
        { "skipped", "1.2.0", nullptr },
    };

    int row = 0;

    for (const auto failure : { Failure::readOnly, Failure::heldByAnotherWriter })
    {
        for (const bool writableAgain : { false, true })
        {
            for (const auto& change : changes)
            {
                SCOPED_TRACE (juce::String (failure == Failure::readOnly ? "read-only" : "held by another writer")
                              + (writableAgain ? ", writable for the second save: " : ", for both saves: ")
                              + change.key + " " + (change.second != nullptr ? "set back" : "removed"));

                // A file of its own for each row: changes not written are kept by the file's path.
                file = folder.getChildFile ("Row" + juce::String (++row) + ".settings");
                ASSERT_TRUE (file.replaceWithText (darkSettings, false, false, nullptr));

                std::optional<SettingsLock> otherWriter;
                const auto makeUnwritable = [&]
                {
                    if (failure == Failure::readOnly)
                        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
                    else
                        ASSERT_TRUE (otherWriter.emplace (file, 0).isLocked());
                };
                const auto makeWritable = [&]
                {
                    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
                    otherWriter.reset();
                };

                makeUnwritable();

                {
                    SettingsFile first (file);
                    first.setValue (change.key, change.first);
                    EXPECT_FALSE (first.save());
                }

                if (writableAgain)
                    makeWritable();

                {
                    SettingsFile second (file);
                    EXPECT_EQ (second.getValue (change.key), change.first);

                    if (change.second != nullptr)
                        second.setValue (change.key, change.second);
                    else
                        second.removeValue (change.key);

                    EXPECT_EQ (second.save(), writableAgain);
                }

                makeWritable();

                const SettingsFile reopened (file);
                EXPECT_EQ (reopened.containsKey (change.key), change.second != nullptr);
                EXPECT_EQ (reopened.getValue (change.key), change.second != nullptr ? change.second : "");

                if (writableAgain)
                {
                    EXPECT_EQ (valueOnDisk (file, change.key), change.second != nullptr ? std::optional<juce::String> (change.second)
                                                                                        : std::nullopt);
                    EXPECT_EQ (valueOnDisk (file, "windowScale"), juce::String ("1.5"));
                }
                else
                {
                    EXPECT_EQ (file.loadFileAsString(), darkSettings);
                }
            }
        }
    }
}

// No file of ours holds more than a handful of entries. A file of more than maxEntries counts as
// unreadable and is never replaced; one of maxEntries is read and saved, but a save that would
// make it one more is refused, as the file would no longer read back.
TEST_F (SettingsFileTest, EntriesBeyondTheCapMakeAFileUnreadableAndAreNeverWritten)
{
    const auto atCap = settingsWithEntries (SettingsFile::maxEntries);
    ASSERT_TRUE (file.replaceWithText (atCap, false, false, nullptr));

    {
        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        EXPECT_EQ (settings.getAllProperties().size(), SettingsFile::maxEntries);
        EXPECT_EQ (settings.getValue ("key0"), "0");

        settings.setValue ("key0", "changed");
        EXPECT_TRUE (settings.save());
        EXPECT_EQ (valueOnDisk (file, "key0"), juce::String ("changed"));

        const auto before = file.loadFileAsString();
        settings.setValue ("oneMore", "x");
        EXPECT_FALSE (settings.save());
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    // Records of removed keys count as entries; they go first when a save needs their room.
    file = folder.getChildFile ("WithARemoval.settings");
    ASSERT_TRUE (file.replaceWithText (settingsWithEntries (SettingsFile::maxEntries).replace ("<VALUE name=\"key0\" val=\"0\"/>",
                                                                                                 "<REMOVED name=\"gone\" mark=\"another.1\"/>"),
                                       false, false, nullptr));

    {
        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        settings.setValue ("oneMore", "x");
        EXPECT_TRUE (settings.save());
    }

    EXPECT_EQ (valueOnDisk (file, "oneMore"), juce::String ("x"));
    EXPECT_EQ (SettingsFile (file).getAllProperties().size(), SettingsFile::maxEntries);

    file = folder.getChildFile ("OverTheCap.settings");
    const auto overCap = settingsWithEntries (SettingsFile::maxEntries + 1);
    ASSERT_TRUE (file.replaceWithText (overCap, false, false, nullptr));

    {
        SettingsFile settings (file);
        EXPECT_FALSE (settings.wasReadable());
        EXPECT_EQ (settings.getAllProperties().size(), 0);

        settings.setValue ("theme", "dark");
        EXPECT_FALSE (settings.save());
    }

    EXPECT_EQ (file.loadFileAsString(), overCap);
}

// The shapes of the attribute rows of HostileFilesAreNotReadAndNeverReplaced, each at its cap
// instead of one over it: read, so that each of those rows is refused by its own cap.
TEST_F (SettingsFileTest, FilesAtTheAttributeCapsAreRead)
{
    struct Case { const char* name; int entries; };
    const Case cases[] = {
        { "one entry at the cap of one element", 1 },
        { "entries at the cap of one element and of the whole file", SettingsFile::maxAttributes / SettingsFile::maxAttributesPerElement },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (settingsWithAttributes (c.entries, SettingsFile::maxAttributesPerElement), false, false, nullptr));

        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        EXPECT_EQ (settings.getAllProperties().size(), c.entries);
    }
}

// Keys and values that hold what is not a character (a lone surrogate, as JUCE keeps text from
// UTF-16) are written with U+FFFD in its place, and the saving object then holds what a new
// opening reads.
TEST_F (SettingsFileTest, WhatIsNotACharacterIsWrittenAsTheReplacementCharacter)
{
    using UTF16 = juce::CharPointer_UTF16::CharType;
    const UTF16 withSurrogate[] = { 'a', static_cast<UTF16> (0xd800), 'b', 0 };
    const juce::String invalid { juce::CharPointer_UTF16 (withSurrogate) };
    const auto replaced = "a" + juce::String::charToString (0xfffd) + "b";

    SettingsFile settings (file);
    settings.setValue ("notes", invalid);
    settings.setValue (invalid, "value");
    ASSERT_TRUE (settings.save());

    SettingsFile reread (file);
    EXPECT_TRUE (reread.wasReadable());

    for (auto* holder : { &reread, &settings })
    {
        SCOPED_TRACE (holder == &reread ? "a new opening" : "the saving object");
        EXPECT_EQ (holder->getValue ("notes"), replaced);
        EXPECT_EQ (holder->getValue (replaced), "value");
        EXPECT_EQ (holder->getAllProperties().size(), 2);
    }
}

// Two openings of one file in one process, the second opened before the first changes the key:
// whichever saves first, the file and every later opening end at the change made last.
TEST_F (SettingsFileTest, OfTwoOverlappingOpeningsTheLaterChangeWins)
{
    struct Change { const char* value; };   // null: removed
    struct Case { const char* name; Change earlier, later; };
    const Case cases[] = {
        { "set, then set", { "dark" }, { "light" } },
        { "set, then removed", { "dark" }, { nullptr } },
        { "removed, then set", { nullptr }, { "light" } },
    };

    const auto make = [] (SettingsFile& settings, const Change& change)
    {
        if (change.value != nullptr)
            settings.setValue ("theme", change.value);
        else
            settings.removeValue ("theme");
    };

    int row = 0;

    for (const auto& c : cases)
    {
        for (const bool earlierSavesFirst : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (earlierSavesFirst ? ", saved in that order" : ", saved the other way round"));
            file = folder.getChildFile ("Row" + juce::String (++row) + ".settings");
            ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"theme\" val=\"contrast\"/></PROPERTIES>", false, false, nullptr));

            SettingsFile x (file), y (file);
            make (x, c.earlier);
            make (y, c.later);

            EXPECT_TRUE ((earlierSavesFirst ? x : y).save());
            EXPECT_TRUE ((earlierSavesFirst ? y : x).save());

            const auto expected = c.later.value != nullptr ? std::optional<juce::String> (c.later.value) : std::nullopt;
            EXPECT_EQ (valueOnDisk (file, "theme"), expected);
            EXPECT_EQ (SettingsFile (file).getValue ("theme", "(none)"), expected.value_or ("(none)"));
        }
    }
}

// A change that could not be written (the file was read-only) is written later unless its key was
// written after the change was made: by another process of this version, whose saves mark what
// they write, or by an older version, which rewrites the whole file without marks. Until it is
// written, openings show it only while it still holds.
TEST_F (SettingsFileTest, AKeptChangeGivesWayToALaterWriteOfItsKey)
{
    const juce::String markedByAnother = "<PROPERTIES><VALUE name=\"theme\" val=\"dark\" mark=\"another.1\"/>"
                                         "<VALUE name=\"windowScale\" val=\"1.5\" mark=\"another.1\"/></PROPERTIES>";
    const std::optional<juce::String> absent;

    struct Case
    {
        const char* name;
        const char* change;                  // the kept change of theme; null: removed
        const char* writtenSince;            // the file's text before the kept change is written; null: as it was
        std::optional<juce::String> theme;   // on disk in the end
    };

    const Case cases[] = {
        { "nobody wrote it", "light", nullptr, juce::String ("light") },
        { "another process wrote another key", "light",
          "<PROPERTIES><VALUE name=\"theme\" val=\"dark\" mark=\"another.1\"/><VALUE name=\"windowScale\" val=\"2\" mark=\"another.2\"/></PROPERTIES>",
          juce::String ("light") },
        { "another process set it back", "light",
          "<PROPERTIES><VALUE name=\"theme\" val=\"dark\" mark=\"another.2\"/><VALUE name=\"windowScale\" val=\"1.5\" mark=\"another.1\"/></PROPERTIES>",
          juce::String ("dark") },
        { "another process removed it", "light",
          "<PROPERTIES><REMOVED name=\"theme\" mark=\"another.2\"/><VALUE name=\"windowScale\" val=\"1.5\" mark=\"another.1\"/></PROPERTIES>",
          absent },
        { "an older version rewrote the file, the key as it was", "light",
          "<PROPERTIES><VALUE name=\"theme\" val=\"dark\"/><VALUE name=\"windowScale\" val=\"1.5\"/></PROPERTIES>", juce::String ("light") },
        { "an older version changed it", "light",
          "<PROPERTIES><VALUE name=\"theme\" val=\"contrast\"/><VALUE name=\"windowScale\" val=\"1.5\"/></PROPERTIES>", juce::String ("contrast") },
        { "an older version removed it", "light", "<PROPERTIES><VALUE name=\"windowScale\" val=\"1.5\"/></PROPERTIES>", absent },
        { "removed, nobody wrote it", nullptr, nullptr, absent },
        { "removed, another process set it back", nullptr,
          "<PROPERTIES><VALUE name=\"theme\" val=\"dark\" mark=\"another.2\"/><VALUE name=\"windowScale\" val=\"1.5\" mark=\"another.1\"/></PROPERTIES>",
          juce::String ("dark") },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A file of its own for each row: changes not written are kept by the file's path.
        file = folder.getChildFile ("Row" + juce::String (++row) + ".settings");
        ASSERT_TRUE (file.replaceWithText (markedByAnother, false, false, nullptr));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

        {
            SettingsFile settings (file);

            if (c.change != nullptr)
                settings.setValue ("theme", c.change);
            else
                settings.removeValue ("theme");

            EXPECT_FALSE (settings.save());
        }

        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);

        if (c.writtenSince != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.writtenSince, false, false, nullptr));
        }

        EXPECT_EQ (SettingsFile (file).getValue ("theme", "(none)"), c.theme.value_or ("(none)")) << "an opening before the write";
        EXPECT_TRUE (SettingsFile::writeKept (file, 0));

        EXPECT_EQ (valueOnDisk (file, "theme"), c.theme);
        EXPECT_EQ (SettingsFile (file).getValue ("theme", "(none)"), c.theme.value_or ("(none)"));
        EXPECT_TRUE (valueOnDisk (file, "windowScale").has_value());
    }
}

// A change made while the file could not be read saw what this process last read of it: it gives
// way to a write of its key made after that read, by another process or by a writer that sets no
// marks (removing the whole file among them). Where the process never read the file, nothing tells
// whether such a write came before the change or after it, and the change, the only choice known,
// is written once the file can be read.
TEST_F (SettingsFileTest, AChangeMadeWhileTheFileWasUnreadableGivesWayOnlyToAWriteAfterTheLastRead)
{
    const char* const markedByAnother = "<PROPERTIES><VALUE name=\"theme\" val=\"dark\" mark=\"another.1\"/></PROPERTIES>";
    const std::optional<juce::String> light ("light"), contrast ("contrast"), absent;

    struct Case
    {
        const char* name;
        const char* textThen;                                // once it can be read again; null: removed
        std::optional<juce::String> neverRead, readBefore;   // theme on disk in the end
    };

    const Case cases[] = {
        { "nobody wrote it since", markedByAnother, light, light },
        { "another process wrote it later", "<PROPERTIES><VALUE name=\"theme\" val=\"contrast\" mark=\"another.2\"/></PROPERTIES>",
          light, contrast },
        { "a writer without marks changed it later", "<PROPERTIES><VALUE name=\"theme\" val=\"contrast\"/></PROPERTIES>", light, contrast },
        { "the file was removed", nullptr, light, absent },
    };

    int row = 0;

    for (const auto& c : cases)
    {
        for (const bool readBefore : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (readBefore ? ", the file read before" : ", the file never read"));

            // A file of its own for each row: the last read and the kept changes are the path's.
            file = folder.getChildFile ("Row" + juce::String (++row) + ".settings");
            ASSERT_TRUE (file.replaceWithText (markedByAnother, false, false, nullptr));

            if (readBefore)
            {
                EXPECT_EQ (SettingsFile (file).getValue ("theme"), "dark");
            }

            ASSERT_TRUE (file.replaceWithText ("theme=dark", false, false, nullptr));

            {
                SettingsFile settings (file);
                ASSERT_FALSE (settings.wasReadable());
                settings.setValue ("theme", "light");
                EXPECT_FALSE (settings.save());
            }

            if (c.textThen != nullptr)
            {
                ASSERT_TRUE (file.replaceWithText (c.textThen, false, false, nullptr));
            }
            else
            {
                ASSERT_TRUE (file.deleteFile());
            }

            EXPECT_TRUE (SettingsFile::writeKept (file, 0));
            EXPECT_EQ (valueOnDisk (file, "theme"), readBefore ? c.readBefore : c.neverRead);
        }
    }
}

// A file of the previous release (no marks) is read and updated, and what a save writes now
// reads as the same values in JUCE's PropertiesFile, which reads only the VALUE elements' names
// and texts, as the previous release does.
TEST_F (SettingsFileTest, FilesOfThePreviousReleaseAreUpdatedAndWhatASaveWritesReadsInJuce)
{
    ASSERT_TRUE (file.replaceWithText (validSettings, false, false, nullptr));

    {
        SettingsFile settings (file);
        EXPECT_TRUE (settings.wasReadable());
        EXPECT_EQ (settings.getValue ("theme"), "light");
        settings.setValue ("theme", "dark");
        settings.removeValue ("windowScale");
        settings.setValue ("badgeScale", 0.75);
        ASSERT_TRUE (settings.save());
    }

    juce::StringPairArray expected (false);
    expected.set ("theme", "dark");
    expected.set ("badgeScale", "0.75");

    SettingsFile reread (file);
    EXPECT_EQ (reread.getAllProperties(), expected);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile juceReading (file, options);
    EXPECT_EQ (juceReading.getAllProperties(), expected) << file.loadFileAsString();
}
} // namespace
