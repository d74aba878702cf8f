// Proves that the audio path neither allocates nor frees memory: every form of the global
// operator new and delete is replaced by a counting version, and only the thread that plays the
// host's audio thread counts. It runs in every build; the RealtimeSanitizer program (tests/rtsan)
// drives the same blocks and also sees malloc, locks and system calls, but needs clang.

#include "support/ProcessingDrive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<int> allocations { 0 };
std::atomic<int> deallocations { 0 };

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

void release (void* memory) noexcept
{
    if (memory == nullptr)
        return;

    if (countingThisThread)
        deallocations.fetch_add (1, std::memory_order_relaxed);

    std::free (memory);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* memory = allocate (size, alignment))
        return memory;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                                  { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                                { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                  { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                              { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a)                            { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (a)); }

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

void* volatile sink = nullptr; // keeps the compiler from eliding the sanity allocations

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
    forEachProcessingDrive ([] (ProcessingDrive& drive) {
        const auto counts = countOnAudioThread ([&drive] { drive.run(); });
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.deallocations, 0);
    });
}
