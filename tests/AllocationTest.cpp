// Counts every heap allocation made by this process while the counter is armed, so the audio
// thread's promise to never allocate can be checked directly.
#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace allocation_counter
{
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };
} // namespace allocation_counter

using namespace allocation_counter;

#if QTARN_COUNTS_ALLOCATIONS
namespace
{
void* countedAlloc (std::size_t size)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

using namespace testing_support;

TEST (AudioThreadAllocation, NoneWhileCutFrequenciesAndEverythingElseMove)
{
    if (! QTARN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build cannot count allocations";
    for (int type = 0; type < 6; ++type)
    {
        TarnProcessor p;
        p.prepareToPlay (48000.0, 256);
        auto block = noise (2, 256, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi); // first block: filters designed, nothing to grow later

        juce::Random random (type);
        long counted = 0;
        for (int i = 0; i < 200; ++i)
        {
            p.lowcutParam->store (20.0f + 980.0f * random.nextFloat());
            p.highcutParam->store (1000.0f + 19000.0f * random.nextFloat());
            p.typeParam->store ((float) type);
            p.sizeParam->store (100.0f * random.nextFloat());
            p.predelayParam->store (250.0f * random.nextFloat());
            p.mixParam->store (100.0f * random.nextFloat());
            const auto n = 1 + random.nextInt (256);
            block.setSize (2, n, true, false, true);
            {
                Armed guard;
                p.processBlock (block, midi);
                counted += allocations.load();
            }
        }
        EXPECT_EQ (counted, 0) << TarnProcessor::typeNames[type];
    }
}

TEST (AudioThreadAllocation, TheCounterSeesAllocations)
{
    if (! QTARN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build cannot count allocations";
    Armed guard;
    auto* v = new std::vector<float> (100);
    const auto seen = allocations.load();
    delete v;
    EXPECT_GE (seen, 2);
}

TEST (AudioThreadAllocation, NoneWhileBypassIsSwitched)
{
    if (! QTARN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build cannot count allocations";
    TarnProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto block = noise (2, 256, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);

    juce::Random random (3);
    long counted = 0;
    for (int i = 0; i < 300; ++i)
    {
        block.setSize (2, 1 + random.nextInt (256), true, false, true);
        Armed guard;
        if (random.nextInt (3) == 0)
            p.processBlockBypassed (block, midi);
        else
            p.processBlock (block, midi);
        counted += allocations.load();
    }
    EXPECT_EQ (counted, 0);
}
