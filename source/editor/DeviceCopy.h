#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws an opaque RGB picture as Graphics::drawImageTransformed does at low resampling
    quality and full opacity, where placement takes it to a whole-pixel offset in device
    pixels: the same pixels, written as row copies. The software renderer converts an RGB
    picture into an ARGB window image pixel by pixel, and whole-window frames pay for that on
    every pixel.
    Gives false, having drawn nothing, where g is not the software renderer clipped to a list
    of rectangles at full opacity, or the placement is not a whole-pixel offset: the caller
    then draws the picture as usual. */
bool copyOpaqueToDevice (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement);

/** Draws picture, whose top-left corner is the device pixel origin at the device scale, at
    the current opacity and without resampling: as row copies where copyOpaqueToDevice can,
    with the renderer otherwise. Leaves g's state as it found it. */
void drawAtDevicePixels (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, float scale);
