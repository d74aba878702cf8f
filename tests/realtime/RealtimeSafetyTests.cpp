// Proves that the audio path and the editor's refresh neither allocate nor free memory: every
// form of the global operator new and delete is replaced by a counting version, and only the
// thread under test counts. It runs in every build; the RealtimeSanitizer program (tests/rtsan)
// drives the same blocks and also sees malloc, locks and system calls, but needs clang.

#include "editor/EditorContent.h"
#include "processor/TessalineProcessor.h"

#include "support/ProcessingDrive.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
// Thread-local, so only the thread under test counts; allocations made at the same time by other
// threads (the test framework, JUCE's own threads) leave the counters alone.
thread_local bool countingThisThread = false;
// Relaxed ordering is enough: the totals are read either after join(), which orders the counting
// thread's writes before the read, or on the very thread that counted.
std::atomic<int> allocations { 0 };
std::atomic<int> deallocations { 0 };

// Counts before anything can fail, so a failed or zero-size request still shows up. Size 0 becomes
// 1 so that each new returns a distinct non-null pointer. Alignment 0 (the plain forms) or
// anything up to alignof (std::max_align_t) goes to malloc, and larger alignments go to
// posix_memalign, which yields null on failure.
void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    if (countingThisThread)
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (size == 0)
        size = 1;

    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);

    void* memory = nullptr;
    return ::posix_memalign (&memory, alignment, size) == 0 ? memory : nullptr;
}

// Deleting null is a no-op and is not counted. Memory from malloc and from posix_memalign alike is
// given back with free.
void release (void* memory) noexcept
{
    if (memory == nullptr)
        return;

    if (countingThisThread)
        deallocations.fetch_add (1, std::memory_order_relaxed);

    std::free (memory);
}

// The throwing forms of new turn the null from allocate into std::bad_alloc. The nothrow forms
// call allocate directly and hand the null back.
void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* memory = allocate (size, alignment))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// Every global form is replaced, because a form left out would fall back to the library's
// allocator and allocations through it would go uncounted.
void* operator new (std::size_t size)                                                  { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                                { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                  { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                              { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a)                            { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (a)); }

// The sized and aligned deletes drop the size and alignment, since free needs neither.
void operator delete (void* p) noexcept                                                { release (p); }
void operator delete[] (void* p) noexcept                                              { release (p); }
void operator delete (void* p, std::size_t) noexcept                                   { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                                 { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                         { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                       { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                              { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                            { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept                 { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept               { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept       { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept     { release (p); }

namespace
{
struct Counts
{
    int allocations;
    int deallocations;
};

// Runs the work on a thread of its own that counts, as the host's audio thread would.
template <typename Work>
Counts countOnAudioThread (Work&& work)
{
    // Both counters are reset before the thread starts, so each call reports only its own work.
    // join() has to come before the loads, or the counts could be read while the work is still
    // running.
    allocations = 0;
    deallocations = 0;

    std::thread audioThread ([&work] {
        countingThisThread = true;
        work();
        countingThisThread = false;
    });
    audioThread.join();

    return { allocations.load(), deallocations.load() };
}

// Runs the work on the calling thread, counting; for work that belongs to the message thread.
template <typename Work>
Counts countOnThisThread (Work&& work)
{
    // The same as countOnAudioThread, but the calling thread's flag is raised only for the length
    // of the work. Anything allocated outside work() on this thread is not counted.
    allocations = 0;
    deallocations = 0;
    countingThisThread = true;
    work();
    countingThisThread = false;
    return { allocations.load(), deallocations.load() };
}

// Storing into a volatile pointer counts as an observable side effect, so each new/delete pair in
// the sanity cases must really happen.
void* volatile sink = nullptr; // keeps the compiler from eliding the sanity allocations

// Its 64-byte alignment goes beyond the default new alignment, so new for it takes the
// std::align_val_t forms and allocate's posix_memalign branch.
struct alignas (64) OverAligned
{
    float values[16];
};
} // namespace

TEST (RealtimeSafety, TheCounterSeesEveryFormOfAllocation)
{
    struct Case
    {
        const char* form;
        void (*allocateAndFree)();
    };

    // The juce::String case shows that allocations made inside a library are counted as well, not
    // only direct new expressions.
    const Case cases[] = {
        { "new", [] { auto* p = new int (1); sink = p; delete p; } },
        { "new[]", [] { auto* p = new float[64]; sink = p; delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) double (2.0); sink = p; delete p; } },
        { "aligned new", [] { auto* p = new OverAligned(); sink = p; delete p; } },
        { "aligned new[]", [] { auto* p = new OverAligned[3]; sink = p; delete[] p; } },
        { "juce::String", [] { juce::String text ("a text longer than any small-string buffer would hold"); sink = &text; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form);
        // The checks ask for at least one allocation and one deallocation rather than exactly one,
        // because a library may allocate more than once.
        const auto counts = countOnAudioThread (c.allocateAndFree);
        EXPECT_GE (counts.allocations, 1);
        EXPECT_GE (counts.deallocations, 1);
    }

    // Other threads are not counted.
    countOnAudioThread ([] {});
    auto* elsewhere = new int (3);
    sink = elsewhere;
    delete elsewhere;
    EXPECT_EQ (allocations.load(), 0);
}

TEST (RealtimeSafety, ProcessingNeverAllocatesOrFrees)
{
    // Any allocation or free during a drive's run fails, even one that is balanced by a matching
    // free.
    forEachProcessingDrive ([] (ProcessingDrive& drive) {
        const auto counts = countOnAudioThread ([&drive] { drive.run(); });
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.deallocations, 0);
    });
}

TEST (RealtimeSafety, EditorRefreshNeverAllocatesOrFrees)
{
    constexpr double sampleRate = 48000.0;
    // At 48 kHz, 800 samples are 1/60 s.
    constexpr int blockSize = 800;   // about one refresh of audio
    constexpr int ticks = 120;

    TessalineProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    EditorContent content { processor };

    const auto noise = makeNoise (blockSize, 7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto& meters = processor.meters;

    // New audio for the vectorscope and new values for every view, different on every tick.
    auto nextValues = [&] (int tick)
    {
        buffer.copyFrom (0, 0, noise.left.data(), blockSize);
        buffer.copyFrom (1, 0, noise.right.data(), blockSize);
        // The gain rises by 0.005 per tick, from 0.2 at tick 0 to 0.795 at tick 119, so each
        // processed block differs from the one before.
        buffer.applyGain (0.2f + 0.005f * (float) tick);
        processor.processBlock (buffer, midi);

        const auto t = (float) tick;
        auto& latest = meters.latest;
        // hasSignal is false only on ticks 8, 17, 26 and so on, so the views also go through the
        // no-signal case.
        latest.hasSignal = tick % 9 != 8;
        latest.corrFull = std::sin (0.37f * t);
        latest.corrLow = std::cos (0.21f * t);
        latest.corrMid = std::sin (0.53f * t + 1.0f);
        latest.corrHigh = std::cos (0.71f * t + 2.0f);
        latest.levelFullDb = -12.0f - 0.1f * t;
        latest.levelLowDb = latest.levelMidDb = latest.levelHighDb = -20.0f - 0.2f * t;
        latest.monoDropDb = -0.13f * t;
        latest.loudnessLeftDb = -20.0f + 0.11f * t;
        latest.loudnessRightDb = -20.0f - 0.07f * t;
        meters.peakMeterLeftDb = -30.0f + 0.25f * t;
        meters.peakMeterRightDb = -110.0f + 0.9f * t;
        meters.peakHoldLeftDb = -29.0f + 0.25f * t;
        meters.peakHoldRightDb = -60.0f + 0.3f * t;
        meters.clipLeft = tick % 5 == 0;
        meters.clipRight = tick % 7 == 0;
        // Writes wrap round modulo historySize, and historyWritePos points just past the newest
        // entry.
        meters.fullHistory[tick % MeterState::historySize] = latest.corrFull;
        meters.lowHistory[tick % MeterState::historySize] = latest.corrLow;
        meters.historyWritePos = (tick + 1) % MeterState::historySize;
        meters.framesThisTick = 1;
    };

    // The first refresh may size what later refreshes reuse.
    nextValues (0);
    // This refresh is not counted, so the one-time sizing it may do is left out of the totals.
    content.update();

    int totalAllocations = 0, totalDeallocations = 0;

    for (int tick = 1; tick < ticks; ++tick)
    {
        nextValues (tick);

        // The keys are read outside the counted region, because building these juce::Strings
        // allocates on this thread.
        const juce::String keysBefore[] = { content.correlationReadout.getKeyText(), content.monoDropView.getKeyText(),
                                            content.balanceView.getKeyText(), content.bandMeters.valueText (1) };

        // Only content.update() runs with counting on.
        const auto counts = countOnThisThread ([&] { content.update(); });
        totalAllocations += counts.allocations;
        totalDeallocations += counts.deallocations;

        // The keys really changed, so the views compared and stored new ones.
        const juce::String keysAfter[] = { content.correlationReadout.getKeyText(), content.monoDropView.getKeyText(),
                                           content.balanceView.getKeyText(), content.bandMeters.valueText (1) };

        // Every view's key must change, which shows that update() really redrew something. Zero
        // allocations therefore can't come from views that skipped their work.
        for (size_t view = 0; view < std::size (keysBefore); ++view)
            EXPECT_NE (keysBefore[view], keysAfter[view]) << "tick " << tick << ", view " << view;
    }

    // The counts are summed over all 119 counted refreshes, so a single allocating tick anywhere
    // is enough to fail the test.
    EXPECT_EQ (totalAllocations, 0) << "over " << ticks - 1 << " refreshes";
    EXPECT_EQ (totalDeallocations, 0);
}
