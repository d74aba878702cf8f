#pragma once

#include <juce_core/juce_core.h>

/*  One per-user settings file in JUCE's XML properties format, opened for one access and closed
    again (several editors, in this process or others, share the file). The values are a
    juce::PropertySet; a change is written by save() or saveIfNeeded(), and at the latest by the
    destructor. Message thread only.
*/
class SettingsFile : public juce::PropertySet
{
public:
    /** Reads the file now; a missing file reads as empty. */
    explicit SettingsFile (juce::File fileToUse);

    /** Writes what is still unsaved. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Whether a change was made since the last read or save. */
    bool needsToBeSaved() const noexcept { return unsaved; }

    /** Writes the values now. Returns false when they could not be written. */
    bool save();

    /** Writes the values when something changed. */
    bool saveIfNeeded();

    /** The folder "Larkhollow" in the user's application data folder ($XDG_CONFIG_HOME, else
        ~/.config, on Linux), where every settings file of the maker's plug-ins lives. */
    static juce::File makerFolder();

protected:
    void propertyChanged() override;

private:
    void reload();

    juce::File file;
    bool unsaved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
