#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace suite
{
/** The glowing particles that drift up through the central band: their state and their own
    random generator, so that the same signal always gives the same swarm. */
struct Motes
{
    struct Mote
    {
        float x, y;    // position in editor units
        float vx, vy;  // editor units per second; a negative vy rises
        float life;    // seconds left
        float maxLife; // seconds at birth
        float size;    // radius unit of the drawing
    };

    /** Living motes, oldest first. */
    std::vector<Mote> list;
    juce::Random rng { 4321 };
};
} // namespace suite
