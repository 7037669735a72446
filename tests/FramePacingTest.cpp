// The editor's animation ticks from the display's refresh, whatever its rate, and keeps 30
// ticks a second without gaps longer than a refresh beyond its period and without a burst
// after the message thread stalls.

#include "editor/WindowVisibility.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The times (ms) at which callbacks every intervalMs, from startMs to endMs, find a tick due. */
std::vector<double> ticksAt (FrameClock& clock, double intervalMs, double startMs, double endMs)
{
    std::vector<double> ticks;
    for (auto t = startMs; t < endMs; t += intervalMs)
        if (clock.due (t))
            ticks.push_back (t);
    return ticks;
}
} // namespace

TEST (FramePacing, ThirtyTicksASecondFromAnyRefreshRate)
{
    constexpr double period = 1000.0 / 30.0;

    // 100 Hz is the framework's fallback when the display gives no rate; 62.5 Hz is a 60 Hz
    // display through a whole-millisecond timer.
    for (auto refresh : { 30.0, 50.0, 60.0, 62.5, 75.0, 100.0, 144.0, 240.0 })
    {
        SCOPED_TRACE (refresh);
        FrameClock clock (period, 5.0);
        const auto interval = 1000.0 / refresh;
        const auto ticks = ticksAt (clock, interval, 1234.5, 1234.5 + 20000.0);

        EXPECT_NEAR ((double) ticks.size(), 600.0, 1.0);
        for (size_t i = 1; i < ticks.size(); ++i)
        {
            const auto gap = ticks[i] - ticks[i - 1];
            ASSERT_LE (gap, period + interval + 1e-9) << "tick " << i;
            ASSERT_GE (gap, period - 5.0 - interval - 1e-9) << "tick " << i;
        }
    }
}

TEST (FramePacing, AStallIsNotCaughtUpInABurst)
{
    FrameClock clock (1000.0 / 30.0, 5.0);
    auto before = ticksAt (clock, 10.0, 0.0, 1000.0);
    ASSERT_FALSE (before.empty());

    // Half a second without callbacks (a modal menu, say): one tick, then the normal pace.
    const auto after = ticksAt (clock, 10.0, 1500.0, 2500.0);
    ASSERT_GE (after.size(), 2u);
    EXPECT_EQ (after[0], 1500.0);
    EXPECT_GE (after[1] - after[0], 1000.0 / 30.0 - 5.0);
    EXPECT_NEAR ((double) after.size(), 30.0, 1.0);
}

TEST (FramePacing, AComponentNotOnScreenCannotBeSeen)
{
    juce::Component component;
    component.setSize (100, 100);
    component.setVisible (true);
    WindowVisibility visibility (component);

    // Without a window there is nothing to ask the window system, and a paint changes nothing.
    for (int t = 0; t < 40; ++t)
    {
        visibility.painted();
        EXPECT_FALSE (visibility.check());
    }
}
