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
    case Backdrop::stone:
        return suite::art (suite::Art::bgstone);
    case Backdrop::veins:
        return suite::art (suite::Art::bgveins);
    case Backdrop::nave:
        break;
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

    if (!image.isValid())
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

void Backdrop::drawStoneAndVeins (juce::Graphics& g, float darkness, float veinOpacity)
{
    const auto darkColour = juce::Colours::black.withAlpha (darkness);

    if (!cached)
    {
        g.fillAll (juce::Colours::black);
        g.setOpacity (1.0f);
        drawDirect (g, stone);
        g.setColour (darkColour);
        g.fillRect (juce::Rectangle<int> (width, height));
        draw (g, veins, veinOpacity);
        return;
    }

    layerFor (g, stone);

    // The alpha bytes the renderer itself would use for the fill and for the opacity.
    const int darkAlpha = darkColour.getAlpha();
    const int veinAlpha = juce::Colours::black.withAlpha (veinOpacity).getAlpha();

    if (darkAlpha != composedDark || veinAlpha != composedVeins)
        compose (darkAlpha, veinAlpha);

    blit (g, composite, cacheScale, 1.0f);
}

void Backdrop::compose (int darkAlpha, int veinAlpha)
{
    composedDark = darkAlpha;
    composedVeins = veinAlpha;

    const auto& stoneImage = layers[(size_t) stone].image;
    const auto& veinImage = layers[(size_t) veins].image;

    if (!composite.image.isValid() || composite.image.getBounds() != stoneImage.getBounds())
        composite = { juce::Image (juce::Image::RGB, stoneImage.getWidth(), stoneImage.getHeight(), false), layers[(size_t) stone].origin };

    const juce::Image::BitmapData from (stoneImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (composite.image, juce::Image::BitmapData::writeOnly);
    jassert (from.pixelStride == 3 && to.pixelStride == 3);

    // The renderer's own integer blends: a black fill at darkAlpha, then the premultiplied
    // veins scaled by veinAlpha + 1, so the copy matches the layers drawn one by one.
    const auto keep = (juce::uint16) (256 - darkAlpha);
    const auto extra = (juce::uint16) (veinAlpha + 1);
    const auto rowBytes = 3 * stoneImage.getWidth();
    const auto hasVeins = veinColour.size() == (size_t) (rowBytes * stoneImage.getHeight());

    for (int y = 0; y < stoneImage.getHeight(); ++y)
    {
        if (hiddenRows.contains (y))
            continue;

        const auto* s = from.getLinePointer (y);
        auto* d = to.getLinePointer (y);

        if (!hasVeins)
        {
            for (int i = 0; i < rowBytes; ++i)
                d[i] = (juce::uint8) ((s[i] * keep) >> 8);
            continue;
        }

        const auto* colour = veinColour.data() + (size_t) y * (size_t) rowBytes;
        const auto* cover = veinCover.data() + (size_t) y * (size_t) rowBytes;

        for (int i = 0; i < rowBytes; ++i)
        {
            const juce::uint16 dark = (juce::uint16) ((s[i] * keep) >> 8);
            const juce::uint16 left = (juce::uint16) (256 - ((extra * cover[i]) >> 8));
            const juce::uint16 sum = (juce::uint16) (((extra * colour[i]) >> 8) + ((dark * left) >> 8));
            d[i] = (juce::uint8) std::min<juce::uint16> (255, sum);
        }
    }
}

void Backdrop::draw (juce::Graphics& g, Layer layer, float opacity)
{
    if (!cached)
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
    composedDark = composedVeins = -1;
    hiddenRows = juce::Range<int> ((int) std::ceil (band.getY() * scale), (int) std::floor (band.getBottom() * scale));

    for (int i = 0; i < (int) layers.size(); ++i)
    {
        const auto layer = (Layer) i;
        auto& c = layers[(size_t) i];
        c = {};

        // The base layer is stone on black, and always exists so that it can stand in for the
        // black fill; the nave is opaque too. Only the veins need an alpha channel.
        if (layer != stone && !layerArt (layer).isValid())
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

    veinColour.clear();
    veinCover.clear();

    if (const auto& v = layers[(size_t) veins].image; v.isValid())
    {
        const juce::Image::BitmapData pixels (v, juce::Image::BitmapData::readOnly);
        veinColour.resize ((size_t) (3 * v.getWidth() * v.getHeight()));
        veinCover.resize (veinColour.size());
        size_t i = 0;

        for (int y = 0; y < v.getHeight(); ++y)
        {
            const auto* p = pixels.getLinePointer (y);
            for (int x = 0; x < v.getWidth(); ++x, p += pixels.pixelStride)
                for (int c = 0; c < 3; ++c, ++i)
                {
                    veinColour[i] = p[c];
                    veinCover[i] = p[3];
                }
        }
    }
}
