#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the component's window can be seen at all: it shows, is not minimised and, on X,
    is mapped with every window above it in the tree (the framework ignores unmapping). */
bool windowCanBeSeen (const juce::Component& component);

/** windowCanBeSeen for a timer that asks every tick, without a round trip to the window
    system every tick: while the window was seen the question goes out every few ticks (a
    window just hidden is painted a little longer, which nobody sees); while it was not, once
    a second, or at the next tick after the window system asked for a paint, as it does when
    a hidden window is shown again. */
class WindowVisibility
{
public:
    explicit WindowVisibility (const juce::Component& componentToWatch) : component (componentToWatch) {}

    /** One tick's answer. */
    bool check();

    /** Called whenever the component paints. */
    void painted() noexcept
    {
        if (! seen)
            ticksToQuery = 0;
    }

    static constexpr int ticksBetweenQueriesSeen = 8;
    static constexpr int ticksBetweenQueriesHidden = 30;

private:
    const juce::Component& component;
    bool seen = false;
    int ticksToQuery = 0;
};

/** Paces a fixed tick rate from callbacks that come more often, such as the display's
    refresh: the ticks keep the rate over time, one may come up to earlyMs before it is due
    so that a refresh just short of it is not missed, and after a stall the ticks go on from
    now instead of catching up in a burst. */
class FrameClock
{
public:
    FrameClock (double periodMs, double earlyMs) : period (periodMs), early (earlyMs) {}

    /** Whether a tick is due at nowMs; the first call always ticks. */
    bool due (double nowMs) noexcept
    {
        if (next < 0.0 || nowMs - next > period)
        {
            next = nowMs + period;
            return true;
        }
        if (nowMs + early < next)
            return false;
        next += period;
        return true;
    }

private:
    double period, early;
    double next = -1.0;
};
