// Proves, under clang's RealtimeSanitizer, that the audio path never locks, allocates or makes a
// system call. The block functions and the engine's process() are marked TESSALINE_NONBLOCKING;
// the sanitizer stops the program, with its report and the stack, at any such call made while one
// of them runs, whatever it calls. Built only with TESSALINE_SANITIZE=realtime.

#include "support/ProcessingDrive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>

#if ! defined (__has_feature)
 #error "This program needs clang with -fsanitize=realtime"
#elif ! __has_feature (realtime_sanitizer)
 #error "This program needs clang with -fsanitize=realtime"
#endif

// The marking is part of a function's type under clang. Dropping it from one of these would leave
// that function unchecked and the drive below passing for nothing.
using MarkedBlock = void (TessalineProcessor::*) (juce::AudioBuffer<float>&, juce::MidiBuffer&) TESSALINE_NONBLOCKING;
using MarkedProcess = void (DspEngine::*) (float*, float*, int) TESSALINE_NONBLOCKING;
static_assert (std::is_same_v<decltype (&TessalineProcessor::processBlock), MarkedBlock>,
               "TessalineProcessor::processBlock must be TESSALINE_NONBLOCKING");
static_assert (std::is_same_v<decltype (&TessalineProcessor::processBlockBypassed), MarkedBlock>,
               "TessalineProcessor::processBlockBypassed must be TESSALINE_NONBLOCKING");
static_assert (std::is_same_v<decltype (&DspEngine::process), MarkedProcess>,
               "DspEngine::process must be TESSALINE_NONBLOCKING");

namespace
{
// What the blocking cases work on, made before the non-blocking function runs.
struct Scratch
{
    std::mutex mutex;
    juce::CriticalSection section;
    juce::AudioBuffer<float> buffer { 2, 16 };
    juce::WaitableEvent event;
};

void* volatile sink = nullptr; // keeps the compiler from eliding the allocations
} // namespace

// The stage proves nothing unless the sanitizer is live in a function marked as the audio path
// is: every form of blocking, those the allocation counter cannot see included, must stop the
// program.
TEST (Nonblocking, TheSanitizerStopsEveryFormOfBlocking)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case
    {
        const char* form;
        void (*block) (Scratch&);
    };

    const Case cases[] = {
        { "malloc", [] (Scratch&) TESSALINE_NONBLOCKING { void* p = std::malloc (64); sink = p; std::free (p); } },
        { "new", [] (Scratch&) TESSALINE_NONBLOCKING { auto* p = new int (1); sink = p; delete p; } },
        { "juce::HeapBlock", [] (Scratch&) TESSALINE_NONBLOCKING { juce::HeapBlock<float> block (64); sink = block.get(); } },
        { "juce::String", [] (Scratch&) TESSALINE_NONBLOCKING { juce::String text ("a text longer than any small-string buffer would hold"); sink = &text; } },
        { "AudioBuffer resize", [] (Scratch& s) TESSALINE_NONBLOCKING { s.buffer.setSize (2, 4096); } },
        { "std::mutex", [] (Scratch& s) TESSALINE_NONBLOCKING { const std::lock_guard<std::mutex> lock (s.mutex); } },
        { "juce::CriticalSection", [] (Scratch& s) TESSALINE_NONBLOCKING { const juce::ScopedLock lock (s.section); } },
        { "sleep", [] (Scratch&) TESSALINE_NONBLOCKING { juce::Thread::sleep (1); } },
        { "waking a thread", [] (Scratch& s) TESSALINE_NONBLOCKING { s.event.signal(); } },
        { "console output", [] (Scratch&) TESSALINE_NONBLOCKING { std::fputs ("", stderr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form);
        Scratch scratch;
        EXPECT_DEATH (c.block (scratch), "RealtimeSanitizer");
    }
}

// The blocks run on this thread; any lock, allocation or system call inside the marked functions
// ends the program here with the sanitizer's report.
TEST (Nonblocking, ProcessingNeverBlocks)
{
    forEachProcessingDrive ([] (ProcessingDrive& drive) { drive.run(); });
}
