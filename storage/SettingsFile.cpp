#include "storage/SettingsFile.h"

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

    // Values that could not be written, by the full path of their file, for later openings in
    // this process. Any thread may open a settings file, so the map has its own lock.
    struct SessionValues
    {
        juce::CriticalSection lock;
        std::map<juce::String, juce::StringPairArray> byFile;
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
    getAllProperties().clear();
    unsaved = false;
    readFile();

    auto& session = sessionValues();
    const juce::ScopedLock sessionLock (session.lock);
    const auto kept = session.byFile.find (file.getFullPathName());

    if (kept != session.byFile.end())
        getAllProperties().addArray (kept->second);
}

void SettingsFile::readFile()
{
    readable = true;

    if (! file.exists())
        return;

    readable = false;

    // Checked before reading, so that a huge file costs nothing; the read is capped as well, as
    // the file may grow meanwhile.
    if (file.isDirectory() || file.getSize() > maxFileBytes)
        return;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return;

    // Read to the end of what was opened: JUCE's stream takes its length from the path, which
    // another writer may have renamed a new file onto meanwhile, and would stop short.
    juce::MemoryBlock data;
    {
        juce::MemoryOutputStream out (data, false);
        char buffer[readChunkBytes];

        for (;;)
        {
            const auto numRead = in.read (buffer, static_cast<int> (sizeof (buffer)));

            if (numRead <= 0)
                break;

            out.write (buffer, static_cast<size_t> (numRead));

            if (static_cast<juce::int64> (out.getDataSize()) > maxFileBytes)
                return;
        }
    }

    if (in.getStatus().failed())
        return;

    const auto xml = XmlTextGuard::parse (static_cast<const char*> (data.getData()), data.getSize());

    // Tags compare without regard to case, as JUCE's properties files always did, but without
    // XmlElement::hasTagName, which complains in debug builds about a tag in another case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return;

    for (auto* entry : xml->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase (entryTag))
            continue;

        const auto name = entry->getStringAttribute (nameAttribute);

        // Number texts that would overflow JUCE's conversions are limited once, here, for every
        // reader of the values.
        if (name.isNotEmpty())
            getAllProperties().set (name, XmlTextGuard::limitNumberText (entry->getStringAttribute (valueAttribute)));
    }

    readable = true;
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

    juce::XmlElement root (rootTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = root.createNewChildElement (entryTag);
        entry->setAttribute (nameAttribute, values.getAllKeys()[i]);
        entry->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    // Characters no reader takes are replaced; a text that would still fail our own reading is
    // never written, as it would make the file unreadable for good.
    const auto text = XmlTextGuard::toWritableText (root);

    // A file that exists but could not be read may hold settings this code cannot see: it stays.
    if (! readable || text.isEmpty() || ! writeFile (text))
    {
        keepForTheSession();
        return false;
    }

    unsaved = false;

    auto& session = sessionValues();
    const juce::ScopedLock sessionLock (session.lock);
    session.byFile.erase (file.getFullPathName());
    return true;
}

void SettingsFile::keepForTheSession()
{
    auto& session = sessionValues();
    const juce::ScopedLock sessionLock (session.lock);
    session.byFile[file.getFullPathName()] = getAllProperties();
    unsaved = false;
}

bool SettingsFile::writeFile (const juce::String& text) const
{
    const auto target = resolveLinks (file);

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

   #if TESSALINE_POSIX_FILES
    const auto targetPath = target.getFullPathName();
    struct stat existing {};
    const bool exists = ::stat (targetPath.toRawUTF8(), &existing) == 0;

    // Write permission is judged by the file's mode too, as the superuser passes every access
    // check: a file nobody may write stays as it is.
    if (exists && (::access (targetPath.toRawUTF8(), W_OK) != 0 || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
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
