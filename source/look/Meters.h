#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace suite
{
/** A labelled stereo segment meter: the label in a 46 px column on the left, then two rows
    of 28 segments (left channel above, right below) spanning -48 dB to 0 dB.
    levels are linear amplitudes, 1.0 being full scale. */
void paintMeters (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label,
                  const std::array<float, 2>& levels);

/** How many of the 28 segments a linear level lights. */
int litSegments (float level);
} // namespace suite
