#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** A part of the picture kept as an image of device pixels: drawn again only when the device
    scale, its bounds or the caller's key change, otherwise copied with a whole-pixel offset,
    which the renderer does without resampling. A translucent layer is kept premultiplied
    over transparent black, so copying it over what lies under it blends as drawing it would,
    within rounding. */
class CachedLayer
{
public:
    /** Draws the layer through paint, or straight into g when useCache is false. area, in
        design units, must hold everything paint draws; key must change whenever what paint
        draws does. An opaque layer must cover its whole area. Leaves the resampling quality
        high, as the editor's paint keeps it, and the opacity at 1. */
    template <typename Painter>
    void draw (juce::Graphics& g, bool useCache, juce::Rectangle<float> area, std::uint64_t key, bool opaque, Painter&& paint)
    {
        if (! useCache)
        {
            paint (g);
            return;
        }

        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! image.isValid() || scale != drawnScale || area != drawnArea || key != drawnKey || opaque != drawnOpaque)
        {
            prepare (scale, area, opaque);
            juce::Graphics cg (image);
            cg.addTransform (juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y));
            cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            paint (cg);
            drawnKey = key;
        }

        blit (g);
    }

    /** Like draw, for a layer whose pixels compose (image, origin, scale) writes itself:
        image is the opaque layer at its device size, origin the device pixel of its corner. */
    template <typename Composer>
    void drawComposed (juce::Graphics& g, juce::Rectangle<float> area, std::uint64_t key, Composer&& compose)
    {
        composeIfChanged (g, area, key, compose);
        blit (g);
    }

    /** Like drawComposed, with overlay (image, origin, scale) drawing over a copy of the layer
        before the copy is shown: what moves every frame, over a layer that seldom changes. */
    template <typename Composer, typename Overlay>
    void drawComposed (juce::Graphics& g, juce::Rectangle<float> area, std::uint64_t key, Composer&& compose, Overlay&& overlay)
    {
        composeIfChanged (g, area, key, compose);
        copyToFrame();
        overlay (frame, origin, drawnScale);
        blit (g, frame);
    }

private:
    template <typename Composer>
    void composeIfChanged (juce::Graphics& g, juce::Rectangle<float> area, std::uint64_t key, Composer& compose)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! image.isValid() || scale != drawnScale || area != drawnArea || key != drawnKey || ! drawnOpaque)
        {
            prepare (scale, area, true);
            compose (image, origin, scale);
            drawnKey = key;
        }
    }

    void prepare (float scale, juce::Rectangle<float> area, bool opaque);
    void copyToFrame();
    void blit (juce::Graphics& g) const { blit (g, image); }
    void blit (juce::Graphics& g, const juce::Image& picture) const;

    juce::Image image;
    /** The layer with an overlay drawn over it, kept for the next frame's copy. */
    juce::Image frame;
    juce::Point<int> origin; // device pixel of the image's top-left corner
    juce::Rectangle<float> drawnArea;
    float drawnScale = 0.0f;
    std::uint64_t drawnKey = 0;
    bool drawnOpaque = false;
};
