#pragma once

#include <juce_graphics/juce_graphics.h>

namespace suite
{
/** The embedded artwork shared by the editor and its knobs. */
enum class Art
{
    bgstone = 0, // whole-editor backdrop: dark cracked stone
    bgveins = 1, // whole-editor overlay: red, its alpha draws the glowing cracks
    knob = 2,    // face of the large knobs
    knobsmall = 3,
    logo = 4
};

/** The decoded image, decoded once on first use and kept for the rest of the program.
    An image that is missing or fails to decode is invalid; callers check before drawing. */
const juce::Image& art (Art which);
} // namespace suite
