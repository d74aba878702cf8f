#pragma once

// Shared by the update checker's tests: feeds, a clean update settings file, the environment
// switch for automatic checks and a recorder of the checker's callbacks; the message pump is
// support/MessagePump.h's.

#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "update/Checker.h"

#include <cstdlib>

namespace updatetest
{
inline const juce::String downloadUrl ("https://larkhollow.com/download/tessaline");

/** A feed announcing version for the product "tessaline". */
inline juce::String feed (const juce::String& version, const juce::String& notes = "Faster meters.")
{
    return "{ \"tessaline\": { \"version\": \"" + version + "\", \"url\": \"" + downloadUrl
           + "\", \"notes\": \"" + notes + "\" } }";
}

inline LoopbackHttpServer::Answer answer (int status, const juce::String& body,
                                          LoopbackHttpServer::Delivery delivery = LoopbackHttpServer::Delivery::whole)
{
    LoopbackHttpServer::Answer a;
    a.status = status;
    a.body = LoopbackHttpServer::text (body);
    a.delivery = delivery;
    return a;
}

inline juce::File settingsFile()
{
    return SettingsFile::makerFolder().getChildFile ("Updates.settings");
}

/** Lets automatic checks start while it exists (every test program switches them off). */
struct AutomaticChecksAllowed
{
    AutomaticChecksAllowed() { ::unsetenv ("LARKHOLLOW_NO_UPDATE_CHECK"); }
    ~AutomaticChecksAllowed() { ::setenv ("LARKHOLLOW_NO_UPDATE_CHECK", "1", 1); }
};

/** What the checker told its owner. */
struct Recorder
{
    int announcements = 0;
    juce::String announced;
    int noUpdates = 0;
    int manualAnswers = 0;   // alerts the checker would show
    bool lastReached = false;

    int answers() const { return announcements + noUpdates; }

    void attach (LarkUpdate::Checker& checker)
    {
        checker.onUpdateAvailable = [this] (const LarkUpdate::Release& r)
        {
            ++announcements;
            announced = r.version;
        };
        checker.onNoUpdate = [this] { ++noUpdates; };
        checker.onManualCheckResult = [this] (bool reached)
        {
            ++manualAnswers;
            lastReached = reached;
        };
    }
};

/** A checker of "tessaline" 1.0.1 whose feed is on the given origin. */
inline std::unique_ptr<LarkUpdate::Checker> makeChecker (const juce::String& origin, Recorder& recorder)
{
    auto checker = std::make_unique<LarkUpdate::Checker> ("tessaline", "Tessaline", "1.0.1");
    checker->setFeedOriginForTesting (origin);
    recorder.attach (*checker);
    return checker;
}
} // namespace updatetest
