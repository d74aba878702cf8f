// Proves that the audio path neither allocates nor frees memory: every form of the global
// operator new and delete is replaced by a counting version, and only the thread that plays the
// host's audio thread counts.

#include "processor/TessalineProcessor.h"

#include "support/TestSignals.h"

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
    const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 1, 17, 64, 256, 512, 2048 };
    constexpr int maximumBlockSize = 2048;
    constexpr int blocksPerRun = 240;

    // Values a host could send, cycled through while blocks run.
    struct Change
    {
        const juce::String& id;
        float value;
    };
    const Change changes[] = {
        { ParamIDs::monoBass, 120.0f }, { ParamIDs::width, 1.6f },     { ParamIDs::listen, 3.0f },
        { ParamIDs::output, -9.0f },    { ParamIDs::monoBass, 300.0f }, { ParamIDs::swap, 1.0f },
        { ParamIDs::listen, 1.0f },     { ParamIDs::flip, 1.0f },       { ParamIDs::lowSplit, 90.0f },
        { ParamIDs::monoBass, 25.0f },  { ParamIDs::highSplit, 6000.0f }, { ParamIDs::width, 0.0f },
        { ParamIDs::listen, 5.0f },     { ParamIDs::monoBass, 0.0f },   { ParamIDs::output, 6.0f },
        { ParamIDs::swap, 0.0f },       { ParamIDs::monoBass, 60.0f },  { ParamIDs::listen, 0.0f },
        { ParamIDs::width, 1.0f },      { ParamIDs::flip, 0.0f },       { ParamIDs::output, 0.0f },
    };
    constexpr int numChanges = static_cast<int> (std::size (changes));

    for (const double sampleRate : sampleRates)
    {
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));

            TessalineProcessor processor;
            processor.prepareToPlay (sampleRate, maximumBlockSize);

            const auto noise = makeNoise (maximumBlockSize, 99);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            std::vector<juce::RangedAudioParameter*> targets;
            for (const auto& change : changes)
                targets.push_back (processor.parameters.getParameter (change.id));

            const auto counts = countOnAudioThread ([&] {
                for (int block = 0; block < blocksPerRun; ++block)
                {
                    // The host's queued parameter changes reach the parameters on the audio thread.
                    const int changeIndex = block % numChanges;
                    auto* parameter = targets[static_cast<size_t> (changeIndex)];
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (changes[changeIndex].value));

                    processor.setNonRealtime (block % 50 >= 40);

                    buffer.copyFrom (0, 0, noise.left.data(), blockSize);
                    buffer.copyFrom (1, 0, noise.right.data(), blockSize);

                    if (block % 37 == 36)
                        processor.processBlockBypassed (buffer, midi);
                    else
                        processor.processBlock (buffer, midi);
                }
            });

            EXPECT_EQ (counts.allocations, 0);
            EXPECT_EQ (counts.deallocations, 0);
        }
    }
}
