#include "storage/SettingsFile.h"

#include "storage/LastReadSettings.h"
#include "storage/PendingSettings.h"
#include "storage/SettingsLock.h"
#include "storage/XmlTextGuard.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define TESSALINE_POSIX_FILES 1
#else
 #define TESSALINE_POSIX_FILES 0
#endif

namespace
{
    const char* const rootTag = "PROPERTIES";
    const char* const entryTag = "VALUE";
    const char* const removedTag = "REMOVED";   // a key a save removed: older readers skip it
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";
    const char* const markAttribute = "mark";   // older readers read past it

    constexpr int maxLinkHops = 40;   // as many as the system follows itself
    constexpr int maxTemporaryAttempts = 16;
    constexpr int readChunkBytes = 16384;

    std::atomic<SettingsFile::TemporaryFileHook> hookBeforeRenaming { nullptr };

    // The file a write must replace: the final target of a symbolic link (a missing target
    // included), else the file itself.
    juce::File resolveLinks (juce::File file)
    {
        for (int hop = 0; hop < maxLinkHops && file.isSymbolicLink(); ++hop)
            file = file.getLinkedTarget();

        return file;
    }

   #if TESSALINE_POSIX_FILES
    bool writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            numBytes -= static_cast<size_t> (written);
        }

        return true;
    }
   #endif

    enum class Reading
    {
        missing,    // nothing at the path, or a symbolic link to nothing: reads as empty
        read,
        unreadable  // never replaced
    };

    // The bytes of the file, when it is a regular file of at most maxFileBytes. Never waits on
    // whatever else may sit at the path: a pipe, a socket, a device, a directory, a link loop.
    Reading readBytes (const juce::File& file, juce::MemoryBlock& data)
    {
       #if TESSALINE_POSIX_FILES
        const auto path = file.getFullPathName();
        struct stat info {};

        // A first look, so that a device is not even opened (opening some has effects) ...
        if (::stat (path.toRawUTF8(), &info) != 0)
            return errno == ENOENT ? Reading::missing : Reading::unreadable;

        if (! S_ISREG (info.st_mode))
            return Reading::unreadable;

        // ... and then what was opened decides, as the path may name something else by now.
        // Without O_NONBLOCK, opening a pipe for reading waits for a writer, forever.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return errno == ENOENT ? Reading::missing : Reading::unreadable;

        // Checked before reading, so that a huge file costs nothing; the read is capped as well,
        // as the file may grow meanwhile. It goes to the end of what was opened, which another
        // writer may have renamed a new file over meanwhile.
        bool readWhole = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= SettingsFile::maxFileBytes;
        char buffer[readChunkBytes];

        while (readWhole)
        {
            const auto numRead = ::read (fd, buffer, sizeof (buffer));

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead <= 0)
            {
                readWhole = numRead == 0;
                break;
            }

            data.append (buffer, static_cast<size_t> (numRead));
            readWhole = static_cast<juce::int64> (data.getSize()) <= SettingsFile::maxFileBytes;
        }

        ::close (fd);
        return readWhole ? Reading::read : Reading::unreadable;
       #else
        if (! file.exists())
            return Reading::missing;

        if (! file.existsAsFile() || file.getSize() > SettingsFile::maxFileBytes)
            return Reading::unreadable;

        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return Reading::unreadable;

        // To the end of what was opened: JUCE's stream takes its length from the path, which
        // another writer may have renamed a new file onto meanwhile, and would stop short.
        juce::MemoryOutputStream out (data, false);
        char buffer[readChunkBytes];

        for (;;)
        {
            const auto numRead = in.read (buffer, static_cast<int> (sizeof (buffer)));

            if (numRead <= 0)
                break;

            out.write (buffer, static_cast<size_t> (numRead));

            if (static_cast<juce::int64> (out.getDataSize()) > SettingsFile::maxFileBytes)
                return Reading::unreadable;
        }

        return in.getStatus().failed() ? Reading::unreadable : Reading::read;
       #endif
    }

    // How many elements the text may hold at most: every element begins with a '<' followed by
    // none of '/', '?' and '!'. Counted without parsing, so that a text of many elements is
    // refused before any is made.
    size_t possibleElements (const char* text, size_t numBytes) noexcept
    {
        size_t count = 0;
        const auto* end = text + numBytes;

        for (const auto* p = text; p < end && (p = static_cast<const char*> (std::memchr (p, '<', static_cast<size_t> (end - p)))) != nullptr; ++p)
            if (p + 1 == end || (p[1] != '/' && p[1] != '?' && p[1] != '!'))
                ++count;

        return count;
    }

    // What a settings text may hold beyond its size and its count of elements.
    constexpr XmlTextGuard::Limits readLimits { XmlTextGuard::defaultMaxDepth,
                                                SettingsFile::maxAttributesPerElement,
                                                SettingsFile::maxAttributes };

    using Entries = SettingsChanges::Entries;

    // The entries of a settings text, as read from a file or about to be written to one. A text
    // longer than maxFileBytes, one that may hold more elements than maxEntries besides its root,
    // one with more attributes than readLimits allow, and one that does not parse as a properties
    // file count as unreadable. The values are those every older reader reads: the VALUE
    // elements' names and texts, a key that appears twice taking its last value, as it always
    // did; a key removed by a save is one that no VALUE element names.
    Reading parseEntries (const char* utf8, size_t numBytes, Entries& entries)
    {
        if (numBytes > static_cast<size_t> (SettingsFile::maxFileBytes)
            || possibleElements (utf8, numBytes) > static_cast<size_t> (SettingsFile::maxEntries) + 1)
            return Reading::unreadable;

        const auto xml = XmlTextGuard::parse (utf8, numBytes, readLimits);

        // Tags compare without regard to case, as JUCE's properties files always did, but
        // without XmlElement::hasTagName, which complains in debug builds about a tag in another
        // case.
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
            return Reading::unreadable;

        std::unordered_map<juce::String, size_t> positions;
        entries.clear();

        for (auto* element : xml->getChildIterator())
        {
            const auto isValue = element->getTagName().equalsIgnoreCase (entryTag);

            if (! isValue && ! element->getTagName().equalsIgnoreCase (removedTag))
                continue;

            const auto name = element->getStringAttribute (nameAttribute);
            const auto mark = element->getStringAttribute (markAttribute);

            // A removal without a mark says no more than the key's absence.
            if (name.isEmpty() || (! isValue && mark.isEmpty()))
                continue;

            // Number texts that would overflow JUCE's conversions are limited once, here, for
            // every reader of the values.
            SettingsChanges::Entry entry { isValue ? XmlTextGuard::limitNumberText (element->getStringAttribute (valueAttribute))
                                                   : juce::String(),
                                           mark, isValue };
            const auto [position, isNew] = positions.emplace (name, entries.size());

            if (isNew)
                entries.emplace_back (name, std::move (entry));
            else if (isValue || ! entries[position->second].second.present)
                entries[position->second].second = std::move (entry);
        }

        return Reading::read;
    }

    Reading readEntries (const juce::File& file, Entries& entries)
    {
        juce::MemoryBlock data;
        const auto outcome = readBytes (file, data);

        if (outcome != Reading::read)
            return outcome;

        return parseEntries (static_cast<const char*> (data.getData()), data.getSize(), entries);
    }

    // readEntries, recording what a read that succeeded gave as this process's last read of the
    // file, the read and its record one step (see LastReadSettings).
    Reading readAndRecord (const juce::File& file, Entries& entries)
    {
        auto outcome = Reading::unreadable;

        LastReadSettings::readAndRecord (file, entries, [&] (Entries& read)
        {
            outcome = readEntries (file, read);
            return outcome != Reading::unreadable;
        });

        return outcome;
    }

    // Records of removed keys only keep older changes from bringing a key back; when the entries
    // would be too many to read back, the first of them in the file go, so that the values can
    // still be written.
    void dropRemovalsBeyondTheCap (Entries& entries)
    {
        auto excess = static_cast<juce::int64> (entries.size()) - SettingsFile::maxEntries;
        size_t kept = 0;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (excess > 0 && ! entries[i].second.present)
            {
                --excess;
                continue;
            }

            if (kept != i)
                entries[kept] = std::move (entries[i]);

            ++kept;
        }

        entries.resize (kept);
    }

    // The text a save writes for the entries, or an empty one when XmlTextGuard would refuse it.
    juce::String makeText (const Entries& entries)
    {
        juce::XmlElement root (rootTag);

        // Added from the back, as adding at the end walks the whole list each time.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        {
            const auto& [key, what] = *entry;

            if (! what.present && what.mark.isEmpty())
                continue;

            auto* element = new juce::XmlElement (what.present ? entryTag : removedTag);
            element->setAttribute (nameAttribute, key);

            if (what.present)
                element->setAttribute (valueAttribute, what.value);

            if (what.mark.isNotEmpty())
                element->setAttribute (markAttribute, what.mark);

            root.prependChildElement (element);
        }

        // Characters that are not Unicode scalar values, in keys and values alike, are replaced
        // there (once, for every writer of XML).
        return XmlTextGuard::toWritableText (root, {}, readLimits);
    }

    // Temporary files beside the target that their writers left when they died: a writer
    // creates one only while it holds the file's lock, so with the lock held, any there is
    // left over. The names are those writeFile gives.
    void removeLeftoverTemporaryFiles (const juce::File& target)
    {
       #if TESSALINE_POSIX_FILES
        const auto pattern = "." + target.getFileName() + ".*.tmp";
       #else
        const auto pattern = "." + target.getFileNameWithoutExtension() + "_temp*" + target.getFileExtension();
       #endif

        for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, pattern, juce::File::findFiles))
            entry.getFile().deleteFile();
    }

    // Writes the text over the file, through links, by renaming a new file onto it.
    bool writeFile (const juce::File& file, const juce::String& text)
    {
        const auto target = resolveLinks (file);

        // A link loop, or a chain longer than the system follows, is no file to write through.
        if (target.isSymbolicLink() || target.isDirectory() || ! target.getParentDirectory().createDirectory())
            return false;

        removeLeftoverTemporaryFiles (target);

       #if TESSALINE_POSIX_FILES
        const auto targetPath = target.getFullPathName();
        struct stat existing {};
        const bool exists = ::stat (targetPath.toRawUTF8(), &existing) == 0;

        // Write permission is judged by the file's mode too, as the superuser passes every access
        // check: a file nobody may write stays as it is.
        if (exists && (! S_ISREG (existing.st_mode) || ::access (targetPath.toRawUTF8(), W_OK) != 0
                       || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
            return false;

        // A name no other writer, in this process or another, picks at the same time.
        static std::atomic<juce::uint32> counter { 0 };
        juce::String temporaryPath;
        int fd = -1;

        for (int attempt = 0; attempt < maxTemporaryAttempts && fd < 0; ++attempt)
        {
            temporaryPath = target.getSiblingFile ("." + target.getFileName() + "." + juce::String (::getpid())
                                                   + "-" + juce::String (++counter) + ".tmp").getFullPathName();
            fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd < 0 && errno != EEXIST)
                break;
        }

        if (fd < 0)
            return false;

        if (exists)
        {
            // Kept as they were; a user who may not hand the file to its owner keeps it anyway.
            [[maybe_unused]] const auto owned = ::fchown (fd, existing.st_uid, existing.st_gid);
            ::fchmod (fd, existing.st_mode & 07777);
        }

        const bool written = writeAll (fd, text.toRawUTF8(), text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;
        const bool closed = ::close (fd) == 0;

        if (const auto hook = hookBeforeRenaming.load(); hook != nullptr && written && closed)
            hook (juce::File (temporaryPath));

        if (! closed || ! written || ::rename (temporaryPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        {
            ::unlink (temporaryPath.toRawUTF8());
            return false;
        }

        return true;
       #else
        if (target.exists() && (target.isSymbolicLink() || ! target.hasWriteAccess()))
            return false;

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        if (! temporary.getFile().replaceWithText (text, false, false, "\n"))
            return false;

        if (const auto hook = hookBeforeRenaming.load())
            hook (temporary.getFile());

        return temporary.overwriteTargetFileWithTemporary();
       #endif
    }

    struct SaveOutcome
    {
        bool written = false;
        std::optional<bool> readable;   // as the file was found, when the lock allowed reading it
        Entries entries;                // what the file reads as now, when written
    };

    // One save: under the file's lock, the file as it is now, with the changes this process keeps
    // for it and then own applied (the later of two changes of one key wins), written back; a
    // change whose key was written since it was made gives way (see SettingsChanges). Changes
    // that were written or gave way are no longer kept; own changes that were not are kept.
    SaveOutcome writeChanges (const juce::File& file, const SettingsChanges& own, int maxWaitMs, bool mayCreateFolder)
    {
        SaveOutcome outcome;
        const auto folder = file.getParentDirectory();

        if (mayCreateFolder ? folder.createDirectory().wasOk() : folder.isDirectory())
        {
            // Held from the reading to the renaming and to the record of what stays kept, so that
            // no other writer's save falls between.
            const SettingsLock fileLock (file, maxWaitMs);
            Entries entries;

            // A file that exists but cannot be read may hold settings this code cannot see: it stays.
            if (fileLock.isLocked())
                outcome.readable = readAndRecord (file, entries) != Reading::unreadable;

            if (outcome.readable.value_or (false))
            {
                // Taken under the lock: no save of this process writes them meanwhile, and a
                // change kept by then was made by a save that could not write.
                const auto kept = PendingSettings::get (file);
                auto changes = kept;
                changes.include (own);
                const auto outdated = changes.takeOutdated (entries);

                changes.applyTo (entries);
                dropRemovalsBeyondTheCap (entries);
                const auto text = makeText (entries);

                // Never a text that our own reading would refuse (too long, too many entries): it
                // would make the file unreadable for good. What it reads as is what the saving
                // object holds afterwards.
                outcome.written = text.isNotEmpty()
                               && parseEntries (text.toRawUTF8(), text.getNumBytesAsUTF8(), outcome.entries) == Reading::read
                               && writeFile (file, text);

                if (outcome.written)
                {
                    LastReadSettings::recordWritten (file, outcome.entries);
                    PendingSettings::forget (file, kept);
                }
                else
                {
                    // A change that gave way stays dropped: whoever wrote its key since chose later.
                    auto ownLeft = own;
                    ownLeft.forget (outdated);
                    PendingSettings::forget (file, outdated);
                    PendingSettings::keep (file, ownLeft);
                }

                return outcome;
            }
        }

        PendingSettings::keep (file, own);
        return outcome;
    }
}

SettingsFile::SettingsFile (juce::File fileToUse)
    : juce::PropertySet (false), file (std::move (fileToUse))
{
    SettingsChanges::Entries entries;
    readable = readAndRecord (file, entries) != Reading::unreadable;
    show (std::move (entries), readable);
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

void SettingsFile::show (SettingsChanges::Entries entries, bool entriesAreTheFile)
{
    const juce::ScopedLock lock (getLock());

    // Changes not yet written are part of what every opening sees, unless their key was written
    // since they were made (the next write drops them); a file that cannot be read tells nothing
    // of that.
    auto kept = PendingSettings::get (file);

    if (entriesAreTheFile)
        kept.takeOutdated (entries);

    kept.applyTo (entries);
    auto values = SettingsChanges::valuesOf (entries);

    shown.clear();
    shown.reserve (values.size());

    for (auto& [key, value] : values)
        shown.emplace (std::move (key), std::move (value));

    juce::StringPairArray properties (false);
    properties.addUnorderedMap (shown);
    getAllProperties() = properties;
}

void SettingsFile::propertyChanged()
{
    recordChanges();
}

void SettingsFile::recordChanges()
{
    // Every call of setValue or removeValue ends here with its one change; a save also finds
    // changes made straight to the array of properties.
    const juce::ScopedLock lock (getLock());
    const auto& properties = getAllProperties();
    const auto& keys = properties.getAllKeys();
    const auto& texts = properties.getAllValues();
    const auto numShown = shown.size();
    size_t stillThere = 0;

    struct Made { juce::String key, value; bool removed; };
    std::vector<Made> made;

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto [entry, isNew] = shown.emplace (keys[i], texts[i]);

        if (isNew)
        {
            made.push_back ({ keys[i], texts[i], false });
            continue;
        }

        ++stillThere;

        if (entry->second != texts[i])
        {
            entry->second = texts[i];
            made.push_back ({ keys[i], texts[i], false });
        }
    }

    if (stillThere != numShown)
    {
        const std::unordered_set<juce::String> present (keys.begin(), keys.end());

        for (auto entry = shown.begin(); entry != shown.end();)
        {
            if (present.count (entry->first) != 0)
            {
                ++entry;
                continue;
            }

            made.push_back ({ entry->first, {}, true });
            entry = shown.erase (entry);
        }
    }

    if (made.empty())
        return;

    // What the file holds for each key now, when the change is made, and not what this object
    // read at its opening: a change made after another process wrote the key is a later choice.
    // Readers take no lock of the file's; the file holds a few hundred bytes. When it cannot be
    // read, the change saw what this process last read of it, so that a write of the key after
    // that read is the later choice; when the process never read it, the change saw nothing.
    SettingsChanges::Entries entries;
    std::optional<SettingsChanges::Entries> lastRead;
    const SettingsChanges::Entries* known = &entries;

    if (readAndRecord (file, entries) == Reading::unreadable)
    {
        lastRead = LastReadSettings::get (file);
        known = lastRead.has_value() ? &*lastRead : nullptr;
    }

    std::unordered_map<juce::String, const SettingsChanges::Entry*> onDisk;

    if (known != nullptr)
        for (const auto& [key, entry] : *known)
            onDisk[key] = &entry;

    const SettingsChanges::Entry absent;

    for (const auto& change : made)
    {
        const auto found = onDisk.find (change.key);
        const auto* seen = known == nullptr ? nullptr : found != onDisk.end() ? found->second : &absent;

        if (change.removed)
            changes.remove (change.key, seen);
        else
            changes.set (change.key, change.value, seen);
    }
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    recordChanges();
    return changes.isEmpty() || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock lock (getLock());
    recordChanges();

    auto outcome = writeChanges (file, changes, maxLockWaitMs, true);

    // Written, or kept for the process: either way no longer this object's to write.
    changes = {};
    readable = outcome.readable.value_or (readable);

    if (outcome.written)
        show (std::move (outcome.entries), true);

    return outcome.written;
}

bool SettingsFile::writeKept (const juce::File& fileToWrite, int maxWaitMs)
{
    if (PendingSettings::get (fileToWrite).isEmpty())
        return true;

    writeChanges (fileToWrite, {}, maxWaitMs, false);
    return PendingSettings::get (fileToWrite).isEmpty();
}

void SettingsFile::setHookBeforeRenaming (TemporaryFileHook hook) noexcept
{
    hookBeforeRenaming = hook;
}

juce::File SettingsFile::makerFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's own properties-file rule would put the folder straight into the home folder.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        base = juce::File (xdg);
   #endif

    return base.getChildFile ("Larkhollow");
}

