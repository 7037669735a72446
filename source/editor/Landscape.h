#pragma once

#include "editor/ScanlineFill.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

/** The spectrum history drawn in the band as a landscape in perspective: the newest row
    widest and lowest in front, older rows shrinking toward the nave's vanishing point, each
    a translucent filled shape under a glowing two-stroke outline.
    drawDirect draws it with the framework's paths and is the reference; draw gives the same
    pixels straight into an opaque image of device pixels, in about two thirds of the time. */
class Landscape
{
public:
    static constexpr int numRows = 44;
    static constexpr int numBands = 72;
    using Row = std::array<float, numBands>;
    /** The row of an age: 0 the newest, numRows - 1 the oldest. */
    using RowOfAge = std::function<const Row&(int age)>;

    void drawDirect (juce::Graphics& g, const RowOfAge& rowOf) const;

    /** Draws over image, whose top-left pixel is the device pixel origin, at the device
        scale; nothing outside the image is drawn. */
    void draw (juce::Image& image, juce::Point<int> origin, float scale, const RowOfAge& rowOf) const;

private:
    struct Look
    {
        juce::ColourGradient body;
        juce::Colour glow, line;
        float glowWidth, lineWidth;
    };

    template <typename DrawRow>
    void forEachRow (const RowOfAge& rowOf, DrawRow&& drawRow) const;

    // Working space kept between frames, so that drawing allocates nothing.
    mutable juce::Path outline, body, stroke;
    mutable ScanlineFill raster;
};
