#include "TestSupport.h"

#include <gtest/gtest.h>

using Line = TarnProcessor::Line;

TEST (EngineVoicing, LineWriteThenReadAndReadThenWrite)
{
    Line line;
    line.resize (8);
    for (int k = 1; k <= 5; ++k)
        line.write ((float) k); // 1..5, latest is 5

    // Write-then-read: read(1) is the latest sample.
    EXPECT_EQ (line.read (1.0f), 5.0f);
    EXPECT_EQ (line.read (3.0f), 3.0f);
    EXPECT_EQ (line.read (1.5f), 4.5f);
    // Read-then-write: read(k) is the sample written k before the one about to be written.
    EXPECT_EQ (line.read (5.0f), 1.0f);
}

TEST (EngineVoicing, LineInterpolationWrapsToSlotZero)
{
    Line line;
    line.resize (4);
    line.buffer = { 10.0f, 20.0f, 30.0f, 40.0f };
    line.writeIndex = 0;
    // p = 0 - 0.75 + 4 = 3.25: between slot 3 and slot 0.
    EXPECT_FLOAT_EQ (line.read (0.75f), 40.0f + (10.0f - 40.0f) * 0.25f);
    // Reads further back than the buffer wrap repeatedly.
    EXPECT_FLOAT_EQ (line.read (8.0f), 10.0f);
}

TEST (EngineVoicing, AllpassWithZeroCoefficientIsAPureDelay)
{
    TarnProcessor::Allpass ap;
    ap.buffer.assign (64, 0.0f);
    ap.delay = 10.0f;
    ap.coeff = 0.0f;

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (ap.process (i == 0 ? 1.0f : 0.0f), i == 10 ? 1.0f : 0.0f) << i;
}

TEST (EngineVoicing, AllpassPreservesImpulseEnergy)
{
    for (float g : { -0.9f, -0.3f, 0.6f, 0.85f })
    {
        TarnProcessor::Allpass ap;
        ap.buffer.assign (64, 0.0f);
        ap.delay = 7.0f;
        ap.coeff = g;
        double energy = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const auto out = ap.process (i == 0 ? 1.0f : 0.0f);
            energy += (double) out * out;
        }
        EXPECT_NEAR (energy, 1.0, 1e-4) << g;
    }
}

TEST (EngineVoicing, HallAtFullSizeAndLongestDecay)
{
    const float sr = 48000.0f;
    const auto v = TarnProcessor::voice (TarnProcessor::spec (1), sr, 100.0f, 20.0f, 35.0f, 30.0f, 100.0f, 4999);
    EXPECT_NEAR (v.tankLength[0], 0.06616 * sr, 0.5);
    EXPECT_NEAR (v.feedback[0], 0.9774f, 1e-4f);
    EXPECT_NEAR (v.damping[0], 0.1947f, 1e-4f);
    EXPECT_EQ (v.diffusion, 0.72f);
    EXPECT_FALSE (v.gated);
}

TEST (EngineVoicing, DampingStaysInsideItsClampForEveryType)
{
    for (int type = 0; type < TarnProcessor::numTypes; ++type)
        for (float decay : { 0.2f, 1.0f, 20.0f })
            for (float size : { 0.0f, 100.0f })
            {
                const auto v = TarnProcessor::voice (TarnProcessor::spec (type), 44100.0f, size, decay, 0, 0, 0, 4594);
                for (auto d : v.damping)
                {
                    EXPECT_GE (d, 0.05f);
                    EXPECT_LE (d, 0.85f);
                }
                for (auto g : v.feedback)
                {
                    EXPECT_GT (g, 0.0f);
                    EXPECT_LT (g, 1.0f);
                }
            }
}

TEST (EngineVoicing, TapsAndGainsAndGate)
{
    const float sr = 44100.0f;
    const auto room = TarnProcessor::voice (TarnProcessor::spec (0), sr, 60.0f, 2.2f, 100.0f, 0, 50.0f, 4594);
    const auto expectedTap0 = 4.3f * 0.001f * sr * 0.55f * (((1.3f * 60.0f) * 0.01f + 0.35f) * 0.4f + 0.6f);
    EXPECT_FLOAT_EQ (room.tapDelay[0][0], expectedTap0);
    EXPECT_FLOAT_EQ (room.tapDelay[1][0], expectedTap0 * 1.13f);
    EXPECT_FLOAT_EQ (room.earlyGain, 1.75f * 0.85f);
    EXPECT_FLOAT_EQ (room.tailGain, 0.3f);
    EXPECT_FLOAT_EQ (room.width, 0.5f);

    // A tiny early-reflection line caps the taps at its size - 4.
    const auto capped = TarnProcessor::voice (TarnProcessor::spec (1), sr, 100.0f, 2.2f, 0, 0, 0, 100);
    for (auto& channel : capped.tapDelay)
        for (auto d : channel)
            EXPECT_LE (d, 96.0f);

    const auto gated = TarnProcessor::voice (TarnProcessor::spec (5), sr, 60.0f, 1.0f, 0, 0, 0, 4594);
    EXPECT_TRUE (gated.gated);
    EXPECT_EQ (gated.holdLength, (int) (0.25f * sr));
    const auto longGate = TarnProcessor::voice (TarnProcessor::spec (5), sr, 60.0f, 20.0f, 0, 0, 0, 4594);
    EXPECT_EQ (longGate.holdLength, (int) (0.6f * sr));
    EXPECT_FLOAT_EQ (gated.releaseExponent, -1.0f / (0.08f * sr));

    // Deepest modulation: PLATE at full mod is 3.25 ms.
    const auto plate = TarnProcessor::voice (TarnProcessor::spec (3), 48000.0f, 0, 1, 0, 100.0f, 0, 4999);
    EXPECT_NEAR (plate.modDepth, 0.00325f * 48000.0f, 1e-3f);
}
