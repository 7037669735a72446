#include "editor/CachedLayer.h"

void CachedLayer::prepare (float scale, juce::Rectangle<float> area, bool opaque)
{
    const auto device = (area * scale).getSmallestIntegerContainer();
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;

    if (image.isValid() && image.getFormat() == format && image.getBounds() == device.withZeroOrigin())
        image.clear (image.getBounds());
    else
        image = juce::Image (format, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);

    origin = device.getPosition();
    drawnScale = scale;
    drawnArea = area;
    drawnOpaque = opaque;
}

void CachedLayer::blit (juce::Graphics& g) const
{
    // Undoing the device scale leaves a whole-pixel translation, so the copy is exact; low
    // quality only matters where float rounding leaves the scale a hair away from 1.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y)
                                       .scaled (1.0f / drawnScale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}
