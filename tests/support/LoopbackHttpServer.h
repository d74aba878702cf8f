#pragma once

// A small HTTP/1.0 server on 127.0.0.1 for the update checker's tests: it answers every request
// the same way (a status, a body, and how the answer is delivered) and records what it was sent.
// It serves one connection at a time on a thread of its own; destroying it ends that thread
// within a few tens of milliseconds, whatever the answer is doing.

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

#if ! JUCE_WINDOWS
#include <sys/socket.h>
#endif

class LoopbackHttpServer final : private juce::Thread
{
public:
    enum class Delivery
    {
        whole,        // headers and body at once, then close
        stall,        // read the request, then say nothing until the client goes
        trickle,      // headers, then the body trickleBytes at a time every trickleIntervalMs
        headersOnly   // headers announcing a body that never comes
    };

    struct Answer
    {
        int status = 200;
        juce::MemoryBlock body;
        Delivery delivery = Delivery::whole;
        juce::String extraHeaders;   // "Name: value\r\n" lines
        int delayMs = 0;             // wait this long before answering
        int trickleBytes = 1;        // bytes sent at a time by Delivery::trickle
    };

    static constexpr int trickleIntervalMs = 100;

    explicit LoopbackHttpServer (Answer answerToGive)
        : juce::Thread ("loopback http server"), answer (std::move (answerToGive))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    int getPort() const { return listener.getBoundPort(); }

    /** "http://127.0.0.1:<port>": the origin to give the checker. */
    juce::String getOrigin() const { return "http://127.0.0.1:" + juce::String (getPort()); }

    int getRequestCount() const { return requests.load(); }

    /** The text of every request received so far (request line and headers). */
    juce::StringArray getRequests() const
    {
        const juce::ScopedLock lock (textLock);
        return requestTexts;
    }

    /** Answers requests for this path (as in the request line) differently. */
    void setAnswerFor (const juce::String& path, Answer pathAnswer)
    {
        const juce::ScopedLock lock (textLock);
        answersByPath[path] = std::move (pathAnswer);
    }

    /** Changes the answer to every later request. */
    void setAnswer (Answer newAnswer)
    {
        const juce::ScopedLock lock (textLock);
        std::swap (answer, newAnswer);
    }

    static juce::MemoryBlock text (const juce::String& s)
    {
        return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                return;

            serve (*client);
        }
    }

    bool waitFor (int ms)
    {
        for (int waited = 0; waited < ms; waited += 10)
        {
            if (threadShouldExit())
                return false;

            sleep (10);
        }

        return ! threadShouldExit();
    }

    // A client that hangs up mid-answer makes a send fail; it must not end the test program.
    static bool send (juce::StreamingSocket& client, const void* data, int size)
    {
       #if JUCE_WINDOWS
        // Windows sockets raise no signal.
        return client.write (data, size) == size;
       #else
        // JUCE's write would raise SIGPIPE here; MSG_NOSIGNAL makes it an error instead.
        return ::send (client.getRawSocketHandle(), data, (size_t) size, MSG_NOSIGNAL) == (ssize_t) size;
       #endif
    }

    // Holds the connection open, answering nothing more, until the client closes it.
    void holdOpenUntilClosed (juce::StreamingSocket& client)
    {
        char c = 0;

        while (! threadShouldExit())
            if (client.waitUntilReady (true, 50) > 0 && client.read (&c, 1, false) <= 0)
                return;
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::MemoryOutputStream request;
        char c = 0;

        while (! request.toString().contains ("\r\n\r\n"))
        {
            if (threadShouldExit())
                return;

            if (client.waitUntilReady (true, 50) <= 0)
                continue;

            if (client.read (&c, 1, false) != 1)
                return;

            request.writeByte (c);
        }

        // Copied, not assigned: JUCE's MemoryBlock assignment hands memcpy a null pointer when empty.
        const auto a = [&]
        {
            const juce::ScopedLock lock (textLock);
            const auto text = request.toString();
            requestTexts.add (text);
            const auto path = text.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto found = answersByPath.find (path);
            return found != answersByPath.end() ? found->second : answer;
        }();
        ++requests;

        if (! waitFor (a.delayMs))
            return;

        if (a.delivery == Delivery::stall)
        {
            holdOpenUntilClosed (client);
            return;
        }

        const auto length = a.delivery == Delivery::headersOnly ? 1000 : (int) a.body.getSize();
        const auto headers = "HTTP/1.0 " + juce::String (a.status) + " Answer\r\n"
                             "Content-Type: application/json\r\n"
                             "Content-Length: " + juce::String (length) + "\r\n"
                             + a.extraHeaders + "\r\n";

        if (! send (client, headers.toRawUTF8(), (int) headers.getNumBytesAsUTF8()))
            return;

        if (a.delivery == Delivery::headersOnly)
        {
            holdOpenUntilClosed (client);
            return;
        }

        if (a.delivery == Delivery::trickle)
        {
            const auto step = (size_t) juce::jmax (1, a.trickleBytes);

            for (size_t i = 0; i < a.body.getSize(); i += step)
                if (! send (client, static_cast<const char*> (a.body.getData()) + i, (int) juce::jmin (step, a.body.getSize() - i))
                    || ! waitFor (trickleIntervalMs))
                    return;

            return;
        }

        send (client, a.body.getData(), (int) a.body.getSize());
    }

    juce::StreamingSocket listener;
    juce::CriticalSection textLock;
    Answer answer;
    std::map<juce::String, Answer> answersByPath;
    juce::StringArray requestTexts;
    std::atomic<int> requests { 0 };
};
