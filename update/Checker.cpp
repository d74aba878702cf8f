#include "update/Checker.h"

#include "editor/look/LarkLookAndFeel.h"
#include "update/FeedRequest.h"
#include "update/ReleaseRules.h"
#include "update/UpdateFeed.h"
#include "update/UpdateHosts.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace LarkUpdate
{

namespace
{
    const char* const feedPath = "/larkhollow/updates.json";
    const char* const settingsFileName = "Updates.settings";
    const char* const noUpdateCheckVariable = "LARKHOLLOW_NO_UPDATE_CHECK";

    // Test seam for the hosted bundle, whose checker a test cannot reach through code: a loopback
    // origin ("http://127.0.0.1:<port>") that replaces the feed's scheme, host and port. Read only
    // when set; any other value is ignored, so it can never point the feed at another machine.
    const char* const testFeedOriginVariable = "LARKHOLLOW_TEST_FEED_ORIGIN";

    juce::String loopbackTestOrigin()
    {
        const auto* value = std::getenv (testFeedOriginVariable);

        if (value == nullptr)
            return {};

        const auto origin = juce::String (juce::CharPointer_UTF8 (value));
        const juce::String prefix ("http://127.0.0.1:");
        const auto port = origin.fromFirstOccurrenceOf (prefix, false, false);

        if (! origin.startsWith (prefix) || port.isEmpty() || ! port.containsOnly ("0123456789"))
            return {};

        return origin;
    }

    juce::int64 nowMs()
    {
        return juce::Time::currentTimeMillis();
    }
} // namespace

std::unique_ptr<SettingsFile> openSettings()
{
    return std::make_unique<SettingsFile> (SettingsFile::makerFolder().getChildFile (settingsFileName));
}

bool openInBrowser (const juce::String& address, juce::ChildProcess& process, const juce::String& launcher)
{
   #if JUCE_LINUX || JUCE_BSD
    // The launcher gets the address as one argument of its own, without a shell in between.
    process.isRunning();   // reaps a launcher that has finished
    return process.start (juce::StringArray { launcher, address }, 0);
   #else
    juce::ignoreUnused (process, launcher);
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}

//==============================================================================
Checker::Checker (juce::String key_, juce::String name, juce::String version)
    : juce::Thread ("Larkhollow update check"),
      productKey (std::move (key_)),
      productName (std::move (name)),
      currentVersion (std::move (version)),
      feedAddress (juce::String ("https://") + updateHost + feedPath),
      weakThis (this)
{
    const auto testOrigin = loopbackTestOrigin();

    if (testOrigin.isNotEmpty())
        feedAddress = testOrigin + feedPath;
}

Checker::~Checker()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock lock (requestLock);

        if (activeRequest != nullptr)
            activeRequest->cancel();
    }

    // The check thread only waits for its request, so it ends within one poll; the request goes
    // on alone until the HTTP client returns, and reports nothing. No thread is ever killed: one
    // ended inside the HTTP client could leave its locks held and take the host down.
    notify();

    waitForThreadToExit (-1);

    weakThis = nullptr;
    masterReference.clear();
}

void Checker::setFeedOriginForTesting (const juce::String& schemeHostAndPort)
{
    jassert (! isThreadRunning());
    feedAddress = schemeHostAndPort + feedPath;
}

void Checker::setCheckDeadlineForTesting (int milliseconds)
{
    jassert (! isThreadRunning());
    checkDeadline = milliseconds;
}

bool Checker::isNewer (const Release& release) const
{
    return isNewerRelease (release, currentVersion);
}

bool Checker::shouldAnnounce (const juce::PropertySet& settings, bool manual) const
{
    return isNewer (latest) && (manual || latest.version != settings.getValue (key (".skipped")));
}

juce::int64 Checker::readStoredTime (const juce::PropertySet& settings, const juce::String& keyName, juce::int64 now)
{
    const auto text = settings.getValue (keyName, "0");
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }

    // A time before 1970 is as good as none, and one in the future means the clock was set back.
    if (negative || value > now + clockSkewAllowanceMs)
        return 0;

    return value;
}

bool Checker::isAutoCheckEnabled() const
{
    return openSettings()->getBoolValue (key (".auto"), true);
}

void Checker::setAutoCheck (bool on)
{
    auto settings = openSettings();
    settings->setValue (key (".auto"), on ? "1" : "0");
    settings->saveIfNeeded();
}

//==============================================================================
void Checker::start()
{
    auto settings = openSettings();

    latest = parseFeed (settings->getValue (key (".latest")), productKey);

    if (shouldAnnounce (*settings, false) && onUpdateAvailable)
        onUpdateAvailable (latest);

    if (std::getenv (noUpdateCheckVariable) != nullptr)
        return;

    if (! settings->getBoolValue (key (".auto"), true))
        return;

    const auto now = nowMs();

    if (now - readStoredTime (*settings, key (".lastCheck"), now) < usableAnswerIntervalMs)
        return;

    if (now - readStoredTime (*settings, key (".lastAttempt"), now) < attemptIntervalMs)
        return;

    // Written before the thread starts, so that a second editor opened meanwhile starts no check.
    settings->setValue (key (".lastAttempt"), juce::String (now));
    settings->saveIfNeeded();

    if (! checkPending)
        startCheck();
}

void Checker::checkNow (juce::Component* askedFrom)
{
    manualCheck = true;
    alertOwner = askedFrom;

    if (! checkPending)
        startCheck();
}

void Checker::startCheck()
{
    // The previous check has been answered, so its thread has posted its result and is at most
    // returning from run().
    if (isThreadRunning())
        waitForThreadToExit (closeWaitMs);

    checkPending = true;

    if (! startThread (juce::Thread::Priority::low))
        juce::MessageManager::callAsync (ResultMessage { weakThis, {}, false });
}

void Checker::ResultMessage::operator()() const
{
    if (auto* c = checker.get())
        c->finishCheck (body, requestOk);
}

void Checker::finishCheck (const juce::String& body, bool requestOk)
{
    checkPending = false;
    const auto manual = std::exchange (manualCheck, false);
    handleResult (body, requestOk, manual);
}

//==============================================================================
void Checker::run()
{
    auto request = std::make_shared<FeedRequest> (feedAddress,
                                                  "User-Agent: Larkhollow-" + productKey + "/" + currentVersion + "\r\n");
    {
        const juce::ScopedLock lock (requestLock);
        activeRequest = request;
    }

    if (! threadShouldExit())
        request->start();

    // One deadline for the whole request, redirects included: the HTTP clients only drop a
    // connection that falls silent, so a server sending slowly could hold it for many minutes.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + checkDeadline;

    while (! threadShouldExit() && ! request->isFinished())
    {
        const auto remainingMs = deadline - juce::Time::getMillisecondCounterHiRes();

        if (remainingMs <= 0.0)
            break;

        wait (juce::jlimit (1, requestPollMs, (int) std::ceil (remainingMs)));
    }

    const auto finished = request->isFinished();

    if (! finished && ! threadShouldExit())
        request->cancel();   // (a closing checker has cancelled it already)

    {
        const juce::ScopedLock lock (requestLock);
        activeRequest = nullptr;
    }

    if (threadShouldExit())
        return;

    // A request past its deadline counts as the feed not reached.
    juce::MessageManager::callAsync (finished ? ResultMessage { weakThis, request->body, request->requestOk }
                                              : ResultMessage { weakThis, {}, false });
}

//==============================================================================
void Checker::handleResult (const juce::String& body, bool requestOk, bool manual)
{
    auto settings = openSettings();
    auto reached = requestOk;

    if (requestOk)
    {
        const auto release = parseFeed (body, productKey);

        if (isValidRelease (release))
        {
            latest = release;
            settings->setValue (key (".latest"), body.substring (0, maxFeedLength));
            settings->setValue (key (".lastCheck"), juce::String (nowMs()));
            settings->saveIfNeeded();
        }
        else
        {
            reached = false;
        }
    }

    const auto announce = shouldAnnounce (*settings, manual);

    if (announce)
    {
        if (manual)
            settings->removeValue (key (".skipped"));

        if (onUpdateAvailable)
            onUpdateAvailable (latest);
    }
    else if (onNoUpdate)
    {
        onNoUpdate();
    }

    if (manual && ! announce)
    {
        if (onManualCheckResult)
        {
            onManualCheckResult (reached);
        }
        else
        {
            // Over the window the user asked from: hosts often keep plug-in windows above all
            // others, where an alert of its own would open behind them.
            auto* owner = alertOwner != nullptr ? alertOwner->getTopLevelComponent() : nullptr;
            juce::AlertWindow::showAsync (makeAlertOptions (productName, manualAnswerText (reached)).withAssociatedComponent (owner),
                                          nullptr);
        }
    }
}

juce::String Checker::manualAnswerText (bool reached) const
{
    if (reached)
        return "You have the latest version of " + productName + " (" + currentVersion + ").";

    return "Larkhollow could not be reached. Check your connection and try again.";
}

juce::MessageBoxOptions Checker::makeAlertOptions (const juce::String& title, const juce::String& message)
{
    // JUCE 7.0.5 draws its own alert with exactly the buttons named here: without one the alert
    // could not be closed.
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::InfoIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK");
}

//==============================================================================
juce::StringArray Checker::wrapNotes (const juce::String& notes)
{
    juce::StringArray words;
    words.addTokens (notes, " ", {});

    juce::StringArray lines;
    juce::String line;

    const auto endLine = [&]
    {
        const auto text = line.trim();

        if (text.isNotEmpty())
            lines.add (text);

        line.clear();
    };

    for (const auto& word : words)
    {
        if (line.length() + word.length() > noteLineLength)
            endLine();

        line << word.substring (0, noteLineLength) << " ";
    }

    endLine();

    if (lines.size() > maxNoteLines)
    {
        lines.removeRange (maxNoteLines, lines.size() - maxNoteLines);
        lines.set (maxNoteLines - 1, lines[maxNoteLines - 1].substring (0, cutNoteLineLength) + "...");
    }

    return lines;
}

juce::PopupMenu Checker::buildMenu() const
{
    const auto settings = openSettings();
    const auto announce = shouldAnnounce (*settings, false);

    juce::PopupMenu menu;

    if (announce)
    {
        menu.addSectionHeader (productName + " " + latest.version + " is available (you have " + currentVersion + ")");

        if (latest.notes.isNotEmpty())
            for (const auto& line : wrapNotes (latest.notes))
                menu.addItem (noteLineItem, line, false);

        menu.addItem (downloadItem, "Download " + productName + " " + latest.version);
        menu.addItem (skipItem, "Skip this version");
        menu.addSeparator();
    }
    else
    {
        menu.addSectionHeader (productName + " " + currentVersion);
    }

    menu.addItem (checkNowItem, "Check for updates now");
    menu.addItem (autoCheckItem, "Check for updates automatically", true, settings->getBoolValue (key (".auto"), true));
    return menu;
}

std::function<void (int)> Checker::makeMenuCallback (juce::Component* menuTarget) const
{
    return [checker = weakThis, target = juce::Component::SafePointer<juce::Component> (menuTarget)] (int itemId)
    {
        if (auto* c = checker.get())
            c->handleMenuResult (itemId, target.getComponent());
    };
}

void Checker::showMenu (juce::Component* target)
{
    // A menu is a window of its own, which would take JUCE's default look. It gets the program's
    // look in the current theme, owned by its result callback: JUCE deletes the menu's window
    // before that callback, so the look outlives the window even when the editor closes first.
    auto lookAndFeel = std::make_shared<LarkLookAndFeel>();
    auto menu = buildMenu();
    menu.setLookAndFeel (lookAndFeel.get());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [callback = makeMenuCallback (target), lookAndFeel] (int itemId) { callback (itemId); });
}

void Checker::handleMenuResult (int itemId, juce::Component* menuTarget)
{
    switch (itemId)
    {
        case downloadItem:
            if (isAllowedDownloadUrl (latest.url))
                openInBrowser (latest.url, browserProcess);
            break;

        case skipItem:
        {
            auto settings = openSettings();
            settings->setValue (key (".skipped"), latest.version);
            settings->saveIfNeeded();

            if (onNoUpdate)
                onNoUpdate();
            break;
        }

        case checkNowItem:
            checkNow (menuTarget);
            break;

        case autoCheckItem:
            setAutoCheck (! isAutoCheckEnabled());
            break;

        default:
            break;
    }
}

} // namespace LarkUpdate
