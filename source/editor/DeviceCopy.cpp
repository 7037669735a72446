#include "editor/DeviceCopy.h"

#include "editor/Sse2.h"

#include <cmath>
#include <cstring>

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleRegion = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

/** The renderer keeps its current state in a protected member. A pointer to that member,
    formed in a derived class, is the lawful way to read it; this class is never made. */
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static State& of (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
    {
        return *(renderer.*(&RendererState::stack));
    }
};

/** Opaque RGB bytes (blue, green, red) into ARGB pixels with alpha 255, as PixelARGB::set
    takes a PixelRGB. */
void rgbToArgb (juce::uint8* to, const juce::uint8* from, int pixels)
{
    auto* out = reinterpret_cast<juce::uint32*> (to);
    int i = 0;
#if QTARN_SSE2
    // Four pixels a step: the 16 bytes read from each pixel's first byte on, shifted into
    // place, hold it in their low 32 bits. The 16-byte read reaches two pixels past the four.
    const auto opaque = _mm_set1_epi32 ((int) 0xff000000u);
    for (; i + 6 <= pixels; i += 4)
    {
        const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 3 * i));
        const auto ab = _mm_unpacklo_epi32 (v, _mm_srli_si128 (v, 3));
        const auto cd = _mm_unpacklo_epi32 (_mm_srli_si128 (v, 6), _mm_srli_si128 (v, 9));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_or_si128 (_mm_unpacklo_epi64 (ab, cd), opaque));
    }
#endif
    // Four bytes are read for each pixel's three, so the last pixel is left to the byte loop.
    for (; i + 1 < pixels; ++i)
    {
        juce::uint32 v;
        std::memcpy (&v, from + 3 * i, sizeof (v));
        out[i] = (v & 0x00ffffffu) | 0xff000000u;
    }
    for (; i < pixels; ++i)
        out[i] = 0xff000000u | ((juce::uint32) from[3 * i + 2] << 16) | ((juce::uint32) from[3 * i + 1] << 8) | from[3 * i];
}
} // namespace

bool copyOpaqueToDevice (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placement)
{
    if (! picture.isValid() || picture.getFormat() != juce::Image::RGB)
        return false;

    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return false;

    auto& state = RendererState::of (*renderer);
    if (state.clip == nullptr)
        return true; // nothing can be seen: the renderer would draw nothing either

    const auto* region = dynamic_cast<const RectangleRegion*> (state.clip.get());
    const auto target = state.image.getFormat();
    if (region == nullptr || state.fillType.colour.getAlpha() != 0xff || (target != juce::Image::ARGB && target != juce::Image::RGB))
        return false;

    // The renderer's own test for a placement it copies without resampling, and its rounding.
    const auto t = state.transform.getTransformWith (placement);
    if (! State::isOnlyTranslationAllowingError (t, 0.002f))
        return false;

    auto x = (int) (t.getTranslationX() * 256.0f), y = (int) (t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((x | y) & 224) != 0)
        return false;
    x = (x + 128) >> 8;
    y = (y + 128) >> 8;
    const auto area = juce::Rectangle<int> (x, y, picture.getWidth(), picture.getHeight()).getIntersection (state.image.getBounds());

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (state.image, juce::Image::BitmapData::readWrite);
    if (from.pixelStride != 3 || to.pixelStride != (target == juce::Image::RGB ? 3 : 4))
        return false;

    for (const auto& clipped : region->clip)
    {
        const auto r = clipped.getIntersection (area);
        for (int row = r.getY(); row < r.getBottom(); ++row)
        {
            const auto* src = from.getPixelPointer (r.getX() - x, row - y);
            auto* dst = to.getPixelPointer (r.getX(), row);
            if (target == juce::Image::RGB)
                std::memcpy (dst, src, (size_t) (3 * r.getWidth()));
            else
                rgbToArgb (dst, src, r.getWidth());
        }
    }

    return true;
}

void drawAtDevicePixels (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, float scale)
{
    // Undoing the device scale leaves a whole-pixel translation, so the copy is exact; low
    // quality only matters where float rounding leaves the scale a hair away from 1.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto placement = juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale);
    if (! copyOpaqueToDevice (g, picture, placement))
        g.drawImageTransformed (picture, placement);
}
