#include "storage/SettingsFile.h"

#include "storage/SettingsLock.h"
#include "storage/XmlTextGuard.h"

#include <atomic>
#include <cerrno>
#include <map>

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
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    constexpr int maxLinkHops = 40;   // as many as the system follows itself
    constexpr int maxTemporaryAttempts = 16;
    constexpr int readChunkBytes = 16384;

    // The longest a save waits for another writer: a save of a few hundred bytes holds the lock
    // for milliseconds, and the message thread must not stall for long behind a stuck one.
    constexpr int maxLockWaitMs = 250;

    // What one object changed since it read the file: values set, and keys removed.
    struct Changes
    {
        juce::StringPairArray values { false };
        juce::StringArray removed;

        // Later changes win over earlier ones, key by key.
        void include (const Changes& later)
        {
            for (const auto& key : later.removed)
            {
                values.remove (juce::StringRef (key));
                removed.addIfNotAlreadyThere (key);
            }

            for (int i = 0; i < later.values.size(); ++i)
            {
                values.set (later.values.getAllKeys()[i], later.values.getAllValues()[i]);
                removed.removeString (later.values.getAllKeys()[i]);
            }
        }

        void applyTo (juce::StringPairArray& target) const
        {
            for (const auto& key : removed)
                target.remove (juce::StringRef (key));

            target.addArray (values);
        }

        static Changes between (const juce::StringPairArray& before, const juce::StringPairArray& after)
        {
            Changes changes;

            for (const auto& key : before.getAllKeys())
                if (! after.getAllKeys().contains (key))
                    changes.removed.add (key);

            for (int i = 0; i < after.size(); ++i)
            {
                const auto& key = after.getAllKeys()[i];

                if (! before.getAllKeys().contains (key) || before[key] != after.getAllValues()[i])
                    changes.values.set (key, after.getAllValues()[i]);
            }

            return changes;
        }
    };

    // Changes that could not be written, by the full path of their file, for later openings in
    // this process and for the next save. Any thread may open a settings file, so the map has its
    // own lock.
    struct SessionValues
    {
        juce::CriticalSection lock;
        std::map<juce::String, Changes> byFile;
    };

    SessionValues& sessionValues()
    {
        static SessionValues values;
        return values;
    }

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

    // Reads the values into an empty array. A file that is read but does not parse as a
    // properties file counts as unreadable.
    Reading readValues (const juce::File& file, juce::StringPairArray& values)
    {
        juce::MemoryBlock data;
        const auto outcome = readBytes (file, data);

        if (outcome != Reading::read)
            return outcome;

        const auto xml = XmlTextGuard::parse (static_cast<const char*> (data.getData()), data.getSize());

        // Tags compare without regard to case, as JUCE's properties files always did, but
        // without XmlElement::hasTagName, which complains in debug builds about a tag in another
        // case.
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
            return Reading::unreadable;

        for (auto* entry : xml->getChildIterator())
        {
            if (! entry->getTagName().equalsIgnoreCase (entryTag))
                continue;

            const auto name = entry->getStringAttribute (nameAttribute);

            // Number texts that would overflow JUCE's conversions are limited once, here, for
            // every reader of the values.
            if (name.isNotEmpty())
                values.set (name, XmlTextGuard::limitNumberText (entry->getStringAttribute (valueAttribute)));
        }

        return Reading::read;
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
}

SettingsFile::SettingsFile (juce::File fileToUse)
    : juce::PropertySet (false), file (std::move (fileToUse))
{
    reload();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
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

void SettingsFile::reload()
{
    const juce::ScopedLock lock (getLock());
    stored.clear();
    readable = readValues (file, stored) != Reading::unreadable;
    getAllProperties() = stored;
    unsaved = false;

    // Changes not yet written count as changes of this object: its next save writes them.
    auto& session = sessionValues();
    const juce::ScopedLock sessionLock (session.lock);
    const auto kept = session.byFile.find (file.getFullPathName());

    if (kept != session.byFile.end())
        kept->second.applyTo (getAllProperties());
}

void SettingsFile::propertyChanged()
{
    unsaved = true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! unsaved || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock lock (getLock());

    // Only what this object changed is written, over what is on disk by then: keys that other
    // objects or processes changed meanwhile stay as they made them. Changes an earlier save
    // could not write come first.
    Changes changes;
    {
        auto& session = sessionValues();
        const juce::ScopedLock sessionLock (session.lock);
        const auto kept = session.byFile.find (file.getFullPathName());

        if (kept != session.byFile.end())
            changes = kept->second;
    }

    changes.include (Changes::between (stored, getAllProperties()));

    juce::StringPairArray values (false);
    bool written = false;

    if (file.getParentDirectory().createDirectory())
    {
        // Held from the reading to the renaming, so that no other writer's save falls between.
        const SettingsLock fileLock (file, maxLockWaitMs);

        // A file that exists but cannot be read may hold settings this code cannot see: it stays.
        if (fileLock.isLocked())
            readable = readValues (file, values) != Reading::unreadable;

        if (fileLock.isLocked() && readable)
        {
            changes.applyTo (values);

            // What is kept afterwards is what the file will read back as.
            for (int i = 0; i < values.size(); ++i)
                values.set (values.getAllKeys()[i], XmlTextGuard::replaceInvalidCharacters (values.getAllValues()[i]));

            juce::XmlElement root (rootTag);

            for (int i = 0; i < values.size(); ++i)
            {
                auto* entry = root.createNewChildElement (entryTag);
                entry->setAttribute (nameAttribute, values.getAllKeys()[i]);
                entry->setAttribute (valueAttribute, values.getAllValues()[i]);
            }

            // Characters no reader takes are replaced; a text that would still fail our own
            // reading is never written, as it would make the file unreadable for good.
            const auto text = XmlTextGuard::toWritableText (root);
            written = text.isNotEmpty() && writeFile (text);
        }
    }

    if (! written)
    {
        if (changes.values.size() > 0 || ! changes.removed.isEmpty())
        {
            auto& session = sessionValues();
            const juce::ScopedLock sessionLock (session.lock);
            session.byFile[file.getFullPathName()].include (changes);
        }

        stored = getAllProperties();
        unsaved = false;
        return false;
    }

    // What a new opening would read now.
    stored = values;
    getAllProperties() = values;
    unsaved = false;

    auto& session = sessionValues();
    const juce::ScopedLock sessionLock (session.lock);
    session.byFile.erase (file.getFullPathName());
    return true;
}

bool SettingsFile::writeFile (const juce::String& text) const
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

    if (::close (fd) != 0 || ! written || ::rename (temporaryPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return false;
    }

    return true;
   #else
    if (target.exists() && (target.isSymbolicLink() || ! target.hasWriteAccess()))
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    return temporary.getFile().replaceWithText (text, false, false, "\n")
        && temporary.overwriteTargetFileWithTemporary();
   #endif
}
