#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Fills paths straight into the device pixels of an opaque image, finding each pixel's
    coverage as the software renderer does (edge crossings at 1/256 of a pixel, stepped down
    each edge alike, summed by non-zero or even-odd winding) and blending with the renderer's
    own pixel arithmetic, so the pixels are the ones Graphics::fillPath gives.
    It is faster for many small shapes in a large clip: the crossings go into rows kept
    between shapes, only the rows a shape reaches are visited, and nothing is allocated once
    the rows have grown to the shapes drawn. */
class ScanlineFill
{
public:
    /** Starts a shape that is clipped to bounds, in device pixels. */
    void start (juce::Rectangle<int> bounds);

    /** Adds the edges of path, taken to device pixels by transform. */
    void addPath (const juce::Path& path, const juce::AffineTransform& transform);

    /** Blends the shape in colour into image, whose top-left pixel is the device pixel
        origin, and clears the shape. */
    void fill (juce::Image& image, juce::Point<int> origin, juce::Colour colour);

    /** Blends the shape with a linear gradient whose ends share one x, given in the units
        that deviceTransform takes to device pixels; clears the shape. */
    void fillVertical (juce::Image& image, juce::Point<int> origin, const juce::ColourGradient& gradient,
                       const juce::AffineTransform& deviceTransform);

private:
    struct Crossing
    {
        int x, level;
        bool operator<(const Crossing& other) const noexcept { return x < other.x; }
    };

    template <typename Painter>
    void paint (juce::Image& image, juce::Point<int> origin, Painter& painter);

    juce::Rectangle<int> area;
    std::vector<std::vector<Crossing>> rows;
    int firstRow = 0, lastRow = -1;
    bool nonZero = true;
    juce::HeapBlock<juce::PixelARGB> table;
};
