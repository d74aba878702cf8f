// The settings reader on any bytes a settings file may hold: a damaged file, one written by a
// newer version, one planted by hand. Each input becomes the file, which a SettingsFile then
// reads; every value can be read in every form. A file it could read must survive a save: the
// text it writes reads back, in a new SettingsFile, to the same values. And whatever write marks
// and records of removed keys it holds, a change of one of its values, which nobody else writes
// meanwhile, is written: it reads back with the other values unchanged.

#include "tests/fuzz/FuzzEnvironment.h"

#include "storage/SettingsFile.h"

#include <cstdio>

namespace
{
juce::File settingsPath()
{
    return SettingsFile::makerFolder().getChildFile ("Fuzz.settings");
}

bool writeBytes (const juce::File& file, const uint8_t* data, size_t size)
{
    auto* stream = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

    if (stream == nullptr)
        return false;

    const auto written = size == 0 || std::fwrite (data, 1, size, stream) == size;
    return std::fclose (stream) == 0 && written;
}

void readEveryValue (SettingsFile& settings)
{
    const auto& values = settings.getAllProperties();

    for (const auto& key : values.getAllKeys())
    {
        juce::ignoreUnused (settings.getValue (key), settings.getIntValue (key), settings.getDoubleValue (key),
                            settings.getBoolValue (key));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::initialise();

    if (! SettingsFile::makerFolder().createDirectory())
        FuzzEnvironment::fail ("the settings folder could not be made");

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = settingsPath();

    if (! writeBytes (file, data, size))
        FuzzEnvironment::fail ("the settings file could not be written");

    SettingsFile settings (file);
    readEveryValue (settings);

    if (! settings.wasReadable())
        return 0;

    const auto values = settings.getAllProperties();

    if (! settings.save())
        FuzzEnvironment::fail ("a settings file that was read could not be saved");

    SettingsFile reread (file);

    if (! reread.wasReadable())
    {
        const auto written = file.loadFileAsString();
        FuzzEnvironment::fail ("the saved settings cannot be read back: " + written.substring (0, 400));
    }

    if (reread.getAllProperties() != values)
        FuzzEnvironment::fail ("the saved settings read back as other values: " + reread.getAllProperties().getDescription()
                               + " instead of " + values.getDescription());

    // (A file near the largest read could grow past it by the change's mark.)
    if (values.size() == 0 || file.getSize() > SettingsFile::maxFileBytes / 2)
        return 0;

    // A text that no number limit changes, unlike the old value with a letter added.
    const auto key = values.getAllKeys()[0];
    const juce::String changedValue (values[key] == "fuzz" ? "fuzzed" : "fuzz");
    auto expected = values;
    expected.set (key, changedValue);
    reread.setValue (key, changedValue);

    if (! reread.save())
        FuzzEnvironment::fail ("a change of settings that were read could not be saved");

    SettingsFile changed (file);

    if (changed.getAllProperties() != expected)
        FuzzEnvironment::fail ("a saved change read back as other values: " + changed.getAllProperties().getDescription()
                               + " instead of " + expected.getDescription() + " in " + file.loadFileAsString().substring (0, 400));

    return 0;
}
