#include "editor/Backdrop.h"

#include "editor/DeviceCopy.h"
#include "editor/EditorLayout.h"
#include "editor/Sse2.h"
#include "look/Art.h"
#include "look/Palette.h"

#include <cstring>
#include <optional>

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

int Backdrop::darkAlphaOf (float darkness)
{
    // The alpha bytes the renderer itself would use for the fill and for the opacity.
    return juce::Colours::black.withAlpha (darkness).getAlpha();
}

int Backdrop::veinAlphaOf (float veinOpacity)
{
    return juce::Colours::black.withAlpha (veinOpacity).getAlpha();
}

void Backdrop::drawStoneAndVeins (juce::Graphics& g, float darkness, float veinOpacity)
{
    if (! cached)
    {
        g.fillAll (juce::Colours::black);
        g.setOpacity (1.0f);
        drawDirect (g, stone);
        g.setColour (juce::Colours::black.withAlpha (darkness));
        g.fillRect (juce::Rectangle<int> (width, height));
        draw (g, veins, veinOpacity);
        return;
    }

    layerFor (g, stone);

    const auto darkAlpha = darkAlphaOf (darkness), veinAlpha = veinAlphaOf (veinOpacity);
    if (darkAlpha != composedDark || veinAlpha != composedVeins)
        compose (darkAlpha, veinAlpha, nullptr);

    blit (g, composite, cacheScale, 1.0f);
}

juce::RectangleList<int> Backdrop::update (float darkness, float veinOpacity)
{
    const auto darkAlpha = darkAlphaOf (darkness), veinAlpha = veinAlphaOf (veinOpacity);
    juce::RectangleList<int> areas;

    if (darkAlpha == composedDark && veinAlpha == composedVeins)
        return areas;

    if (! cached || cacheScale <= 0.0f || ! layers[(size_t) stone].image.isValid())
    {
        composedDark = darkAlpha;
        composedVeins = veinAlpha;
        areas.add ({ width, height });
        return areas;
    }

    compose (darkAlpha, veinAlpha, &changedTiles);

    // Each run of changed tiles in a tile row, taken back to design units, rounded outwards.
    // Runs a few tiles apart are taken as one: every rectangle is a request of its own to the
    // window system, and a short stretch of unchanged stone costs less to paint again.
    constexpr int joinedGap = 4;
    const auto& image = layers[(size_t) stone].image;
    const auto across = (image.getWidth() + tileWidth - 1) / tileWidth;
    const auto down = (image.getHeight() + tileHeight - 1) / tileHeight;
    const auto origin = composite.origin;

    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across;)
        {
            if (changedTiles[(size_t) (ty * across + tx)] == 0)
            {
                ++tx;
                continue;
            }

            const auto first = tx;
            for (auto last = tx; tx < across && tx - last <= joinedGap; ++tx)
                if (changedTiles[(size_t) (ty * across + tx)] != 0)
                    last = tx;
            // tx is now joinedGap + 1 past the run's last changed tile, or at the row's end.
            while (tx > first + 1 && changedTiles[(size_t) (ty * across + tx - 1)] == 0)
                --tx;

            const juce::Rectangle<float> device ((float) (origin.x + first * tileWidth), (float) (origin.y + ty * tileHeight),
                                                 (float) ((tx - first) * tileWidth), (float) tileHeight);
            areas.add ((device / cacheScale).getSmallestIntegerContainer().getIntersection ({ width, height }));
        }

    return areas;
}

namespace
{
/** One row of the composite: the stone darkened by keep / 256, then the premultiplied veins
    scaled by extra / 256 over it. Returns nothing; flags in tiles (one per tileBytes bytes)
    every tile in which a byte of `to` changed. */
void composeRow (const juce::uint8* stone, const juce::uint8* colour, const juce::uint8* cover, juce::uint8* to, int bytes,
                 juce::uint16 keep, juce::uint16 extra, juce::uint8* tiles, int tileBytes)
{
    int i = 0;
#if QTARN_SSE2
    const auto zero = _mm_setzero_si128();
    const auto vkeep = _mm_set1_epi16 ((short) keep), vextra = _mm_set1_epi16 ((short) extra);
    const auto v256 = _mm_set1_epi16 (256);

    const auto half = [&] (__m128i s, __m128i c, __m128i v) {
        const auto dark = _mm_srli_epi16 (_mm_mullo_epi16 (s, vkeep), 8);
        if (colour == nullptr)
            return dark;
        const auto left = _mm_sub_epi16 (v256, _mm_srli_epi16 (_mm_mullo_epi16 (vextra, v), 8));
        return _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (vextra, c), 8), _mm_srli_epi16 (_mm_mullo_epi16 (dark, left), 8));
    };

    for (; i + 16 <= bytes; i += 16)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (stone + i));
        auto c = zero, v = zero;
        if (colour != nullptr)
        {
            c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colour + i));
            v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (cover + i));
        }
        const auto lo = half (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (c, zero), _mm_unpacklo_epi8 (v, zero));
        const auto hi = half (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (c, zero), _mm_unpackhi_epi8 (v, zero));
        // Packing saturates at 255, as the renderer's sum is limited.
        const auto result = _mm_packus_epi16 (lo, hi);
        auto* d = reinterpret_cast<__m128i*> (to + i);

        if (tiles != nullptr && _mm_movemask_epi8 (_mm_cmpeq_epi8 (result, _mm_loadu_si128 (d))) != 0xffff)
            tiles[i / tileBytes] = tiles[(i + 15) / tileBytes] = 1;

        _mm_storeu_si128 (d, result);
    }
#endif

    for (; i < bytes; ++i)
    {
        const auto dark = (juce::uint16) ((stone[i] * keep) >> 8);
        auto value = dark;
        if (colour != nullptr)
        {
            const auto left = (juce::uint16) (256 - ((extra * cover[i]) >> 8));
            value = (juce::uint16) std::min (255, ((extra * colour[i]) >> 8) + ((dark * left) >> 8));
        }
        if (tiles != nullptr && to[i] != (juce::uint8) value)
            tiles[i / tileBytes] = 1;
        to[i] = (juce::uint8) value;
    }
}
} // namespace

namespace
{
/** to[i] = (from[i] extra) >> 8, as the renderer scales an opaque image's bytes. */
void scaleBytes (juce::uint8* to, const juce::uint8* from, int bytes, juce::uint16 extra)
{
    int i = 0;
#if QTARN_SSE2
    const auto zero = _mm_setzero_si128(), vextra = _mm_set1_epi16 ((short) extra);
    for (; i + 16 <= bytes; i += 16)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + i));
        const auto lo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (s, zero), vextra), 8);
        const auto hi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (s, zero), vextra), 8);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + i), _mm_packus_epi16 (lo, hi));
    }
#endif
    for (; i < bytes; ++i)
        to[i] = (juce::uint8) ((extra * from[i]) >> 8);
}

/** to[i] = min (255, add[i] + ((to[i] keep[i]) >> 8)): a premultiplied colour blended over
    the bytes, as the renderer blends one; keep is 256 less the colour's alpha, per byte. */
void blendBytes (juce::uint8* to, const juce::uint8* add, const juce::uint16* keep, int bytes)
{
    int i = 0;
#if QTARN_SSE2
    const auto zero = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16)
    {
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (to + i));
        const auto a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (add + i));
        const auto k0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (keep + i));
        const auto k1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (keep + i + 8));
        const auto lo = _mm_add_epi16 (_mm_unpacklo_epi8 (a, zero), _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), k0), 8));
        const auto hi = _mm_add_epi16 (_mm_unpackhi_epi8 (a, zero), _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), k1), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + i), _mm_packus_epi16 (lo, hi));
    }
#endif
    for (; i < bytes; ++i)
        to[i] = (juce::uint8) std::min (255u, (juce::uint32) add[i] + ((to[i] * (juce::uint32) keep[i]) >> 8));
}
} // namespace

void Backdrop::compose (int darkAlpha, int veinAlpha, std::vector<juce::uint8>* changed)
{
    composedDark = darkAlpha;
    composedVeins = veinAlpha;

    const auto& stoneImage = layers[(size_t) stone].image;
    const auto w = stoneImage.getWidth(), h = stoneImage.getHeight();
    const auto across = (w + tileWidth - 1) / tileWidth;

    const auto tiles = (size_t) (across * ((h + tileHeight - 1) / tileHeight));

    if (! composite.image.isValid() || composite.image.getBounds() != stoneImage.getBounds())
    {
        composite = { juce::Image (juce::Image::RGB, w, h, false), layers[(size_t) stone].origin };

        // A new picture: all of it is news, with nothing to compare against.
        if (changed != nullptr)
            changed->assign (tiles, 1);
        changed = nullptr;
    }
    else if (changed != nullptr)
    {
        changed->assign (tiles, 0);
    }

    const juce::Image::BitmapData from (stoneImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (composite.image, juce::Image::BitmapData::readWrite);
    jassert (from.pixelStride == 3 && to.pixelStride == 3);

    // The renderer's own integer blends: a black fill at darkAlpha, then the premultiplied
    // veins scaled by veinAlpha + 1, so the copy matches the layers drawn one by one.
    const auto keep = (juce::uint16) (256 - darkAlpha);
    const auto extra = (juce::uint16) (veinAlpha + 1);
    const auto rowBytes = 3 * w;
    const auto hasVeins = veinColour.size() == (size_t) (rowBytes * h);

    for (int y = 0; y < h; ++y)
    {
        if (hiddenRows.contains (y))
            continue;

        const auto offset = (size_t) y * (size_t) rowBytes;
        composeRow (from.getLinePointer (y), hasVeins ? veinColour.data() + offset : nullptr, hasVeins ? veinCover.data() + offset : nullptr,
                    to.getLinePointer (y), rowBytes, keep, extra,
                    changed != nullptr ? changed->data() + (size_t) ((y / tileHeight) * across) : nullptr, 3 * tileWidth);
    }
}

namespace
{
juce::ColourGradient bandGlow (float glow)
{
    const juce::Point<float> heart { band.getCentreX(), band.getY() + 0.62f * band.getHeight() };
    const auto reach = 260.0f + 160.0f * glow;
    return { suite::red.withAlpha (0.05f + 0.3f * glow), heart, juce::Colours::transparentBlack, heart.translated (reach, 0.0f), true };
}

juce::ColourGradient bandSides()
{
    juce::ColourGradient sides (juce::Colours::black.withAlpha ((juce::uint8) 0xbf), band.getX(), 0.0f,
                                juce::Colours::black.withAlpha ((juce::uint8) 0xbf), band.getRight(), 0.0f, false);
    sides.addColour (0.18, juce::Colours::transparentBlack);
    sides.addColour (0.82, juce::Colours::transparentBlack);
    return sides;
}

void fillBandSides (juce::Graphics& g)
{
    g.setGradientFill (bandSides());
    g.fillRect (band.withWidth (0.18f * band.getWidth()));
    g.fillRect (band.withTrimmedLeft (0.82f * band.getWidth()));
}
} // namespace

void Backdrop::drawBandDirect (juce::Graphics& g, float glow)
{
    g.setColour (juce::Colours::black);
    g.fillRect (band);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (band.toNearestInt());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    draw (g, nave, 0.38f + 0.62f * glow);

    // Both gradients are transparent beyond their coloured parts, so only those are filled.
    const auto gradient = bandGlow (glow);
    const auto reach = gradient.point1.getDistanceFrom (gradient.point2);
    g.setGradientFill (gradient);
    g.fillRect (band.getIntersection (juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (gradient.point1)));

    fillBandSides (g);
}

void Backdrop::composeBand (juce::Image& image, juce::Point<int> origin, float scale, float glow)
{
    if (scale != cacheScale)
        rebuild (scale);

    const juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);
    jassert (to.pixelStride == 3);
    const auto w = image.getWidth(), h = image.getHeight();

    // Black under the nave at the opacity's alpha byte, as the renderer scales an opaque
    // image into a clipped area: by (255 (alpha + 1)) >> 8 / 256, copying from 254 up.
    const auto& naveLayer = layers[(size_t) nave];
    const auto level = (255u * ((juce::uint32) juce::Colours::black.withAlpha (0.38f + 0.62f * glow).getAlpha() + 1)) >> 8;
    const auto extra = level >= 0xfe ? 256u : level;

    // Where the nave's picture lies in the band: the rest stays black.
    auto naveRows = juce::Range<int>(), naveColumns = juce::Range<int>();
    std::optional<juce::Image::BitmapData> from;
    auto naveShift = juce::Point<int>();
    if (naveLayer.image.isValid())
    {
        from.emplace (naveLayer.image, juce::Image::BitmapData::readOnly);
        naveShift = origin - naveLayer.origin;
        naveColumns = { juce::jlimit (0, w, -naveShift.x), juce::jlimit (0, w, naveLayer.image.getWidth() - naveShift.x) };
        naveRows = { juce::jlimit (0, h, -naveShift.y), juce::jlimit (0, h, naveLayer.image.getHeight() - naveShift.y) };
    }

    // The glow, point by point as the renderer's radial gradient finds its colours: the
    // device pixel's corner taken back to design units, its distance from the heart looked
    // up in the gradient's own table.
    const auto gradient = bandGlow (glow);
    const auto toDevice = juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y).translated (-0.5f, -0.5f);
    // The table's last entry is the colour at the radius and beyond.
    const auto last = gradient.createLookupTable (toDevice, glowTable) - 1;
    const auto back = toDevice.inverted();
    const auto maxDist = (double) gradient.point1.getDistanceSquaredFrom (gradient.point2);
    const auto invScale = last / std::sqrt (maxDist);
    const auto reach = std::sqrt (maxDist);
    const double gx = gradient.point1.x, gy = gradient.point1.y;
    glowIndex.resize ((size_t) w);
    // One spare byte and word at the end, for the last column's whole-word writes.
    glowAdd.resize ((size_t) (3 * w + 1));
    glowKeep.resize ((size_t) (3 * w + 1));

    // Each entry as the bytes it adds (blue, green, red) and the 256 less its alpha it keeps
    // of each, in words whose fourth part is spare.
    glowAddWords.resize ((size_t) last + 1);
    glowKeepWords.resize ((size_t) last + 1);
    for (int i = 0; i <= last; ++i)
    {
        const auto& src = glowTable[i];
        const juce::uint8 bytes[4] { src.getBlue(), src.getGreen(), src.getRed(), 0 };
        const auto k = (juce::uint16) (0x100 - src.getAlpha());
        const juce::uint16 keeps[4] { k, k, k, 0 };
        std::memcpy (&glowAddWords[(size_t) i], bytes, sizeof (bytes));
        std::memcpy (&glowKeepWords[(size_t) i], keeps, sizeof (keeps));
    }

    // The darkened sides depend on the column alone: one row of them drawn by the renderer
    // gives every column's alpha.
    juce::Image sides (juce::Image::ARGB, w, 1, true);
    {
        juce::Graphics sg (sides);
        sg.addTransform (juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -(origin.y + h / 2)));
        fillBandSides (sg);
    }
    // Black over the bytes: nothing added, (256 - alpha) / 256 kept, per byte of the row,
    // blended only in the runs of columns the sides reach.
    {
        const juce::Image::BitmapData side (sides, juce::Image::BitmapData::readOnly);
        sideKeep.assign ((size_t) (3 * w), 256);
        sideRuns.clear();
        for (int x = 0; x < w; ++x)
            if (const auto a = reinterpret_cast<const juce::PixelARGB*> (side.getPixelPointer (x, 0))->getAlpha(); a != 0)
            {
                sideKeep[(size_t) (3 * x)] = sideKeep[(size_t) (3 * x + 1)] = sideKeep[(size_t) (3 * x + 2)] = (juce::uint16) (0x100 - a);
                if (! sideRuns.empty() && sideRuns.back().getEnd() == x)
                    sideRuns.back().setEnd (x + 1);
                else
                    sideRuns.push_back ({ x, x + 1 });
            }
    }
    sideAdd.assign ((size_t) (3 * w), 0);

    // Each row goes through every step while it is in the cache: the nave, the glow over
    // it, then the sides.
    for (int y = 0; y < h; ++y)
    {
        auto* d = to.getLinePointer (y);

        if (naveRows.contains (y))
        {
            std::fill (d, d + 3 * naveColumns.getStart(), (juce::uint8) 0);
            std::fill (d + 3 * naveColumns.getEnd(), d + 3 * w, (juce::uint8) 0);

            const auto* src = from->getLinePointer (y + naveShift.y) + 3 * (naveColumns.getStart() + naveShift.x);
            const auto bytes = 3 * naveColumns.getLength();
            if (extra == 256u)
                std::memcpy (d + 3 * naveColumns.getStart(), src, (size_t) bytes);
            else
                scaleBytes (d + 3 * naveColumns.getStart(), src, bytes, (juce::uint16) extra);
        }
        else
            std::fill (d, d + 3 * w, (juce::uint8) 0);

        const auto lineX = (double) back.mat01 * y + back.mat02 - gx;
        const auto lineY = (double) back.mat11 * y + back.mat12 - gy;
        if (std::abs (lineY) < reach + 1.0)
        {
            // Only the columns the circle can reach; the rest of the table's last entry is clear.
            const auto half = (reach + 1.0) / (double) back.mat00;
            const auto centre = -lineX / (double) back.mat00;
            const auto x0 = juce::jlimit (0, w, (int) std::floor (centre - half));
            const auto x1 = juce::jlimit (0, w, (int) std::ceil (centre + half) + 1);

            // Distances first, in a loop the compiler can vectorise; in single precision an
            // index now and then lands on the neighbouring entry, a fraction of a level away.
            auto* index = glowIndex.data();
            const auto m00 = (float) back.mat00, m10 = (float) back.mat10, lx = (float) lineX, ly = (float) lineY;
            const auto limit = (float) maxDist, toIndex = (float) invScale;

            // Beyond the radius the distance is held at it, which finds the clear last entry.
            int x = x0;
#if QTARN_SSE2
            const auto vm00 = _mm_set1_ps (m00), vm10 = _mm_set1_ps (m10), vlx = _mm_set1_ps (lx), vly = _mm_set1_ps (ly);
            const auto vlimit = _mm_set1_ps (limit), vscale = _mm_set1_ps (toIndex), vhalf = _mm_set1_ps (0.5f);
            for (; x + 4 <= x1; x += 4)
            {
                const auto xs = _mm_cvtepi32_ps (_mm_setr_epi32 (x, x + 1, x + 2, x + 3));
                const auto px = _mm_add_ps (_mm_mul_ps (vm00, xs), vlx), py = _mm_add_ps (_mm_mul_ps (vm10, xs), vly);
                const auto dist = _mm_min_ps (_mm_add_ps (_mm_mul_ps (px, px), _mm_mul_ps (py, py)), vlimit);
                const auto r = _mm_add_ps (_mm_mul_ps (_mm_sqrt_ps (dist), vscale), vhalf);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (index + x), _mm_cvttps_epi32 (r));
            }
#endif
            for (; x < x1; ++x)
            {
                const auto px = m00 * (float) x + lx, py = m10 * (float) x + ly;
                index[x] = (int) (std::sqrt (juce::jmin (px * px + py * py, limit)) * toIndex + 0.5f);
            }

            // The colours looked up a pixel at a time, as whole words that each column writes
            // over the spare end of the one before, then blended in one vectorised pass; a
            // clear entry adds nothing and keeps everything.
            auto* add = glowAdd.data();
            auto* keep = glowKeep.data();
            for (int column = x0; column < x1; ++column)
            {
                const auto entry = (size_t) juce::jmin (last, index[column]);
                std::memcpy (add + 3 * column, &glowAddWords[entry], sizeof (juce::uint32));
                std::memcpy (keep + 3 * column, &glowKeepWords[entry], sizeof (juce::uint64));
            }
            blendBytes (d + 3 * x0, add + 3 * x0, keep + 3 * x0, 3 * (x1 - x0));
        }

        for (const auto& run : sideRuns)
            blendBytes (d + 3 * run.getStart(), sideAdd.data(), sideKeep.data() + 3 * run.getStart(), 3 * run.getLength());
    }

    // At a fractional scale the band's first and last device rows are only partly inside it.
    // There the renderer's own drawing, which blends at that coverage, keeps the copy of the
    // layer close to the direct drawing; it costs two rows.
    const auto redrawRow = [&] (int y) {
        if (y < 0 || y >= h)
            return;
        std::fill (to.getLinePointer (y), to.getLinePointer (y) + 3 * w, (juce::uint8) 0);
        juce::Graphics rg (image);
        rg.reduceClipRegion (0, y, w, 1);
        rg.addTransform (juce::AffineTransform::scale (scale).translated ((float) -origin.x, (float) -origin.y));
        drawBandDirect (rg, glow);
    };
    const auto top = band.getY() * scale, bottom = band.getBottom() * scale;
    if (std::floor (top) != top)
        redrawRow ((int) std::floor (top) - origin.y);
    if (std::floor (bottom) != bottom)
        redrawRow ((int) std::floor (bottom) - origin.y);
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
        g.setOpacity (opacity);
        drawAtDevicePixels (g, c.image, c.origin, scale);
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
