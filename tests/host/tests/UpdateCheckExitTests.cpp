// A host that closes the plug-in's editor while its update check waits on a server that accepts
// and never answers, unloads the module and quits: no crash, no freeze, and the quitting takes a
// moment, not the request's time-out. On Windows (under Wine) this is a FreeLibrary while the
// request's threads may still run, and an exit during a request.
//
// The host is this test program run again as a child (runUpdateCheckExitChild), so that its whole
// exit, the module's static destructors included, is measured.

#include "HostTestSupport.h"
#include "host/common/HostWindow.h"
#include "support/ChildRole.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
constexpr int requestWaitMs = 30000;
constexpr juce::int64 quitBoundMs = 3000;   // a few times what is allowed: about a second

constexpr const char* updateCheckExitRole = "update-check-exit";

// The child's part: opens the editor (whose automatic check starts), waits until the test has
// seen the request arrive (goFile), closes the editor, releases the plug-in, and prints the time;
// returning then shuts JUCE down, which unloads the module, and ends the process.
int runUpdateCheckExitChild (const juce::StringArray& arguments)
{
    const juce::File goFile (arguments[0]);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto plugin = HostedPlugin::load (getBundle(), error, testSampleRate, testBlockSize);

    if (plugin == nullptr)
    {
        std::cout << "cannot load the bundle: " << error << std::endl;
        return 1;
    }

    {
        HostWindow window (plugin->getInstance());

        if (window.getEditor() == nullptr)
        {
            std::cout << "no editor" << std::endl;
            return 1;
        }

        if (! pumpUntil ([&] { return goFile.exists(); }, requestWaitMs))
        {
            std::cout << "the check was not seen" << std::endl;
            return 1;
        }
    }

    plugin.reset();
    std::cout << "closed at " << juce::Time::currentTimeMillis() << std::endl;
    return 0;
}

const ChildRole updateCheckExitChild (updateCheckExitRole, runUpdateCheckExitChild);
} // namespace

TEST (UpdateCheckExit, HostQuitsPromptlyAfterClosingTheEditorDuringAnUnansweredCheck)
{
    LoopbackHttpServer::Answer never;
    never.delivery = LoopbackHttpServer::Delivery::stall;
    LoopbackHttpServer server (never);
    ASSERT_GT (server.getPort(), 0);

    ScratchFolder scratch;
    const auto goFile = scratch.folder.getChildFile ("go");
    makerSettingsFile ("Updates.settings").deleteFile();

    // The automatic check, pointed at the server, for the child alone.
    juce::ChildProcess child;
    setTestEnvironmentVariable ("LARKHOLLOW_TEST_FEED_ORIGIN", server.getOrigin());
    unsetTestEnvironmentVariable ("LARKHOLLOW_NO_UPDATE_CHECK");
    const auto started = child.start (childRoleCommand (updateCheckExitRole, { goFile.getFullPathName() }),
                                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    setTestEnvironmentVariable ("LARKHOLLOW_NO_UPDATE_CHECK", "1");
    unsetTestEnvironmentVariable ("LARKHOLLOW_TEST_FEED_ORIGIN");
    ASSERT_TRUE (started);

    const auto asked = [&]
    {
        for (int waited = 0; waited < requestWaitMs && child.isRunning(); waited += 10)
        {
            if (server.getRequestCount() > 0)
                return true;

            juce::Thread::sleep (10);
        }

        return server.getRequestCount() > 0;
    }();

    goFile.create();
    const auto output = child.readAllProcessOutput();
    const auto ended = juce::Time::currentTimeMillis();
    ASSERT_TRUE (child.waitForProcessToFinish (10000)) << output;
    makerSettingsFile ("Updates.settings").deleteFile();

    EXPECT_TRUE (asked) << "the editor's check never reached the server\n" << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;

    const auto closed = output.fromFirstOccurrenceOf ("closed at ", false, false).getLargeIntValue();
    ASSERT_GT (closed, 0) << output;
    std::cout << "[          ] quit in " << (ended - closed) << " ms after the editor closed\n";
    EXPECT_LT (ended - closed, quitBoundMs) << output;
}
