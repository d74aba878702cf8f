#pragma once

#include "storage/SettingsFile.h"
#include "update/Release.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace LarkUpdate
{

class FeedRequest;

/** The update settings file "Updates.settings" in the maker's settings folder, beside the
    editor's own. Every operation opens it anew and closes it at its end; closing writes what is
    still unsaved. Message thread. */
std::unique_ptr<SettingsFile> openSettings();

/** Opens a download address in the user's browser without a shell: on Linux the launcher is
    started with the address as its one argument; elsewhere the system's browser call is used.
    process keeps the launcher's process (a finished one is reaped when it is started again);
    launcher is the program to start on Linux (tests give a stand-in). Returns false when the
    launcher could not be started. Message thread. */
bool openInBrowser (const juce::String& address, juce::ChildProcess& process,
                    const juce::String& launcher = "xdg-open");

/*  Tells the user when the maker has published a newer release. The full window owns one for its
    whole life. start() restores the release read last time, announces it again when it is still
    newer and not skipped, and starts one automatic check a day at most (an hour after a failed
    attempt) on a thread of its own; the answer comes back to the message thread. checkNow() is
    the user's own check, answered exactly once: with an announcement or an alert.

    Everything but run() belongs to the message thread. The check thread touches only the
    request, its lock and the texts that never change after construction.
*/
class Checker : public juce::Thread
{
public:
    enum MenuItemId
    {
        noteLineItem = -1,
        downloadItem = 1,
        skipItem = 2,
        checkNowItem = 3,
        autoCheckItem = 4
    };

    static constexpr int closeWaitMs = 3000;
    static constexpr int requestPollMs = 50;

    /** How long one check may take from its start, redirects included, in milliseconds: past it
        the request is cancelled and the feed counts as not reached. The HTTP clients bound only
        silence, not a server that keeps sending slowly. */
    static constexpr int checkDeadlineMs = 15000;
    static constexpr juce::int64 usableAnswerIntervalMs = 86400000;  // one day
    static constexpr juce::int64 attemptIntervalMs = 3600000;        // one hour
    static constexpr juce::int64 clockSkewAllowanceMs = 60000;       // later stored times read as 0

    static constexpr int noteLineLength = 58;
    static constexpr int maxNoteLines = 4;
    static constexpr int cutNoteLineLength = 55;

    /** Touches no file and starts no thread. Message thread. */
    Checker (juce::String productKey, juce::String productName, juce::String currentVersion);

    /** Cancels a request in flight and waits for the check thread to end on its own (never kills
        it); a result or menu choice still pending afterwards does nothing. Message thread. */
    ~Checker() override;

    /** Called with the release to announce. Message thread; set before start(). */
    std::function<void (const Release&)> onUpdateAvailable;

    /** Called after a check or a choice that announces nothing. Message thread. */
    std::function<void()> onNoUpdate;

    /** When set, replaces the alert that answers a manual check without news; the argument says
        whether the feed was reached. Message thread. */
    std::function<void (bool reached)> onManualCheckResult;

    /** Announces the stored release and starts an automatic check when one is due. Called once,
        after the callbacks are set. Message thread. */
    void start();

    /** The user's check: always answered, exactly once, by an announcement or an alert, within
        checkDeadlineMs. A click while a check is already running or its answer is pending is
        answered by that check. askedFrom: the component the user asked from (may be nullptr);
        the alert is shown over its window. Message thread. */
    void checkNow (juce::Component* askedFrom = nullptr);

    /** Completes a check with its answer; manual says whether the user is waiting for an
        answer. Message thread. */
    void handleResult (const juce::String& body, bool requestOk, bool manual);

    /** The ".auto" setting (on when absent). Message thread. */
    bool isAutoCheckEnabled() const;
    void setAutoCheck (bool on);

    /** Whether the release is valid and newer than the running version. Any thread. */
    bool isNewer (const Release& release) const;

    /** A stored time in milliseconds since 1970: the key's leading decimal digits (default 0);
        a negative value, or one more than clockSkewAllowanceMs later than nowMs, reads as 0, so
        nowMs minus the result never overflows. Any thread. */
    static juce::int64 readStoredTime (const juce::PropertySet& settings, const juce::String& key, juce::int64 nowMs);

    /** Shows the update menu at the target's place; returns at once. Message thread. */
    void showMenu (juce::Component* target);

    /** The update menu for the checker's current state. Message thread. */
    juce::PopupMenu buildMenu() const;

    /** What a menu choice does; menuTarget is the component the menu was shown at (may be
        nullptr). Message thread. */
    void handleMenuResult (int itemId, juce::Component* menuTarget = nullptr);

    /** The result callback of a menu shown at menuTarget (may be nullptr): does nothing once the
        checker has gone. */
    std::function<void (int)> makeMenuCallback (juce::Component* menuTarget = nullptr) const;

    /** The release notes as menu lines: at most maxNoteLines of at most noteLineLength characters
        each; a cut list ends in "...". Any thread. */
    static juce::StringArray wrapNotes (const juce::String& notes);

    /** The alert's text after a manual check without news. Any thread. */
    juce::String manualAnswerText (bool reached) const;

    /** The alert that answers a manual check without news: one "OK" button. Any thread. */
    static juce::MessageBoxOptions makeAlertOptions (const juce::String& title, const juce::String& message);

    /** The feed's address: "https://" + updateHost + "/larkhollow/updates.json" unless a test
        replaced its origin. */
    const juce::String& getFeedAddress() const noexcept { return feedAddress; }

    /** Test seam: replaces the scheme, host and port of the feed's address (for example
        "http://127.0.0.1:8080"). Message thread, while no check runs. */
    void setFeedOriginForTesting (const juce::String& schemeHostAndPort);

    /** Test seam: replaces checkDeadlineMs for later checks. Message thread, while no check runs. */
    void setCheckDeadlineForTesting (int milliseconds);

    /** The last usable release known. Message thread. */
    const Release& getLatest() const noexcept { return latest; }

    /** Whether a check was started and its answer not yet handled. Message thread. */
    bool isCheckPending() const noexcept { return checkPending; }

    /** The check thread's body: one request (FeedRequest), one posted result. */
    void run() override;

private:
    // The call posted from the check thread to the message thread.
    struct ResultMessage
    {
        juce::WeakReference<Checker> checker;
        juce::String body;
        bool requestOk = false;

        void operator()() const;
    };

    juce::String key (const char* suffix) const { return productKey + suffix; }

    /** Whether the latest known release is to be shown: newer than this version and, unless the
        user asked, not the one they skipped. Message thread. */
    bool shouldAnnounce (const juce::PropertySet& settings, bool manual) const;

    void startCheck();
    void finishCheck (const juce::String& body, bool requestOk);

    const juce::String productKey;
    const juce::String productName;
    const juce::String currentVersion;
    juce::String feedAddress;
    int checkDeadline = checkDeadlineMs;   // set while no check thread runs

    Release latest;

    // Message thread only. manualCheck: the user asked and is not yet answered; checkPending: a
    // check thread was started and its result not yet handled. Deciding both on the message thread
    // means a click at any moment of a running check is answered by that check, exactly once.
    bool manualCheck = false;
    bool checkPending = false;

    // Where the user asked for the check they wait for; the alert that answers it is shown over
    // this component's window. Message thread only.
    juce::Component::SafePointer<juce::Component> alertOwner;

    juce::CriticalSection requestLock;
    std::shared_ptr<FeedRequest> activeRequest;   // guarded by requestLock

    juce::ChildProcess browserProcess;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Checker)
    juce::WeakReference<Checker> weakThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};

} // namespace LarkUpdate
