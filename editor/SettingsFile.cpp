/*
 * Keeps a juce::PropertySet in step with an XML file of PROPERTIES and VALUE elements. The
 * constructor reads the whole file into the set, and each change made through the set marks it
 * unsaved via propertyChanged. save rewrites the whole file from the set, while saveIfNeeded and
 * the destructor write only when something is marked.
 */
#include "editor/SettingsFile.h"

namespace
{
    const char* const rootTag = "PROPERTIES";
    const char* const entryTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";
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
    // Clearing and filling through getAllProperties bypasses propertyChanged, so a fresh read
    // never counts as a change.
    getAllProperties().clear();
    unsaved = false;

    if (auto xml = juce::parseXMLIfTagMatches (file, rootTag))
        for (auto* entry : xml->getChildWithTagNameIterator (entryTag))
        {
            const auto name = entry->getStringAttribute (nameAttribute);

            // Entries without a name are dropped; a repeated name keeps the last value read.
            if (name.isNotEmpty())
                getAllProperties().set (name, entry->getStringAttribute (valueAttribute));
        }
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

    // createDirectory also succeeds when the folder already exists. On either failure unsaved
    // stays set, so the destructor tries again.
    if (! file.getParentDirectory().createDirectory())
        return false;

    if (! root.writeTo (file))
        return false;

    unsaved = false;
    return true;
}
