// The audio thread's promise to never allocate, checked directly with the allocation counter.
#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using namespace allocation_counter;
using namespace testing_support;

TEST (AudioThreadAllocation, NoneWhileCutFrequenciesAndEverythingElseMove)
{
    // Builds where QTARN_COUNTS_ALLOCATIONS is 0 cannot count, so the test is skipped rather than
    // passed with a count of zero.
    if (! QTARN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build cannot count allocations";
    // One pass for each of the six reverb types; the same index picks the name printed with a
    // failure.
    for (int type = 0; type < 6; ++type)
    {
        TarnProcessor p;
        p.prepareToPlay (48000.0, 256);
        auto block = noise (2, 256, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi); // first block: filters designed, nothing to grow later

        // Seeding with the type gives each pass its own parameter sequence, repeatable from run to
        // run.
        juce::Random random (type);
        long counted = 0;
        for (int i = 0; i < 200; ++i)
        {
            // Each parameter gets a random value inside its range: low cut 20 to 1000 Hz, high cut
            // 1000 to 20000 Hz, size and mix 0 to 100, pre-delay 0 to 250.
            p.lowcutParam->store (20.0f + 980.0f * random.nextFloat());
            p.highcutParam->store (1000.0f + 19000.0f * random.nextFloat());
            p.typeParam->store ((float) type);
            p.sizeParam->store (100.0f * random.nextFloat());
            p.predelayParam->store (250.0f * random.nextFloat());
            p.mixParam->store (100.0f * random.nextFloat());
            // Block lengths run from 1 to 256 and never exceed the 256 given to prepareToPlay.
            const auto n = 1 + random.nextInt (256);
            block.setSize (2, n, true, false, true);
            {
                // The guard is scoped to processBlock alone, so the parameter stores and setSize
                // above are never counted.
                Armed guard;
                p.processBlock (block, midi);
                counted += guard.count();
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
    // A heap vector of 100 floats needs at least two allocations, the vector object and its
    // element storage, hence the check for two or more.
    auto* v = new std::vector<float> (100);
    const auto viaNew = guard.count();
    auto* raw = static_cast<volatile char*> (std::malloc (64));
    raw[0] = 1; // used, so the call cannot be left out
    // Subtracting the earlier count leaves only the single malloc.
    const auto viaMalloc = guard.count() - viaNew;
    std::free (const_cast<char*> (raw));
    delete v;
    EXPECT_GE (viaNew, 2);
    EXPECT_EQ (viaMalloc, 1);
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
        // The resize comes before the guard exists, so only the processing call below is counted.
        block.setSize (2, 1 + random.nextInt (256), true, false, true);
        Armed guard;
        // About one block in three takes the bypassed path, so bypass is switched on and off many
        // times within the 300 blocks.
        if (random.nextInt (3) == 0)
            p.processBlockBypassed (block, midi);
        else
            p.processBlock (block, midi);
        counted += guard.count();
    }
    EXPECT_EQ (counted, 0);
}
