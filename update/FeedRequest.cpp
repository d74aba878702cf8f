#include "update/FeedRequest.h"

#include "update/ModuleThread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace LarkUpdate
{

namespace
{
    constexpr int initialBodyReserve = 256;

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // The origin ("scheme://host[:port]") of an absolute address.
    juce::String originOf (const juce::String& address)
    {
        const auto afterScheme = address.indexOf ("://");

        if (afterScheme < 0)
            return {};

        const auto pathStart = address.indexOfChar (afterScheme + 3, '/');
        return pathStart < 0 ? address : address.substring (0, pathStart);
    }

    // Where a redirect may lead: an absolute https address, or a path on the same origin as the
    // address that answered. Anything else (plain http above all) ends the request unanswered,
    // so the feed is only ever read over https.
    juce::String redirectTarget (const juce::String& from, const juce::String& location)
    {
        const auto target = location.trim();

        if (target.startsWith ("https://"))
            return target;

        if (target.startsWithChar ('/') && ! target.startsWith ("//"))
            return originOf (from) + target;

        return {};
    }

    // Counts the detached threads that run this module's code. The count lives on the heap and
    // every thread holds it, so a thread still running while the module's statics are destroyed
    // (at process exit) touches nothing destroyed.
    struct ThreadCount
    {
        std::mutex mutex;
        std::condition_variable allEnded;
        int running = 0;

        void ended()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            --running;
            allEnded.notify_all();
        }
    };

    class DetachedThreads
    {
    public:
        // Runs when the module's statics are destroyed. On Linux that is at process exit only (a
        // module built by JUCE is never unmapped): a request that ends within a moment is let
        // finish, one stuck in the HTTP client (a stalled name lookup can hold it for as long as
        // the lookup lasts) is left to the end of the process, so a host never waits long to
        // quit. On Windows nothing waits: a running thread holds a reference to the module, so
        // the module is only unloaded once every thread has left its code, and at process exit
        // the threads have already been ended; waiting would also hold the loader lock.
        ~DetachedThreads()
        {
           #if ! JUCE_WINDOWS
            std::unique_lock<std::mutex> lock (count->mutex);
            count->allEnded.wait_for (lock, std::chrono::milliseconds (exitWaitMs), [this] { return count->running == 0; });
           #endif
        }

        bool launch (std::function<void()> work)
        {
            {
                const std::lock_guard<std::mutex> lock (count->mutex);
                ++count->running;
            }

            auto launched = ModuleThread::launch ([c = count, w = std::move (work)]() mutable
            {
                w();
                w = nullptr;   // releases what the work held before the count drops
                c->ended();
            });

            if (! launched)
                count->ended();

            return launched;
        }

        int running()
        {
            const std::lock_guard<std::mutex> lock (count->mutex);
            return count->running;
        }

    private:
        // The longest a quitting host waits for the requests still running.
        static constexpr int exitWaitMs = 500;

        const std::shared_ptr<ThreadCount> count = std::make_shared<ThreadCount>();
    };

    DetachedThreads& detachedThreads()
    {
        static DetachedThreads threads;
        return threads;
    }
} // namespace

FeedRequest::FeedRequest (juce::String address, juce::String headers)
    : firstAddress (std::move (address)), extraHeaders (std::move (headers))
{
}

FeedRequest::~FeedRequest() = default;

int FeedRequest::getNumRunningThreads()
{
    return detachedThreads().running();
}

bool FeedRequest::start()
{
    auto self = shared_from_this();

    if (detachedThreads().launch ([self] { self->perform(); }))
        return true;

    done.store (true, std::memory_order_release);
    return false;
}

void FeedRequest::cancel()
{
    cancelled = true;
    auto self = shared_from_this();

    // The HTTP client's cancel can wait for its name resolver; never on the caller's thread.
    if (! detachedThreads().launch ([self] { self->cancelNow(); }))
        cancelNow();
}

void FeedRequest::cancelNow()
{
    const juce::ScopedLock lock (streamLock);

    if (stream != nullptr)
        stream->cancel();
}

void FeedRequest::perform()
{
    auto address = firstAddress;

    for (int hop = 0; hop <= maxRedirects && ! cancelled; ++hop)
    {
        // Redirects are followed here, not by the HTTP client, so that each target is vetted.
        juce::WebInputStream webStream (juce::URL (address), false);
        webStream.withExtraHeaders (extraHeaders)
                 .withConnectionTimeout (timeOutMs)
                 .withNumRedirectsToFollow (0);

        {
            const juce::ScopedLock lock (streamLock);
            stream = &webStream;
        }

        juce::String next;

        // A cancel that came before the stream was published is seen here; a later one reaches
        // the stream itself.
        if (! cancelled && webStream.connect (nullptr))
        {
            const auto status = webStream.getStatusCode();

            if (status == 200)
            {
                juce::MemoryOutputStream bytes (initialBodyReserve);
                bytes.writeFromInputStream (webStream, maxBodyBytes);

                if (! cancelled)
                {
                    body = juce::String::createStringFromData (bytes.getData(), (int) bytes.getDataSize());
                    requestOk = true;
                }
            }
            else if (isRedirect (status))
            {
                next = redirectTarget (address, webStream.getResponseHeaders().getValue ("Location", {}));
            }
        }

        {
            const juce::ScopedLock lock (streamLock);
            stream = nullptr;
        }

        if (next.isEmpty())
            break;

        address = next;
    }

    done.store (true, std::memory_order_release);
}

} // namespace LarkUpdate
