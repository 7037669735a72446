#include "editor/Backdrop.h"

#include "editor/EditorLayout.h"
#include "look/Art.h"

#if QTARN_HAS_ART
 #include <BinaryData.h>
#endif

namespace
{
using namespace editorLayout;

/** Row 580 of the nave picture's 809 is the far end of its floor, as a 32-bit float. */
constexpr float naveFloorRow = 0.716934502f;

/** Scales an image uniformly so that it covers the whole editor, cutting the overflow
    equally on both sides. */
juce::AffineTransform coverEditor (const juce::Image& image)
{
    const auto iw = (float) image.getWidth(), ih = (float) image.getHeight();
    const auto s = juce::jmax ((float) width / iw, (float) height / ih);
    return juce::AffineTransform::scale (s).translated (((float) width - iw * s) * 0.5f, ((float) height - ih * s) * 0.5f);
}

const juce::Image& layerArt (Backdrop::Layer layer)
{
    switch (layer)
    {
        case Backdrop::stone: return suite::art (suite::Art::bgstone);
        case Backdrop::veins: return suite::art (suite::Art::bgveins);
        case Backdrop::nave: break;
    }
    return Backdrop::naveImage();
}
} // namespace

const juce::Image& Backdrop::naveImage()
{
#if QTARN_HAS_ART
    static const juce::Image image = juce::ImageCache::getFromMemory (BinaryData::nave_png, BinaryData::nave_pngSize);
#else
    static const juce::Image image;
#endif
    return image;
}

void Backdrop::drawDirect (juce::Graphics& g, Layer layer)
{
    const auto& image = layerArt (layer);

    if (! image.isValid())
        return;

    if (layer != nave)
    {
        g.drawImageTransformed (image, coverEditor (image));
        return;
    }

    // The nave fills the band's width, its floor's far end at 62 % of the band's height.
    const auto s = band.getWidth() / (float) image.getWidth();
    const auto top = band.getY() + 0.62f * band.getHeight() - naveFloorRow * (float) image.getHeight() * s;
    g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated (band.getX(), top));
}

void Backdrop::drawBase (juce::Graphics& g)
{
    if (! cached)
    {
        g.fillAll (juce::Colours::black);
        g.setOpacity (1.0f);
        drawDirect (g, stone);
        return;
    }

    // The cached stone is already on black and covers the editor, so one copy does both.
    const auto& c = layerFor (g, stone);
    blit (g, c, cacheScale, 1.0f);
}

void Backdrop::draw (juce::Graphics& g, Layer layer, float opacity)
{
    if (! cached)
    {
        g.setOpacity (opacity);
        drawDirect (g, layer);
        g.setOpacity (1.0f);
        return;
    }

    blit (g, layerFor (g, layer), cacheScale, opacity);
}

const Backdrop::Cached& Backdrop::layerFor (juce::Graphics& g, Layer layer)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (scale != cacheScale)
        rebuild (scale);

    return layers[(size_t) layer];
}

void Backdrop::blit (juce::Graphics& g, const Cached& c, float scale, float opacity)
{
    if (c.image.isValid())
    {
        // Undoing the device scale leaves a whole-pixel translation, which the renderer copies.
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (opacity);
        g.drawImageTransformed (c.image, juce::AffineTransform::translation ((float) c.origin.x, (float) c.origin.y)
                                             .scaled (1.0f / scale));
    }

    g.setOpacity (1.0f);
}

void Backdrop::rebuild (float scale)
{
    cacheScale = scale;

    for (int i = 0; i < (int) layers.size(); ++i)
    {
        const auto layer = (Layer) i;
        auto& c = layers[(size_t) i];
        c = {};

        // The base layer is stone on black, and always exists so that it can stand in for the
        // black fill; the nave is opaque too. Only the veins need an alpha channel.
        if (layer != stone && ! layerArt (layer).isValid())
            continue;

        auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        if (layer == nave)
            area = band;

        const auto device = (area * scale).getSmallestIntegerContainer();
        c.origin = device.getPosition();
        c.image = juce::Image (layer == veins ? juce::Image::ARGB : juce::Image::RGB, device.getWidth(), device.getHeight(), true);

        juce::Graphics cg (c.image);
        cg.addTransform (juce::AffineTransform::scale (scale).translated ((float) -c.origin.x, (float) -c.origin.y));
        cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (layer == nave)
            cg.reduceClipRegion (band.toNearestInt());

        drawDirect (cg, layer);
    }
}
