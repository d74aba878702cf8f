#pragma once

#include <juce_core/juce_core.h>

/*  One per-user settings file in JUCE's XML properties format, opened for one access and closed
    again (several editors, in this process or others, share the file). The values are a
    juce::PropertySet; a change is written by save() or saveIfNeeded(), and at the latest by the
    destructor. The editor uses it on the message thread; one object is used on one thread at a
    time, and objects on different threads or in different processes may share one file.

    Only a regular file is read, and finding that out never waits: a pipe, a socket, a device, a
    directory or a symbolic link that loops is not read. The file is read once per opening,
    through XmlTextGuard (never JUCE's file reader), and only up to maxFileBytes: a larger file,
    one that is not a regular file or cannot be read, and one that does not parse count as
    unreadable. Nothing at the path, or a link to nothing, reads as empty.

    A save is one step for every process of the user (see SettingsLock): it reads the file anew,
    applies only what this object changed (values set and keys removed since it read the file)
    and writes the result, so keys that others changed meanwhile stay as they left them; the
    object then holds what it wrote. It waits at most a quarter of a second for another writer.
    A file unreadable at that moment is never replaced, a read-only one never written and never
    made writable: changes that could not be written, for these reasons or because the wait ran
    out, are kept in memory for the rest of the process, read back by later openings of the same
    file and written by its next save that succeeds, without a word to the user. A symbolic link
    is written through to its target (created when missing). A save writes a new file beside the
    target and renames it over the target, keeping its permissions, so that a reader or a second
    writer never sees a half-written file; readers take no lock. Temporary files that writers
    killed during a save left behind are removed by the next save.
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

    /** Writes the changes now, merged into the file as it is by then. Returns false when they
        could not be written, or were not because the file is unreadable or read-only or another
        writer held it too long (they are then kept for the process, see above). Waits at most
        about a quarter of a second for another writer. */
    bool save();

    /** Writes the values when something changed. */
    bool saveIfNeeded();

    /** The folder "Larkhollow" in the user's application data folder ($XDG_CONFIG_HOME, else
        ~/.config, on Linux), where every settings file of the maker's plug-ins lives. */
    static juce::File makerFolder();

    /** False when, the last time it was read (at the opening or by a save), something was at the
        path that could not be read or parsed (it will not be replaced). */
    bool wasReadable() const noexcept { return readable; }

    /** The largest file read, in bytes; a settings file holds a few hundred. */
    static constexpr juce::int64 maxFileBytes = 1 << 20;

protected:
    void propertyChanged() override;

private:
    void reload();
    bool writeFile (const juce::String& text) const;

    juce::File file;
    juce::StringPairArray stored { false };   // as last read from or written to the file
    bool unsaved = false;
    bool readable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
