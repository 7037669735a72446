#pragma once

#include "Canvas.h"

namespace art
{
struct StoneAndVeins
{
    Canvas stone, veins;
};

// The backdrop and its glow overlay come from one crack field, so the veins sit in the cracks.
StoneAndVeins paintStone (int width, int height);
Canvas paintKnob (int size, bool tight);
Canvas paintLogo (int width, int height);
Canvas paintNave (int width, int height, int horizonRow);

struct Images
{
    juce::Image stone, veins, knob, knobSmall, logo, nave;
};

juce::Image paintPreview (const Images& images);
} // namespace art
