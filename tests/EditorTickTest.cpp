// The animation tick, fed by the real processor: the spectrum history, the activity glow,
// the motes and the meters, and that a steady-state tick allocates nothing.

#include "AllocationCounter.h"
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace editor_testing;

namespace
{
float bandLimit (int k)
{
    return 1.0f - 0.3f * (float) k / 72.0f;
}

/** The activity a tick should derive from the newest 2048 ring samples. */
float activityOf (const TarnProcessor& p)
{
    const auto w = p.historyWrite.load();
    double sum = 0.0;
    for (int j = 0; j < 2048; ++j)
    {
        const double x = p.historyRing[(size_t) ((w - 2048 + j + 8192) % 8192)].load();
        sum += x * x;
    }
    const auto rms = (float) std::sqrt (sum / 2048.0);
    const auto level = rms > 0.0f ? std::max (20.0f * std::log10 (rms), -100.0f) + 54.0f : -46.0f;
    return juce::jlimit (0.0f, 1.0f, level / 42.0f);
}

suite::Motes::Mote moteAt (float x, float y, float vy, float life)
{
    return { x, y, 0.0f, vy, life, 4.0f, 1.0f };
}
} // namespace

TEST (EditorTick, SilenceKeepsEverythingAtZeroAndStillScrolls)
{
    Harness h;
    auto& e = *h.editor;

    for (int t = 1; t <= 50; ++t)
    {
        h.silentTick();
        EXPECT_EQ (e.waterfall->head, t % 44);
    }

    for (const auto& row : e.waterfall->rows)
        for (auto v : row)
            EXPECT_EQ (v, 0.0f);

    EXPECT_EQ (e.glow, 0.0f);
    EXPECT_TRUE (e.motes.list.empty());
    EXPECT_EQ (e.inLevels, (std::array<float, 2> {}));
    EXPECT_EQ (e.outLevels, (std::array<float, 2> {}));
    EXPECT_NEAR (e.clock, 50 * 0.03333333507180214, 1.0e-12);
}

TEST (EditorTick, BandValuesNeverExceedTheirShapedMaximum)
{
    Harness h;
    testing_support::setParam (h.processor, "lowcut", 20.0f);
    testing_support::setParam (h.processor, "highcut", 20000.0f);
    testing_support::setParam (h.processor, "decay", 20.0f);

    float loudest = 0.0f;
    for (int t = 0; t < 30; ++t)
    {
        h.noiseTick (1.0f);
        for (int k = 0; k < 72; ++k)
        {
            const auto v = h.editor->waterfall->row (0)[(size_t) k];
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, bandLimit (k) + 1.0e-6f) << "band " << k;
            loudest = std::max (loudest, v / bandLimit (k));
        }
    }

    // Full-scale noise through a long tail is loud: the landscape really rises.
    EXPECT_GT (loudest, 0.5f);
}

TEST (EditorTick, HistoryWrapsAfter44Rows)
{
    Harness h;
    auto& w = *h.editor->waterfall;

    h.noiseTick();
    const auto first = w.row (0);
    const auto firstSlot = w.head;
    EXPECT_GT (*std::max_element (first.begin(), first.end()), 0.0f);

    for (int t = 0; t < 43; ++t)
        h.silentTick();

    // Every row has been rewritten once; the first is now the oldest.
    EXPECT_EQ (w.row (43), first);
    EXPECT_EQ (w.head, (firstSlot + 43) % 44);

    h.silentTick();
    EXPECT_EQ (w.head, firstSlot);
    EXPECT_NE (w.row (0), first);
}

TEST (EditorTick, MotesAreBornOneAtATimeInsideTheBandAndNeverPast180)
{
    Harness h;
    auto& e = *h.editor;
    testing_support::setParam (h.processor, "mix", 100.0f);

    size_t previous = 0;
    int births = 0;
    for (int t = 0; t < 300; ++t)
    {
        h.noiseTick (1.0f);
        const auto count = e.motes.list.size();
        EXPECT_LE (count, previous + 1);
        if (count > previous)
        {
            ++births;
            const auto& m = e.motes.list.back();
            // Born at x 40..920, y 212..342, then moved one step.
            EXPECT_GE (m.x, 40.0f - 1.0f);
            EXPECT_LT (m.x, 920.0f + 1.0f);
            EXPECT_GE (m.y, 212.0f - 0.7f);
            EXPECT_LT (m.y, 342.0f);
            EXPECT_GE (m.maxLife, 1.5f);
            EXPECT_LT (m.maxLife, 4.5f);
            EXPECT_NEAR (m.life, m.maxLife - dt, 1.0e-5f);
            EXPECT_GE (m.size, 0.54f - 1.0e-6f);
            EXPECT_LT (m.size, 1.35f);
        }
        previous = count;
    }

    EXPECT_GT (e.glow, 0.5f);
    EXPECT_GT (births, 60);

    // A full list stays full but never grows.
    e.motes.list.clear();
    for (int i = 0; i < 180; ++i)
        e.motes.list.push_back (moteAt (480.0f, 300.0f, 0.0f, 100.0f));
    for (int t = 0; t < 30; ++t)
    {
        h.noiseTick (1.0f);
        EXPECT_EQ (e.motes.list.size(), 180u);
    }
}

TEST (EditorTick, MotesAreCulledAboveTheBandAndAtTheEndOfTheirLife)
{
    Harness h;
    auto& list = h.editor->motes.list;
    list.push_back (moteAt (100.0f, 128.2f, -14.0f, 3.0f)); // rises past y = 128 this tick
    list.push_back (moteAt (200.0f, 128.6f, 0.0f, 3.0f));   // stays below the line
    list.push_back (moteAt (300.0f, 250.0f, -5.0f, 0.02f)); // dies this tick
    list.push_back (moteAt (400.0f, 250.0f, -5.0f, 1.0f));

    h.silentTick();

    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].y, 128.6f);
    EXPECT_NEAR (list[1].y, 250.0f - 5.0f * dt, 1.0e-4f);
    EXPECT_NEAR (list[1].life, 1.0f - dt, 1.0e-6f);
}

TEST (EditorTick, MetersRiseAtOnceAndFallByTwelvePercentOfTheGap)
{
    Harness h;
    auto& e = *h.editor;

    // One full-scale sample in and nothing else: the input peak is exactly 1.
    auto click = testing_support::impulse (2, samplesPerTick);
    h.process (click);
    e.tick (dt);
    EXPECT_EQ (e.inLevels[0], 1.0f);
    EXPECT_EQ (e.inLevels[1], 1.0f);
    EXPECT_EQ (e.outLevels[0], h.processor.outPeakL.load());

    h.silentTick();
    EXPECT_FLOAT_EQ (e.inLevels[0], 0.88f);
    EXPECT_FLOAT_EQ (e.inLevels[1], 0.88f);

    for (int t = 1; t < 10; ++t)
        h.silentTick();
    EXPECT_NEAR (e.inLevels[0], 0.2785f, 0.0005f);
}

TEST (EditorTick, GlowRisesByHalfTheGapAndFallsWithTheDecayTime)
{
    Harness h;
    auto& e = *h.editor;
    testing_support::setParam (h.processor, "mix", 100.0f);

    for (int t = 0; t < 4; ++t)
    {
        h.process (testing_support::noise (2, samplesPerTick, 1.0f, 7 + t));
        const auto before = e.glow;
        const auto activity = activityOf (h.processor);
        ASSERT_GT (activity, before);
        e.tick (dt);
        EXPECT_NEAR (e.glow, before + (activity - before) * 0.5f, 1.0e-5f);
    }

    // A silent ring reads no activity; the fall then depends only on the decay time.
    struct Case
    {
        float decay, timeConstant;
    };
    for (const auto& c : { Case { 20.0f, 8.0f }, Case { 0.2f, 0.08f }, Case { 0.05f, 0.08f } })
    {
        Harness quiet;
        testing_support::setParam (quiet.processor, "decay", c.decay);
        quiet.editor->glow = 1.0f;
        quiet.silentTick();
        EXPECT_NEAR (quiet.editor->glow, std::exp (-dt / c.timeConstant), 1.0e-5f) << c.decay;
    }
}

TEST (EditorTick, ASteadyStateTickAllocatesNothing)
{
    if (! QTARN_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "this build cannot count allocations";
    Harness h;
    testing_support::setParam (h.processor, "mix", 100.0f);

    for (int t = 0; t < 120; ++t)
        h.noiseTick (1.0f);
    ASSERT_FALSE (h.editor->motes.list.empty());

    long counted = 0;
    for (int t = 0; t < 60; ++t)
    {
        h.process (testing_support::noise (2, samplesPerTick, 1.0f, 500 + t));
        allocation_counter::Armed guard;
        h.editor->tick (dt);
        counted += guard.count();
    }

    EXPECT_EQ (counted, 0);
}
