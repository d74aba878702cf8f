#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace LarkUpdate
{

/*  One fetch of the update feed, done on a detached thread of its own so that it can finish on
    its own after its owner has gone: the HTTP client on Linux waits in select() for up to the
    whole connection time-out after a cancel, and its cancel waits for a name lookup in progress;
    a thread is never ended by force.

    The owner starts it, waits until isFinished() (or stops waiting), and may cancel it from any
    thread. Once cancelled or abandoned it reports nothing anywhere; its thread ends when the
    client returns. Neither a host that quits nor one that unloads the module waits for such a
    thread beyond a moment (see ModuleThread for how it outlives an unload on Windows).
*/
class FeedRequest : public std::enable_shared_from_this<FeedRequest>
{
public:
    static constexpr int timeOutMs = 6000;
    static constexpr int maxBodyBytes = 65536;
    static constexpr int maxRedirects = 5;

    /** address: the feed's address; headers: extra request headers, each ending in "\r\n". */
    FeedRequest (juce::String address, juce::String headers);
    ~FeedRequest();

    /** Starts the fetch on a detached thread. Returns false when no thread could be started (the
        request is then finished, unanswered). Call once. Any thread. */
    bool start();

    /** Makes a blocked connect or read return as soon as the HTTP client allows. The cancel runs
        on a detached thread of its own, so the caller never waits for the client. Any thread. */
    void cancel();

    /** Signalled when the fetch has ended; body and requestOk are then final. */

    bool isFinished() const noexcept { return done.load (std::memory_order_acquire); }

    /** Valid once isFinished(): the answer's text (status 200 only) and whether there was one. */
    juce::String body;
    bool requestOk = false;

    /** Detached threads of this module still running. Any thread. */
    static int getNumRunningThreads();

private:
    void perform();
    void cancelNow();

    const juce::String firstAddress;
    const juce::String extraHeaders;

    std::atomic<bool> cancelled { false };
    std::atomic<bool> done { false };

    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;   // guarded by streamLock; the fetch's current stream

    // No leak detector: a request stuck in the HTTP client is still alive when a quitting host
    // destroys the module's statics, by design.
    JUCE_DECLARE_NON_COPYABLE (FeedRequest)
};

} // namespace LarkUpdate
