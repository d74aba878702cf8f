// "Check for updates now" at every moment of a running check: before the request is made, while
// the server holds its answer, after the answer was posted to the message thread but before it
// was handled, and just after it was handled while the check thread is still returning. Every
// manual request gets exactly one answer. Built with ThreadSanitizer as well.

#include "support/ChildRole.h"
#include "support/UpdateTestSupport.h"
#include "update/FeedRequest.h"

#include <gtest/gtest.h>

using namespace updatetest;

namespace
{
enum class Moment { beforeRequest, duringRequest, afterPosting, afterAnswer };

const char* nameOf (Moment m)
{
    switch (m)
    {
        case Moment::beforeRequest: return "before the request";
        case Moment::duringRequest: return "during the request";
        case Moment::afterPosting:  return "after posting";
        case Moment::afterAnswer:   return "after the answer";
    }

    return "";
}
} // namespace

TEST (UpdateCheckNow, EveryMomentOfARunningCheckGetsExactlyOneAnswer)
{
    for (const auto moment : { Moment::beforeRequest, Moment::duringRequest, Moment::afterPosting, Moment::afterAnswer })
    {
        for (int round = 0; round < 5; ++round)
        {
            SCOPED_TRACE (juce::String (nameOf (moment)) + ", round " + juce::String (round));
            settingsFile().deleteFile();

            auto served = answer (200, feed ("1.0.1"));
            served.delayMs = moment == Moment::duringRequest ? 200 : 0;
            LoopbackHttpServer server (served);
            Recorder recorder;
            auto checker = makeChecker (server.getOrigin(), recorder);

            // An automatic check is running.
            {
                AutomaticChecksAllowed allowed;
                checker->start();
            }
            ASSERT_TRUE (checker->isCheckPending());

            switch (moment)
            {
                case Moment::beforeRequest:
                    break;
                case Moment::duringRequest:
                    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount() == 1; }, 5000));
                    break;
                case Moment::afterPosting:
                    // The check thread posts its answer as the last thing it does: once it has
                    // ended, the answer waits in the queue, which is not run meanwhile.
                    ASSERT_TRUE (checker->waitForThreadToExit (8000));
                    ASSERT_TRUE (checker->isCheckPending());
                    break;
                case Moment::afterAnswer:
                    ASSERT_TRUE (pumpUntil ([&] { return ! checker->isCheckPending(); }, 8000));
                    EXPECT_EQ (recorder.manualAnswers, 0) << "the automatic check alone asks for no alert";
                    break;
            }

            checker->checkNow();
            checker->checkNow();   // a second click while waiting is the same request
            ASSERT_TRUE (pumpUntil ([&] { return ! checker->isCheckPending(); }, 8000));
            pumpFor (50);

            EXPECT_EQ (recorder.manualAnswers, 1);
            EXPECT_TRUE (recorder.lastReached);
            EXPECT_EQ (server.getRequestCount(), moment == Moment::afterAnswer ? 2 : 1);

            // No manual flag is left behind to turn the next automatic check into a manual one.
            checker->handleResult (feed ("1.0.1"), true, false);
            EXPECT_EQ (recorder.manualAnswers, 1);
        }
    }

    EXPECT_TRUE (pumpUntil ([] { return LarkUpdate::FeedRequest::getNumRunningThreads() == 0; }, 5000));
}

TEST (UpdateCheckNow, ClosingAtAnyMomentPostsNothing)
{
    for (const auto closeAfterMs : { 0, 1, 5, 20, 60, 150 })
    {
        SCOPED_TRACE (closeAfterMs);
        auto served = answer (200, feed ("1.2.0"));
        served.delayMs = 50;
        LoopbackHttpServer server (served);
        Recorder recorder;
        auto checker = makeChecker (server.getOrigin(), recorder);
        checker->checkNow();
        juce::Thread::sleep (closeAfterMs);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        checker.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, (double) LarkUpdate::Checker::closeWaitMs);

        pumpFor (200);
        EXPECT_EQ (recorder.answers() + recorder.manualAnswers, 0);
    }

    EXPECT_TRUE (pumpUntil ([] { return LarkUpdate::FeedRequest::getNumRunningThreads() == 0; }, 8000));
}

namespace
{
constexpr const char* stuckRequestRole = "stuck-request";

constexpr int requestSeenWaitMs = 10000;

// The child of the test below: starts a request to the address it is given (argument 0), waits
// until the parent has created the file named by argument 1 (its server has read the whole
// request), and returns from main with the request still waiting.
int startARequestAndQuit (const juce::StringArray& arguments)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto request = std::make_shared<LarkUpdate::FeedRequest> (arguments[0], juce::String());
    const juce::File requestSeen (arguments[1]);

    if (! request->start())
        return 1;

    if (! pumpUntil ([&] { return requestSeen.exists(); }, requestSeenWaitMs))
        return 3;

    if (request->isFinished())
        return 2;

    std::cout << "quitting at " << juce::Time::currentTimeMillis() << std::endl;
    return 0;
}

const ChildRole stuckRequestChild (stuckRequestRole, startARequestAndQuit);
} // namespace

// A request the HTTP client keeps (as a stalled name lookup does, whatever its cancel) must not
// hold up a program that quits: the program runs as a child of this test program, starts a
// request to a server here that accepts and never answers, and returns from its main.
TEST (UpdateQuit, AProgramQuitsPromptlyWhileARequestIsStuck)
{
    constexpr juce::int64 quitBoundMs = 3000;   // the wait is bounded by half a second

    LoopbackHttpServer server (answer (200, {}, LoopbackHttpServer::Delivery::stall));
    // In the test program's private home, which the child shares and which goes with the program.
    const auto requestSeen = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("request-seen", {});
    juce::ChildProcess child;
    const auto started = child.start (childRoleCommand (stuckRequestRole, { server.getOrigin() + "/larkhollow/updates.json",
                                                                            requestSeen.getFullPathName() }),
                                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    ASSERT_TRUE (started);

    const auto seen = pumpUntil ([&] { return server.getRequestCount() > 0; }, requestSeenWaitMs);
    requestSeen.create();   // also when the request never came: the child then ends at once

    const auto output = child.readAllProcessOutput();
    const auto ended = juce::Time::currentTimeMillis();
    requestSeen.deleteFile();
    EXPECT_TRUE (seen) << output;
    ASSERT_TRUE (child.waitForProcessToFinish (5000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_EQ (server.getRequestCount(), 1) << output;

    const auto quitting = output.fromFirstOccurrenceOf ("quitting at ", false, false).getLargeIntValue();
    ASSERT_GT (quitting, 0) << output;
    std::cout << "[          ] quit in " << (ended - quitting) << " ms\n";
    EXPECT_LT (ended - quitting, quitBoundMs);
}

