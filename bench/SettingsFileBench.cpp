#include "storage/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <map>

// What an opening, a change and a save of a settings file cost the thread that makes them (the
// editor's message thread), by the number of entries in the file (the argument): 3 as in a user's
// file, 256 and 52,000 (a file planted by hand, just under SettingsFile::maxFileBytes). A change
// reads the file, to record what it held for the key; a save holds the settings lock throughout,
// and other processes give up on it after a quarter of a second.

namespace
{
// A folder of its own, removed at exit with everything in it.
const struct BenchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tessaline-settings-bench-" + juce::Uuid().toString());
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }
} benchFolder;

// Entries of 20 bytes, so that 52,000 stay under the size that is read at all.
juce::String fileText (int entries)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>";

    for (int i = 0; i < entries; ++i)
        text << "<VALUE name=\"" << juce::String::toHexString (0x10000 + i).substring (1) << "\"/>";

    text << "</PROPERTIES>";
    return text.toString();
}

// The file of the given number of entries, written anew (a save may have changed it).
juce::File freshFile (int entries)
{
    static std::map<int, juce::String> texts;
    auto& text = texts[entries];

    if (text.isEmpty())
        text = fileText (entries);

    const auto file = benchFolder.folder.getChildFile ("Bench" + juce::String (entries) + ".settings");
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

void settingsOpening (benchmark::State& state)
{
    const auto file = freshFile ((int) state.range (0));

    for (auto _ : state)
    {
        SettingsFile settings (file);
        benchmark::DoNotOptimize (settings.getAllProperties().size());
    }
}

// The value of the file's first entry changed; only the change is timed.
void settingsChange (benchmark::State& state)
{
    const auto file = freshFile ((int) state.range (0));
    SettingsFile settings (file);
    juce::int64 change = 0;

    for (auto _ : state)
        settings.setValue ("0000", juce::String (++change));
}

// The value of the file's first entry changed and saved; only the save is timed.
void settingsSave (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        SettingsFile settings (freshFile ((int) state.range (0)));
        settings.setValue ("0000", juce::String (state.iterations()));
        state.ResumeTiming();

        benchmark::DoNotOptimize (settings.save());
    }
}
} // namespace

BENCHMARK (settingsOpening)->Arg (3)->Arg (256)->Arg (52000)->Unit (benchmark::kMillisecond);
BENCHMARK (settingsChange)->Arg (3)->Arg (256)->Arg (52000)->Unit (benchmark::kMillisecond);
BENCHMARK (settingsSave)->Arg (3)->Arg (256)->Arg (52000)->Unit (benchmark::kMillisecond);
