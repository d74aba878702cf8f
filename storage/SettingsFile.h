#pragma once

#include <juce_core/juce_core.h>

/*  One per-user settings file in JUCE's XML properties format, opened for one access and closed
    again (several editors, in this process or others, share the file). The values are a
    juce::PropertySet; a change is written by save() or saveIfNeeded(), and at the latest by the
    destructor. The editor uses it on the message thread; one object is used on one thread at a
    time, and objects on different threads or in different processes may share one file.

    The file is read once per opening, through XmlTextGuard (never JUCE's file reader), and only
    up to maxFileBytes: a larger file, one that cannot be read and one that does not parse count
    as unreadable. An unreadable file is never replaced, a read-only one never written and never
    made writable: values that could not be written are kept in memory for the rest of the process
    and read back by later openings of the same file, without a word to the user. A symbolic link
    is written through to its target. A save writes a new file beside the target and renames it
    over the target, keeping its permissions, so that a reader or a second writer never sees a
    half-written file.
*/
class SettingsFile : public juce::PropertySet
{
public:
    /** Reads the file now; a missing or unreadable file reads as empty. */
    explicit SettingsFile (juce::File fileToUse);

    /** Writes what is still unsaved. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Whether a change was made since the last read or save. */
    bool needsToBeSaved() const noexcept { return unsaved; }

    /** Writes the values now. Returns false when they could not be written, or were not because
        the file is unreadable or read-only (they are then kept for the process, see above). */
    bool save();

    /** Writes the values when something changed. */
    bool saveIfNeeded();

    /** The folder "Larkhollow" in the user's application data folder ($XDG_CONFIG_HOME, else
        ~/.config, on Linux), where every settings file of the maker's plug-ins lives. */
    static juce::File makerFolder();

    /** False when the file exists but could not be read or parsed (it will not be replaced). */
    bool wasReadable() const noexcept { return readable; }

    /** The largest file read, in bytes; a settings file holds a few hundred. */
    static constexpr juce::int64 maxFileBytes = 1 << 20;

protected:
    void propertyChanged() override;

private:
    void reload();
    void readFile();
    bool writeFile (const juce::String& text) const;
    void keepForTheSession();

    juce::File file;
    bool unsaved = false;
    bool readable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
