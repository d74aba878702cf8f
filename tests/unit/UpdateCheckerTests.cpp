// The update checker against a real HTTP server on 127.0.0.1: its schedule over a temporary
// settings folder, the request and its failures, and closing while a request hangs.

#include "support/UpdateTestSupport.h"
#include "update/FeedRequest.h"
#include "update/UpdateHosts.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

using namespace updatetest;

namespace
{
// Deleting the settings file before and after each test keeps one test's stored times, skipped
// version and cached feed from changing another test's schedule.
class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }
    void TearDown() override { settingsFile().deleteFile(); }

    static void store (const juce::String& keySuffix, const juce::String& value)
    {
        auto settings = LarkUpdate::openSettings();
        settings->setValue ("tessaline" + keySuffix, value);
    }

    static juce::String stored (const juce::String& keySuffix)
    {
        // The "<absent>" default tells a missing key apart from any stored text, including an
        // empty one.
        return LarkUpdate::openSettings()->getValue ("tessaline" + keySuffix, "<absent>");
    }

    // Waits for the check in flight, if any, to be answered.
    static void settle (LarkUpdate::Checker& checker)
    {
        // After the pending flag clears, another 20 ms of pumping lets callbacks posted with the
        // answer reach the recorder.
        EXPECT_TRUE (pumpUntil ([&] { return ! checker.isCheckPending(); }, 15000));
        pumpFor (20);
    }

    // Starts the checker as an editor's opening does with automatic checks allowed, and waits
    // for its check.
    static void startAutomaticallyAndSettle (LarkUpdate::Checker& checker)
    {
        {
            // The allowance lives only for the start call; the Schedule cases build no allowance
            // at all to stand for the environment switch being off.
            AutomaticChecksAllowed allowed;
            checker.start();
        }
        settle (checker);
    }
};

// "now+N" and "now-N" stand for times relative to the test's clock; other texts are stored as
// they are.
juce::String timeText (const char* text, juce::int64 now)
{
    // Worked example: with now = 5000000, "now-1800000" gives substring "-1800000" and the stored
    // text "3200000".
    const juce::String s (text);

    if (s.startsWith ("now"))
        return juce::String (now + s.substring (3).getLargeIntValue());

    return s;
}

// Marks that the user's check got no manual answer at all, as opposed to 0 (not reached) and 1
// (reached).
constexpr int noManualAnswer = -1;
} // namespace

TEST_F (UpdateCheckerTest, ShippedAddressAndUserAgent)
{
    // The checker is built from an id, a display name and a running version; the request below
    // shows id and version in the User-Agent.
    LarkUpdate::Checker shipped ("tessaline", "Tessaline", "1.0.1");
    // Checks the address twice, against the host constant and against the full literal, so a
    // change to the constant alone is also caught.
    EXPECT_EQ (shipped.getFeedAddress(), juce::String ("https://") + LarkUpdate::updateHost + "/larkhollow/updates.json");
    EXPECT_EQ (shipped.getFeedAddress(), "https://updates.larkhollow.com/larkhollow/updates.json");

    LoopbackHttpServer server (answer (200, feed ("1.0.1")));
    Recorder recorder;
    auto checker = makeChecker (server.getOrigin(), recorder);
    checker->checkNow();
    settle (*checker);

    ASSERT_EQ (server.getRequestCount(), 1);
    const auto request = server.getRequests()[0];
    EXPECT_TRUE (request.startsWith ("GET /larkhollow/updates.json HTTP/")) << request;
    EXPECT_TRUE (request.contains ("\r\nUser-Agent: Larkhollow-tessaline/1.0.1\r\n")) << request;
    // The first and last index are equal only when the header occurs once.
    EXPECT_EQ (request.indexOf ("User-Agent"), request.lastIndexOf ("User-Agent")) << "one User-Agent only";
}

TEST_F (UpdateCheckerTest, TestFeedOriginIsHonouredOnlyForALoopbackPort)
{
    const juce::String shipped ("https://updates.larkhollow.com/larkhollow/updates.json");
    const struct { const char* value; juce::String address; } cases[] = {
        { "http://127.0.0.1:8080",        "http://127.0.0.1:8080/larkhollow/updates.json" },
        { "http://127.0.0.1:",            shipped },
        { "http://127.0.0.1:80/evil",     shipped },
        { "http://127.0.0.1:80@evil.com", shipped },
        { "http://127.0.0.2:80",          shipped },
        { "http://example.com:80",        shipped },
        { "https://127.0.0.1:443",        shipped },
        { "",                             shipped },
    };

    for (const auto& c : cases)
    {
        ::setenv ("LARKHOLLOW_TEST_FEED_ORIGIN", c.value, 1);
        LarkUpdate::Checker checker ("tessaline", "Tessaline", "1.0.1");
        EXPECT_EQ (checker.getFeedAddress(), c.address) << c.value;
    }

    ::unsetenv ("LARKHOLLOW_TEST_FEED_ORIGIN");
}

TEST_F (UpdateCheckerTest, Schedule)
{
    // Times are in milliseconds. The cases show the bounds: an attempt 1800000 ms (30 min) ago
    // blocks a check and one 3700000 ms ago allows it; a check 7200000 ms ago blocks and one
    // 86500000 ms ago (over 86400000, a day) allows. A stored time 120000 ms ahead counts as no
    // time and a check is made, while 30000 ms ahead still counts as recent. Unreadable,
    // overflowing and most-negative texts also lead to a check.
    const struct Case
    {
        const char* name;
        const char* lastCheck;     // stored texts (nullptr: absent)
        const char* lastAttempt;
        const char* autoCheck;
        const char* skipped;
        const char* cachedVersion; // a stored feed announcing this version
        bool environmentSwitchedOff;
        bool manual;               // the user's check instead of opening the editor
        int status;
        const char* servedVersion; // nullptr: a feed without the product
        // expected
        int requests;
        int announcements;
        const char* announced;
        int noUpdates;
        int manualAnswer;          // noManualAnswer, 0 (not reached) or 1 (reached)
        bool attemptWritten;
        const char* skippedAfter;  // "<absent>" when removed or never there
    } cases[] = {
        { "first run",                     nullptr, nullptr, nullptr, nullptr, nullptr, false, false, 200, "1.0.1",  1, 0, "", 1, noManualAnswer, true, "<absent>" },
        { "first run finds 1.2.0",         nullptr, nullptr, nullptr, nullptr, nullptr, false, false, 200, "1.2.0",  1, 1, "1.2.0", 0, noManualAnswer, true, "<absent>" },
        { "within the hour",               nullptr, "now-1800000", nullptr, nullptr, nullptr, false, false, 200, "1.2.0", 0, 0, "", 0, noManualAnswer, false, "<absent>" },
        { "an hour after an attempt",      nullptr, "now-3700000", nullptr, nullptr, nullptr, false, false, 200, "1.2.0", 1, 1, "1.2.0", 0, noManualAnswer, true, "<absent>" },
        { "within the day",                "now-7200000", "now-7200000", nullptr, nullptr, nullptr, false, false, 200, "1.2.0", 0, 0, "", 0, noManualAnswer, false, "<absent>" },
        { "a day after a usable answer",   "now-86500000", "now-86500000", nullptr, nullptr, nullptr, false, false, 200, "1.2.0", 1, 1, "1.2.0", 0, noManualAnswer, true, "<absent>" },
        { "environment switch",            nullptr, nullptr, nullptr, nullptr, "1.2.0", true, false, 200, "1.3.0", 0, 1, "1.2.0", 0, noManualAnswer, false, "<absent>" },
        { "automatic checks off",          nullptr, nullptr, "0", nullptr, "1.2.0", false, false, 200, "1.3.0", 0, 1, "1.2.0", 0, noManualAnswer, false, "<absent>" },
        { "manual with checks off",        nullptr, nullptr, "0", nullptr, nullptr, true, true, 200, "1.2.0", 1, 1, "1.2.0", 0, noManualAnswer, false, "<absent>" },
        { "clock set back two minutes",    "now+120000", "now+120000", nullptr, nullptr, nullptr, false, false, 200, "1.0.1", 1, 0, "", 1, noManualAnswer, true, "<absent>" },
        { "clock set back 30 seconds",     "now+30000", nullptr, nullptr, nullptr, nullptr, false, false, 200, "1.0.1", 0, 0, "", 0, noManualAnswer, false, "<absent>" },
        { "most negative stored time",     "-9223372036854775808", "-9223372036854775808", nullptr, nullptr, nullptr, false, false, 200, "1.0.1", 1, 0, "", 1, noManualAnswer, true, "<absent>" },
        { "stored time not a number",      "soon", "12abc", nullptr, nullptr, nullptr, false, false, 200, "1.0.1", 1, 0, "", 1, noManualAnswer, true, "<absent>" },
        { "huge stored time",              "99999999999999999999999", nullptr, nullptr, nullptr, nullptr, false, false, 200, "1.0.1", 1, 0, "", 1, noManualAnswer, true, "<absent>" },
        { "skipped version, automatic",    nullptr, nullptr, nullptr, "1.2.0", nullptr, false, false, 200, "1.2.0", 1, 0, "", 1, noManualAnswer, true, "1.2.0" },
        { "skipped version, manual",       nullptr, nullptr, nullptr, "1.2.0", nullptr, true, true, 200, "1.2.0", 1, 1, "1.2.0", 0, noManualAnswer, false, "<absent>" },
        { "skipped version held at start", nullptr, nullptr, nullptr, "1.2.0", "1.2.0", true, false, 200, "1.2.0", 0, 0, "", 0, noManualAnswer, false, "1.2.0" },
        { "older release replaces held",   nullptr, nullptr, nullptr, nullptr, "1.2.0", false, false, 200, "1.0.0", 1, 1, "1.2.0", 1, noManualAnswer, true, "<absent>" },
        { "failed manual, held release",   nullptr, nullptr, nullptr, nullptr, "1.2.0", true, true, 404, "1.3.0", 1, 2, "1.2.0", 0, noManualAnswer, false, "<absent>" },
        { "manual, 404",                   nullptr, nullptr, nullptr, nullptr, nullptr, true, true, 404, "1.2.0", 1, 0, "", 1, 0, false, "<absent>" },
        { "manual, feed without product",  nullptr, nullptr, nullptr, nullptr, nullptr, true, true, 200, nullptr, 1, 0, "", 1, 0, false, "<absent>" },
        { "manual, running version",       nullptr, nullptr, nullptr, nullptr, nullptr, true, true, 200, "1.0.1", 1, 0, "", 1, 1, false, "<absent>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();
        // now is taken before anything is stored so relative texts are exact; the checker reads
        // its own clock later, hence the 10 s tolerance below.
        const auto now = juce::Time::currentTimeMillis();

        if (c.lastCheck != nullptr)   store (".lastCheck", timeText (c.lastCheck, now));
        if (c.lastAttempt != nullptr) store (".lastAttempt", timeText (c.lastAttempt, now));
        if (c.autoCheck != nullptr)   store (".auto", c.autoCheck);
        if (c.skipped != nullptr)     store (".skipped", c.skipped);
        // The full feed text goes under ".latest", so start can announce a held release with no
        // request, as in the environment-switch and checks-off cases.
        if (c.cachedVersion != nullptr) store (".latest", feed (c.cachedVersion));

        // A feed with only an unrelated key stands for a feed that does not list the product.
        const auto body = c.servedVersion != nullptr ? feed (c.servedVersion) : juce::String ("{ \"other\": {} }");
        LoopbackHttpServer server (answer (c.status, body));
        Recorder recorder;
        auto checker = makeChecker (server.getOrigin(), recorder);

        {
            // A unique_ptr lets the allowance be created conditionally and still end with this
            // block, right after start.
            std::unique_ptr<AutomaticChecksAllowed> allowed;

            if (! c.environmentSwitchedOff)
                allowed = std::make_unique<AutomaticChecksAllowed>();

            checker->start();
        }

        // checkNow after start stands for the user asking for a check once the editor is open.
        if (c.manual)
            checker->checkNow();

        settle (*checker);

        EXPECT_EQ (server.getRequestCount(), c.requests);
        EXPECT_EQ (recorder.announcements, c.announcements);
        EXPECT_EQ (recorder.announced, juce::String (c.announced));
        EXPECT_EQ (recorder.noUpdates, c.noUpdates);
        // Folds the recorder's manual answers into the table's codes: -1 when none came, else 1
        // for reached and 0 for not reached.
        EXPECT_EQ (recorder.manualAnswers > 0 ? (recorder.lastReached ? 1 : 0) : noManualAnswer, c.manualAnswer);
        EXPECT_LE (recorder.manualAnswers, 1);

        const auto attempt = stored (".lastAttempt");

        // A written attempt must be close to now; otherwise the stored text must be exactly what
        // the case stored, or still absent.
        if (c.attemptWritten)
            EXPECT_NEAR ((double) attempt.getLargeIntValue(), (double) now, 10000.0) << attempt;
        else
            EXPECT_EQ (attempt, c.lastAttempt != nullptr ? timeText (c.lastAttempt, now) : juce::String ("<absent>"));

        // A skipped version survives an automatic check that finds it but is removed by a manual
        // check that finds it, and stays when a start is blocked.
        EXPECT_EQ (stored (".skipped"), juce::String (c.skippedAfter));
    }
}

TEST_F (UpdateCheckerTest, UsableAnswerIsStoredWithItsTimeAndAnUnusableOneIsNot)
{
    LoopbackHttpServer server (answer (200, feed ("1.2.0")));
    Recorder recorder;
    auto checker = makeChecker (server.getOrigin(), recorder);

    checker->checkNow();
    settle (*checker);
    // A usable answer is stored as the exact feed text together with a lastCheck close to the
    // current time.
    EXPECT_EQ (stored (".latest"), feed ("1.2.0"));
    const auto firstCheck = stored (".lastCheck");
    EXPECT_NEAR ((double) firstCheck.getLargeIntValue(), (double) juce::Time::currentTimeMillis(), 10000.0);

    // An answer without a usable release leaves both as they were: the next automatic check is
    // then due after an hour, not a day.
    server.setAnswer (answer (200, feed ("2")));
    // "2" is not a usable version, so this answer must neither replace the stored feed nor the
    // release already held.
    checker->checkNow();
    settle (*checker);
    EXPECT_EQ (stored (".latest"), feed ("1.2.0"));
    EXPECT_EQ (stored (".lastCheck"), firstCheck);
    EXPECT_EQ (checker->getLatest().version, "1.2.0");
}

TEST_F (UpdateCheckerTest, UnreadableSettingsBehaveAsEmpty)
{
    // Three ways to spoil the file: bytes that are not XML, XML with another root element, and a
    // folder at the file's path.
    const struct { const char* name; std::function<void()> spoil; } cases[] = {
        { "not XML", [] { settingsFile().replaceWithText ("\x01\x02 garbage <PROPERTIES"); } },
        { "another root", [] { settingsFile().replaceWithText ("<?xml version=\"1.0\"?><OTHER><VALUE name=\"tessaline.auto\" val=\"0\"/></OTHER>"); } },
        { "a folder in its place", [] { settingsFile().createDirectory(); } },
    };

    // Each case must start from the spoiled file alone, not from values kept in memory by the
    // previous case.
    const auto forgetKeptValues = []
    {
        // An unreadable file is never replaced; its values are kept in memory until a save works.
        settingsFile().deleteRecursively();
        // A save that works is what drops the values kept from the last unreadable file; the file
        // it writes is then deleted.
        LarkUpdate::openSettings()->save();
        settingsFile().deleteFile();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        forgetKeptValues();
        c.spoil();

        LoopbackHttpServer server (answer (200, feed ("1.2.0")));
        Recorder recorder;
        auto checker = makeChecker (server.getOrigin(), recorder);
        // With the file unreadable, the schedule must act as on a first run and make one request.
        startAutomaticallyAndSettle (*checker);

        // Automatic checks on, both times 0, nothing cached or skipped.
        EXPECT_EQ (server.getRequestCount(), 1);
        EXPECT_EQ (recorder.announced, "1.2.0");
        EXPECT_TRUE (checker->isAutoCheckEnabled());

        // The attempt is remembered for this process although it could not be written: a second
        // editor starts no second check.
        Recorder secondRecorder;
        // A second checker in the same process stands for a second editor being opened.
        auto second = makeChecker (server.getOrigin(), secondRecorder);
        startAutomaticallyAndSettle (*second);
        EXPECT_EQ (server.getRequestCount(), 1);
    }

    // Forgets once more after the loop so values kept from the last case do not reach later tests.
    forgetKeptValues();
}

TEST_F (UpdateCheckerTest, StoredTimes)
{
    // A fixed now makes each expected value exact.
    constexpr juce::int64 now = 1700000000000;
    // The cases show the parsing rules: leading spaces are skipped, trailing text is ignored and
    // "+" is accepted, while unreadable, negative and overflowing texts become 0. A time 60000 ms
    // ahead is kept, but one 60001 ms ahead becomes 0.
    const struct { const char* text; juce::int64 expected; } cases[] = {
        { nullptr,                    0 },
        { "1699999999000",            1699999999000 },
        { "  1699999999000",          1699999999000 },
        { "1699999999000ms",          1699999999000 },
        { "+5",                       5 },
        { "abc",                      0 },
        { "-1",                       0 },
        { "-9223372036854775808",     0 },
        { "9223372036854775807",      0 },
        { "99999999999999999999999",  0 },
        { "1700000060000",            1700000060000 },   // a minute ahead still counts
        { "1700000060001",            0 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;

        if (c.text != nullptr)
            settings.setValue ("t", c.text);

        const auto value = LarkUpdate::Checker::readStoredTime (settings, "t", now);
        EXPECT_EQ (value, c.expected) << (c.text != nullptr ? c.text : "absent");
        // Holds for every case: a time read back is never further in the future than the allowed
        // clock skew.
        EXPECT_GE (now - value, -LarkUpdate::Checker::clockSkewAllowanceMs);
    }
}

//==============================================================================
namespace
{
// A feed padded with spaces to the given number of bytes.
juce::String paddedFeed (const juce::String& version, int totalBytes)
{
    auto text = feed (version);
    // Counts UTF-8 bytes, not characters: a feed of 40 bytes padded to 100000 gets 99960 spaces,
    // so the body has exactly totalBytes bytes.
    return text + juce::String::repeatedString (" ", totalBytes - (int) text.getNumBytesAsUTF8());
}

juce::MemoryBlock utf16WithByteOrderMark (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // The bytes FF then FE are the little-endian UTF-16 byte-order mark.
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);

    // Writes one 16-bit unit per character taken from the string.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        out.writeShort ((short) *p);   // little-endian

    return out.getMemoryBlock();
}

// An address on this machine that never completes a connection: a listening socket whose
// accept queue is full, so the kernel drops every further handshake.
class NonConnectingAddress
{
public:
    // Binds port 0 so the kernel picks a free loopback port, read back with getsockname. Listen
    // gets a backlog of 0, and three non-blocking connects fill the accept queue.
    NonConnectingAddress()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        // If bind or listen fails the constructor returns early, leaving port at 0.
        if (::bind (listener, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listener, 0) != 0)
            return;

        socklen_t length = sizeof (address);
        ::getsockname (listener, (sockaddr*) &address, &length);
        port = ntohs (address.sin_port);

        for (auto& filler : fillers)
        {
            filler = ::socket (AF_INET, SOCK_STREAM, 0);
            ::fcntl (filler, F_SETFL, O_NONBLOCK);
            ::connect (filler, (sockaddr*) &address, sizeof (address));
        }

        // The 50 ms pause gives the filler connections time to take their places in the queue
        // before the checker connects.
        juce::Thread::sleep (50);
    }

    ~NonConnectingAddress()
    {
        for (auto filler : fillers)
            ::close (filler);

        ::close (listener);
    }

    juce::String getOrigin() const { return "http://127.0.0.1:" + juce::String (port); }

private:
    int listener = -1;
    // Three connections are opened to fill the queue.
    int fillers[3] {};
    int port = 0;
};

struct RequestCase
{
    const char* name;
    LoopbackHttpServer::Answer answer;
    bool nonConnecting;
    int closeAfterMs;          // 0: let the request end on its own
    // expected, when not closed
    int manualAnswer;          // 0 unreached, 1 reached and nothing new, 2 announced
    int storedLength;          // length of the stored feed, -1 when nothing stored
};
} // namespace

TEST_F (UpdateCheckerTest, Requests)
{
    using D = LoopbackHttpServer::Delivery;
    // The answer is built with an empty body, and the raw UTF-16 bytes are then put in place of
    // it.
    auto utf16 = answer (200, {});
    utf16.body = utf16WithByteOrderMark (feed ("1.2.0"));
    auto redirectToHttp = answer (302, {});
    redirectToHttp.extraHeaders = "Location: http://127.0.0.1:9/larkhollow/updates.json\r\n";
    auto slowFeed = answer (200, feed ("1.2.0"));
    // 10 s is well past the 500 ms after which the closing cases destroy the checker, so the
    // request is still waiting then.
    slowFeed.delayMs = 10000;

    // The 100000-byte body is still usable after the cut to 65536 bytes because the padding comes
    // after the feed, and the stored text is exactly 65536 long. Error statuses are unusable even
    // when the body holds a feed.
    const RequestCase cases[] = {
        { "200 with a feed",                 answer (200, feed ("1.2.0")),               false, 0, 2, feed ("1.2.0").length() },
        { "404",                             answer (404, "not here"),                    false, 0, 0, -1 },
        { "500 with a feed",                 answer (500, feed ("1.2.0")),               false, 0, 0, -1 },
        { "body over 65,536 bytes is cut",   answer (200, paddedFeed ("1.2.0", 100000)), false, 0, 2, 65536 },
        { "UTF-16 with byte-order mark",     utf16,                                      false, 0, 2, feed ("1.2.0").length() },
        { "redirect to plain http refused",  redirectToHttp,                             false, 0, 0, -1 },
        { "stalled server times out",        answer (200, feed ("1.2.0"), D::stall),     false, 0, 0, -1 },
        { "trickling server times out",      answer (200, paddedFeed ("1.2.0", 4000), D::trickle), false, 0, 0, -1 },
        { "closed: stalled server",          answer (200, feed ("1.2.0"), D::stall),     false, 500, 0, -1 },
        { "closed: trickling server",        answer (200, paddedFeed ("1.2.0", 4000), D::trickle), false, 500, 0, -1 },
        { "closed: body never comes",        answer (200, {}, D::headersOnly),           false, 500, 0, -1 },
        { "closed: slow answer",             slowFeed,                                   false, 500, 0, -1 },
        { "closed: never connects",          {},                                         true,  500, 0, -1 },
        { "never connects times out",        {},                                         true,  0, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().deleteFile();

        LoopbackHttpServer server (c.answer);
        // Built for every case, but used only when the case asks for an address that never
        // connects.
        NonConnectingAddress nowhere;
        Recorder recorder;
        auto checker = makeChecker (c.nonConnecting ? nowhere.getOrigin() : server.getOrigin(), recorder);

        checker->checkNow();

        if (c.closeAfterMs > 0)
        {
            pumpFor (c.closeAfterMs);
            // The close is only meaningful while the request is still in flight, so the case stops
            // if the request has already ended.
            ASSERT_TRUE (checker->isThreadRunning()) << "the request ended before the close";

            const auto started = juce::Time::getMillisecondCounterHiRes();
            // Destroying the checker is the close; it must return within closeWaitMs even though
            // the request thread may still be blocked.
            checker.reset();
            const auto closeMs = juce::Time::getMillisecondCounterHiRes() - started;
            EXPECT_LT (closeMs, (double) LarkUpdate::Checker::closeWaitMs);
            std::cout << "[          ] " << c.name << ": closed in " << juce::String (closeMs, 1) << " ms\n";

            // The request finishes on its own, at the latest at the client's time-out, and posts
            // nothing.
            EXPECT_TRUE (pumpUntil ([] { return LarkUpdate::FeedRequest::getNumRunningThreads() == 0; },
                                    LarkUpdate::FeedRequest::timeOutMs + 3000));
            pumpFor (100);
            // The request threads outlive the checker, so this checks that nothing they finish
            // reaches the recorder or the settings.
            EXPECT_EQ (recorder.answers() + recorder.manualAnswers, 0) << "nothing may arrive after the close";
            EXPECT_EQ (stored (".latest"), "<absent>");
            continue;
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();
        settle (*checker);
        std::cout << "[          ] " << c.name << ": answered in "
                  << juce::String (juce::Time::getMillisecondCounterHiRes() - started, 0) << " ms\n";

        // Whatever the outcome, a case that is not closed gets exactly one answer.
        EXPECT_EQ (recorder.answers(), 1);

        // A found release arrives as an announcement instead of a manual answer.
        if (c.manualAnswer == 2)
        {
            EXPECT_EQ (recorder.announced, "1.2.0");
            EXPECT_EQ (recorder.manualAnswers, 0);
        }
        else
        {
            EXPECT_EQ (recorder.manualAnswers, 1);
            EXPECT_EQ (recorder.lastReached, c.manualAnswer == 1);
        }

        const auto latest = stored (".latest");
        // Maps a missing ".latest" to -1 so the table can express both a missing entry and a
        // stored length.
        EXPECT_EQ (latest == "<absent>" ? -1 : latest.length(), c.storedLength);
    }
}

TEST_F (UpdateCheckerTest, RedirectsOnTheSameOriginAreFollowedUpToALimit)
{
    auto redirect = answer (301, {});
    redirect.extraHeaders = "Location: /larkhollow/moved.json\r\n";
    LoopbackHttpServer server (redirect);
    server.setAnswerFor ("/larkhollow/moved.json", answer (200, feed ("1.2.0")));
    Recorder recorder;
    auto checker = makeChecker (server.getOrigin(), recorder);

    checker->checkNow();
    settle (*checker);
    // The redirect and the request for its target are both counted, which makes two.
    ASSERT_EQ (server.getRequestCount(), 2);
    EXPECT_TRUE (server.getRequests()[1].startsWith ("GET /larkhollow/moved.json "));
    EXPECT_EQ (recorder.announced, "1.2.0");

    // A redirect that leads back to itself ends after a few hops, unanswered.
    auto loop = answer (302, {});
    loop.extraHeaders = "Location: /larkhollow/updates.json\r\n";
    server.setAnswer (loop);
    checker->checkNow();
    settle (*checker);
    // The looping check adds its first request plus one per followed redirect, up to maxRedirects,
    // and then stops unanswered.
    EXPECT_EQ (server.getRequestCount(), 2 + 1 + LarkUpdate::FeedRequest::maxRedirects);
    EXPECT_EQ (recorder.manualAnswers, 0) << "the release held from the first check is announced";
    // The release stored by the first check is announced again, making two announcements.
    EXPECT_EQ (recorder.announcements, 2);
}

// A server that keeps sending, just fast enough for the HTTP client never to drop it, or that
// leads from one slow redirect to the next, holds the check only until its deadline: the user's
// check (and a second click that joins it) is then answered as not reached.
TEST_F (UpdateCheckerTest, AWholeCheckEndsAtItsDeadline)
{
    // The deadline is shortened to 2000 ms so the test runs quickly; up to 2500 ms more is allowed
    // for the answer to be posted.
    constexpr int deadlineMs = 2000;
    constexpr int slackMs = 2500;

    // 150 bytes a second: above the client's low-speed limit, so 4,000 bytes take 27 s.
    auto trickle = answer (200, paddedFeed ("1.2.0", 4000), LoopbackHttpServer::Delivery::trickle);
    trickle.trickleBytes = 15;

    // Six hops of a second each, every one of them answered in time.
    auto slowRedirect = answer (302, {});
    slowRedirect.extraHeaders = "Location: /larkhollow/updates.json\r\n";
    // Each hop answers within its second, so no single request times out; only the whole-check
    // deadline stops the chain.
    slowRedirect.delayMs = 1000;

    const struct
    {
        const char* name;
        LoopbackHttpServer::Answer served;
    } cases[] = {
        { "trickling feed", trickle },
        { "slow redirects", slowRedirect },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server (c.served);
        Recorder recorder;
        auto checker = makeChecker (server.getOrigin(), recorder);
        // Must be set before checkNow for the shortened deadline to govern this check.
        checker->setCheckDeadlineForTesting (deadlineMs);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        checker->checkNow();
        pumpFor (deadlineMs / 2);
        // A second click halfway through joins the pending check: exactly one manual answer is
        // still expected below.
        checker->checkNow();
        EXPECT_TRUE (pumpUntil ([&] { return ! checker->isCheckPending(); }, deadlineMs + slackMs));
        const auto answeredMs = juce::Time::getMillisecondCounterHiRes() - started;
        std::cout << "[          ] " << c.name << ": answered in " << juce::String (answeredMs, 0) << " ms\n";

        // Allows 100 ms of timer jitter, but an answer much earlier than the deadline would mean
        // the request stopped for another reason.
        EXPECT_GE (answeredMs, deadlineMs - 100.0);
        EXPECT_EQ (recorder.manualAnswers, 1);
        EXPECT_FALSE (recorder.lastReached);
        // A check cut short by its deadline stores nothing, even though part of a usable feed has
        // arrived.
        EXPECT_EQ (stored (".latest"), "<absent>");
    }

    // The cancelled requests end soon after their deadline.
    EXPECT_TRUE (pumpUntil ([] { return LarkUpdate::FeedRequest::getNumRunningThreads() == 0; }, 5000));
}

// The shipped deadline, with the trickling feed of the test above.
TEST_F (UpdateCheckerTest, ShippedDeadlineAnswersAManualCheckWithinFifteenSeconds)
{
    // Checked at compile time, so a longer shipped deadline stops the build instead of only
    // failing this test.
    static_assert (LarkUpdate::Checker::checkDeadlineMs <= 15000);

    auto trickle = answer (200, paddedFeed ("1.2.0", 4000), LoopbackHttpServer::Delivery::trickle);
    trickle.trickleBytes = 15;
    LoopbackHttpServer server (trickle);
    Recorder recorder;
    auto checker = makeChecker (server.getOrigin(), recorder);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    checker->checkNow();
    // Allows 3 s beyond the shipped deadline for the cancellation and the posted answer.
    EXPECT_TRUE (pumpUntil ([&] { return ! checker->isCheckPending(); }, LarkUpdate::Checker::checkDeadlineMs + 3000));
    const auto answeredMs = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "[          ] answered in " << juce::String (answeredMs, 0) << " ms\n";

    EXPECT_GE (answeredMs, LarkUpdate::Checker::checkDeadlineMs - 100.0);
    EXPECT_EQ (recorder.manualAnswers, 1);
    // As with the shortened deadline, the user is told the feed was not reached.
    EXPECT_FALSE (recorder.lastReached);
}
