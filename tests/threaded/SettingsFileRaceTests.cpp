#include "storage/SettingsFile.h"
#include "storage/XmlTextGuard.h"
#include "tests/support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Editors in several hosts save the shared settings file at the same moment: whatever a reader
// opens meanwhile, and whatever is left at the end, must be a whole file, never a truncated or
// half-written one, and no temporary file may be left behind.
TEST (SettingsFileRace, WritersSavingAtOnceNeverLeaveAHalfWrittenFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("settings-race-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Race.settings");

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

            if (! settings.save())
                ++failedSaves;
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

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "temporary files left behind";
    folder.deleteRecursively();
}
