/*
 * Backs the CachedLayer templates. prepare sizes the image to the device pixels that area covers
 * and records what it is drawn for, copyToFrame duplicates the layer so an overlay can be drawn
 * over the copy, and blit places a picture at the recorded origin.
 */
#include "editor/CachedLayer.h"

#include "editor/DeviceCopy.h"

#include <cstring>

void CachedLayer::prepare (float scale, juce::Rectangle<float> area, bool opaque)
{
    // Example: area x 0.25, width 10.5, at scale 2 spans device 0.5 to 21.5, so the container is
    // 22 pixels from x 0.
    const auto device = (area * scale).getSmallestIntegerContainer();
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;

    // A reused image is cleared, so that a translucent layer starts again from transparent black.
    if (image.isValid() && image.getFormat() == format && image.getBounds() == device.withZeroOrigin())
        image.clear (image.getBounds());
    else
        image = juce::Image (format, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);

    origin = device.getPosition();
    drawnScale = scale;
    drawnArea = area;
    drawnOpaque = opaque;
}

void CachedLayer::copyToFrame()
{
    if (! frame.isValid() || frame.getBounds() != image.getBounds() || frame.getFormat() != image.getFormat())
        frame = juce::Image (image.getFormat(), image.getWidth(), image.getHeight(), false);

    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (frame, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (image.getWidth() * from.pixelStride));
}

void CachedLayer::blit (juce::Graphics& g, const juce::Image& picture) const
{
    g.setOpacity (1.0f);
    drawAtDevicePixels (g, picture, origin, drawnScale);
    // The copy has already set low quality inside its own saved state; this gives the caller the
    // high quality that draw promises.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}
