#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** The three picture layers of the editor that never change shape: the stone, the red veins
    over it and the nave in the central band. Scaling the big images with high-quality
    resampling is the most expensive part of a paint, so by default each layer is drawn once
    per device scale into an image of device pixels and then only blitted, at the opacity the
    paint asks for. With caching off every layer is drawn straight from the artwork.
    The band behind the landscape, the nave under its glow and darkened sides, can also be
    composed here pixel by pixel from the cached nave, much faster than the renderer's
    per-pixel gradients. */
class Backdrop
{
public:
    enum Layer
    {
        stone = 0,
        veins = 1,
        nave = 2
    };

    /** Draws a layer at opacity, leaving the opacity at 1. The nave layer expects the caller
        to have clipped to the band. */
    void draw (juce::Graphics& g, Layer layer, float opacity);

    /** Fills the editor with black, draws the stone, darkens it with black at alpha
        darkness and lays the veins over it at veinOpacity; leaves the opacity at 1.
        From the cache this is one copy of a picture composed only when an input changes. */
    void drawStoneAndVeins (juce::Graphics& g, float darkness, float veinOpacity);

    /** Composes the stone and veins for darkness and veinOpacity ahead of the paint that
        will show them, and gives the editor areas (design units) whose pixels that changed:
        nothing when both alpha bytes stay, and the whole editor while nothing is cached. */
    juce::RectangleList<int> update (float darkness, float veinOpacity);

    /** The band behind the landscape, drawn with the framework: black, the nave at opacity
        0.38 + 0.62 glow, the red glow around the nave's heart and the darkened sides. */
    void drawBandDirect (juce::Graphics& g, float glow);

    /** The same band written straight into an opaque image of device pixels whose top-left
        corner is the device pixel origin, at the device scale: the nave copied from its
        cached layer, the glow and the sides blended as the renderer blends them. */
    void composeBand (juce::Image& image, juce::Point<int> origin, float scale, float glow);

    /** Draws a layer straight from the artwork at the current opacity. */
    static void drawDirect (juce::Graphics& g, Layer layer);

    /** The decoded nave picture, kept for the rest of the program. */
    static const juce::Image& naveImage();

    bool cached = true;

private:
    struct Cached
    {
        juce::Image image;
        juce::Point<int> origin; // device pixel of the image's top-left corner
    };

    void rebuild (float scale);
    const Cached& layerFor (juce::Graphics& g, Layer layer);
    static void blit (juce::Graphics& g, const Cached& c, float scale, float opacity);

    /** Writes the composite for the two alpha bytes; with changed given, also flags each
        tile of tileWidth x tileHeight device pixels in which a byte changed. */
    void compose (int darkAlpha, int veinAlpha, std::vector<juce::uint8>* changed);
    static int darkAlphaOf (float darkness);
    static int veinAlphaOf (float veinOpacity);

    static constexpr int tileWidth = 64, tileHeight = 32;

    float cacheScale = 0.0f;
    std::array<Cached, 3> layers;
    /** Stone, darkening and veins together, as last composed, and what they were composed at. */
    Cached composite;
    int composedDark = -1, composedVeins = -1;
    std::vector<juce::uint8> changedTiles;
    /** The veins as two planes the size of the stone's pixel bytes: the premultiplied colour
        and the alpha repeated for each colour byte, so composing is one straight loop. */
    std::vector<juce::uint8> veinColour, veinCover;
    /** The band glow's colour table and one row of its entry numbers, kept between composes. */
    juce::HeapBlock<juce::PixelARGB> glowTable;
    std::vector<int> glowIndex;
    /** One row of the glow's colours and of what each leaves of the bytes under it. */
    std::vector<juce::uint8> glowAdd;
    std::vector<juce::uint16> glowKeep;
    /** The table's entries as a column writes them into those rows. */
    std::vector<juce::uint32> glowAddWords;
    std::vector<juce::uint64> glowKeepWords;
    /** How much of each byte of a band row stays under the darkened sides (256 in between). */
    std::vector<juce::uint16> sideKeep;
    /** What the sides add: nothing, a row of zeros. */
    std::vector<juce::uint8> sideAdd;
    std::vector<juce::Range<int>> sideRuns;
    /** Device rows that the band, painted opaque over everything, hides completely. */
    juce::Range<int> hiddenRows;
};
