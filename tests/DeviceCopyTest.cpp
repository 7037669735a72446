// The cached pictures reach the window as row copies where they line up with its pixels. Every
// copy must leave the very bytes Graphics::drawImageTransformed leaves, and where the copy
// cannot be exact it must draw nothing and say so, so that the caller draws as usual.

#include "editor/DeviceCopy.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** An image with a different colour at every pixel; alpha too, for ARGB. */
juce::Image patterned (juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image (format, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + y + seed), (juce::uint8) (y * 3 + seed), (juce::uint8) ((x ^ y) * 5), (juce::uint8) (format == juce::Image::ARGB ? 40 + (x + y) % 200 : 255)));
    return image;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

struct Case
{
    const char* name;
    juce::Image::PixelFormat target;
    int pictureWidth, pictureHeight;
    float scale;
    juce::Point<int> origin; // the picture's top-left, in device pixels
    std::function<void (juce::Graphics&)> clip;
    bool copies; // whether the row copies can stand in for the renderer here
};
} // namespace

TEST (DeviceCopy, LeavesTheRenderersBytesOrDrawsNothing)
{
    const auto none = [] (juce::Graphics&) {};
    const auto rectangles = [] (juce::Graphics& g) {
        juce::RectangleList<int> list;
        list.add ({ 3, 2, 17, 9 });
        list.add ({ 30, 14, 41, 23 });
        list.add ({ -5, 30, 11, 60 }); // reaches outside the target
        g.reduceClipRegion (list);
    };
    const auto bandExcluded = [] (juce::Graphics& g) { g.excludeClipRegion ({ 10, 12, 200, 9 }); };
    const auto ellipse = [] (juce::Graphics& g) {
        juce::Path p;
        p.addEllipse (5.0f, 5.0f, 40.0f, 30.0f);
        g.reduceClipRegion (p);
    };
    const auto faded = [] (juce::Graphics& g) { g.setOpacity (0.5f); };

    const Case cases[] = {
        // Widths around the four-pixel steps and the byte-wise last pixel.
        { "ARGB, 1 wide", juce::Image::ARGB, 1, 5, 1.0f, { 4, 3 }, none, true },
        { "ARGB, 5 wide", juce::Image::ARGB, 5, 5, 1.0f, { 4, 3 }, none, true },
        { "ARGB, 6 wide", juce::Image::ARGB, 6, 5, 1.0f, { 4, 3 }, none, true },
        { "ARGB, 7 wide", juce::Image::ARGB, 7, 5, 1.0f, { 4, 3 }, none, true },
        { "ARGB, 9 wide", juce::Image::ARGB, 9, 5, 1.0f, { 4, 3 }, none, true },
        { "ARGB, 61 wide", juce::Image::ARGB, 61, 37, 1.0f, { 0, 0 }, none, true },
        { "RGB target", juce::Image::RGB, 61, 37, 1.0f, { 2, 1 }, none, true },
        // Pictures hanging over every edge of the target.
        { "ARGB, over the edges", juce::Image::ARGB, 90, 70, 1.0f, { -7, -9 }, none, true },
        { "RGB, over the edges", juce::Image::RGB, 90, 70, 1.0f, { -7, -9 }, none, true },
        // The editor's device scales: undoing the scale leaves whole pixels.
        { "scale 2", juce::Image::ARGB, 64, 48, 2.0f, { 6, 4 }, none, true },
        { "scale 1.15", juce::Image::ARGB, 64, 48, 1.15f, { 23, 46 }, none, true },
        { "scale 0.75", juce::Image::RGB, 64, 48, 0.75f, { 3, 9 }, none, true },
        // Clips the repaint manager and the editor's paint make.
        { "a list of rectangles", juce::Image::ARGB, 61, 47, 1.0f, { 1, 1 }, rectangles, true },
        { "the band excluded", juce::Image::ARGB, 61, 47, 1.0f, { 1, 1 }, bandExcluded, true },
        // Where the copies would not be exact: the renderer draws.
        { "a curved clip", juce::Image::ARGB, 61, 47, 1.0f, { 1, 1 }, ellipse, false },
        { "half opacity", juce::Image::ARGB, 61, 47, 1.0f, { 1, 1 }, faded, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = patterned (juce::Image::RGB, c.pictureWidth, c.pictureHeight, 11);
        const auto placement = juce::AffineTransform::translation ((float) c.origin.x, (float) c.origin.y).scaled (1.0f / c.scale);

        auto copied = patterned (c.target, 80, 60, 0).createCopy();
        auto drawn = copied.createCopy();
        const auto untouched = copied.createCopy();

        bool copiedIt = false;
        {
            juce::Graphics g (copied);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            c.clip (g);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            copiedIt = copyOpaqueToDevice (g, picture, placement);
        }
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            c.clip (g);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (picture, placement);
        }

        EXPECT_EQ (copiedIt, c.copies);
        if (c.copies)
            EXPECT_TRUE (sameBytes (copied, drawn));
        else
            EXPECT_TRUE (sameBytes (copied, untouched));
        // The renderer changed something, so the comparison above could tell.
        EXPECT_FALSE (sameBytes (drawn, untouched));
    }
}

TEST (DeviceCopy, DrawsNothingForAFractionalPlacementOrATranslucentPicture)
{
    auto target = patterned (juce::Image::ARGB, 40, 30, 0);
    const auto before = target.createCopy();

    juce::Graphics g (target);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    EXPECT_FALSE (copyOpaqueToDevice (g, patterned (juce::Image::RGB, 10, 10, 3), juce::AffineTransform::translation (2.5f, 1.0f)));
    EXPECT_FALSE (copyOpaqueToDevice (g, patterned (juce::Image::RGB, 10, 10, 3), juce::AffineTransform::scale (1.5f)));
    EXPECT_FALSE (copyOpaqueToDevice (g, patterned (juce::Image::ARGB, 10, 10, 3), {}));
    EXPECT_TRUE (sameBytes (target, before));
}
