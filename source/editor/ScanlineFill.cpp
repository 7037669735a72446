#include "editor/ScanlineFill.h"

#include "editor/Sse2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int unit = 256; // sub-pixel steps per pixel, across and down

/** Blends one premultiplied colour over n pixels as PixelRGB::blend does, byte for byte:
    min (255, colour + ((byte (256 - alpha)) >> 8)). */
void blendRun (juce::PixelRGB* pixels, int n, juce::PixelARGB colour)
{
    auto* bytes = reinterpret_cast<juce::uint8*> (pixels);
    int i = 0;
#if QTARN_SSE2
    static_assert (sizeof (juce::PixelRGB) == 3);
    const auto total = 3 * n;
    if (total >= 48)
    {
        // Three registers hold the colour's bytes in the order of 16 pixels in memory.
        alignas (16) juce::uint8 pattern[48];
        juce::PixelRGB one;
        one.set (colour);
        for (int k = 0; k < 16; ++k)
            std::memcpy (pattern + 3 * k, &one, 3);
        const auto zero = _mm_setzero_si128();
        const auto keep = _mm_set1_epi16 ((short) (0x100 - colour.getAlpha()));
        __m128i add[3][2];
        for (int k = 0; k < 3; ++k)
        {
            const auto c = _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 16 * k));
            add[k][0] = _mm_unpacklo_epi8 (c, zero);
            add[k][1] = _mm_unpackhi_epi8 (c, zero);
        }
        for (; i + 48 <= total; i += 48)
            for (int k = 0; k < 3; ++k)
            {
                auto* p = reinterpret_cast<__m128i*> (bytes + i + 16 * k);
                const auto d = _mm_loadu_si128 (p);
                const auto lo = _mm_add_epi16 (add[k][0], _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keep), 8));
                const auto hi = _mm_add_epi16 (add[k][1], _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keep), 8));
                _mm_storeu_si128 (p, _mm_packus_epi16 (lo, hi));
            }
    }
#endif
    for (auto* p = pixels + i / 3; p < pixels + n; ++p)
        p->blend (colour);
}
} // namespace

void ScanlineFill::start (juce::Rectangle<int> bounds)
{
    area = bounds;
    if ((int) rows.size() < area.getHeight())
        rows.resize ((size_t) area.getHeight());
    for (int y = firstRow; y <= lastRow; ++y)
        rows[(size_t) y].clear();
    firstRow = area.getHeight();
    lastRow = -1;
}

void ScanlineFill::addPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    nonZero = path.isUsingNonZeroWinding();

    const auto left = unit * area.getX(), right = unit * area.getRight();
    const auto top = unit * area.getY(), height = unit * area.getHeight();

    juce::PathFlatteningIterator segment (path, transform);

    while (segment.next())
    {
        auto y1 = juce::roundToInt (segment.y1 * 256.0f) - top;
        auto y2 = juce::roundToInt (segment.y2 * 256.0f) - top;
        if (y1 == y2)
            continue;

        // Down the edge in steps of at most a row, shorter where it is flat, each step
        // crossing at the x of its middle: the renderer's sampling, kept so its pixels stay.
        const auto startY = y1;
        auto direction = -1;
        if (y1 > y2)
        {
            std::swap (y1, y2);
            direction = 1;
        }
        y1 = std::max (y1, 0);
        y2 = std::min (y2, height);
        if (y1 >= y2)
            continue;

        const double startX = 256.0f * segment.x1;
        const double slope = (segment.x2 - segment.x1) / (segment.y2 - segment.y1);
        const auto stepSize = juce::jlimit (1, unit, unit / (1 + (int) std::abs (slope)));

        firstRow = std::min (firstRow, y1 / unit);
        lastRow = std::max (lastRow, (y2 - 1) / unit);

        do
        {
            const auto step = std::min ({ stepSize, y2 - y1, unit - (y1 & (unit - 1)) });
            const auto x = juce::jlimit (left, right - 1, juce::roundToInt (startX + slope * ((y1 + (step >> 1)) - startY)));
            rows[(size_t) (y1 / unit)].push_back ({ x, direction * step });
            y1 += step;
        } while (y1 < y2);
    }
}

template <typename Painter>
void ScanlineFill::paint (juce::Image& image, juce::Point<int> origin, Painter& painter)
{
    jassert (image.getFormat() == juce::Image::RGB);
    jassert (image.getBounds().withPosition (origin).contains (area));
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = firstRow; y <= lastRow; ++y)
    {
        auto& row = rows[(size_t) y];
        if (row.size() < 2)
            continue;

        // Edges are added in path order, so a row often arrives sorted already.
        if (! std::is_sorted (row.begin(), row.end()))
            std::sort (row.begin(), row.end());

        // Crossings at one x merge; the winding after them, made a level, holds up to the next.
        const auto count = row.size();
        size_t next = 0;
        int winding = 0;
        const auto merged = [&] (int& x) {
            x = row[next].x;
            for (; next < count && row[next].x == x; ++next)
                winding += row[next].level;
            auto level = std::abs (winding);
            if (level >= unit)
            {
                if (nonZero)
                    level = 255;
                else if ((level &= 511) >= unit)
                    level = 511 - level;
            }
            return level;
        };

        int x;
        auto level = merged (x);
        if (next == count)
            continue;

        const auto deviceY = area.getY() + y;
        auto* line = reinterpret_cast<juce::PixelRGB*> (data.getLinePointer (deviceY - origin.y)) - origin.x;
        painter.setRow (deviceY);

        // The coverage of a pixel is the sum over its runs of level times the run's width in
        // 1/256 of a pixel; whole pixels inside one run take the run's level.
        const auto plot = [&] (int px, int cover) {
            if (cover >= 255)
                painter.full (line[px], px);
            else if (cover > 0)
                painter.partial (line[px], px, cover);
        };

        auto sum = 0;
        while (next < count)
        {
            int end;
            const auto endLevel = merged (end);

            if (end / unit == x / unit)
                sum += (end - x) * level;
            else
            {
                sum += (unit - (x & (unit - 1))) * level;
                plot (x / unit, sum / unit);

                if (const auto from = x / unit + 1, to = end / unit; level > 0 && to > from)
                    blendRun (line + from, to - from, painter.runColour (level));

                sum = (end & (unit - 1)) * level;
            }
            x = end;
            level = endLevel;
        }
        plot (x / unit, sum / unit);
    }

    for (int y = firstRow; y <= lastRow; ++y)
        rows[(size_t) y].clear();
    lastRow = -1;
}

void ScanlineFill::fill (juce::Image& image, juce::Point<int> origin, juce::Colour colour)
{
    struct Solid
    {
        juce::PixelARGB colour;

        void setRow (int) noexcept {}
        void full (juce::PixelRGB& p, int) const noexcept { p.blend (colour); }
        void partial (juce::PixelRGB& p, int, int level) const noexcept { p.blend (colour, (juce::uint32) level); }
        // Inside a run the renderer scales the colour by (level + 1) / 256.
        juce::PixelARGB runColour (int level) const noexcept
        {
            auto c = colour;
            c.multiplyAlpha (level);
            return c;
        }
    } solid { colour.getPixelARGB() };

    paint (image, origin, solid);
}

void ScanlineFill::fillVertical (juce::Image& image, juce::Point<int> origin, const juce::ColourGradient& gradient,
                                 const juce::AffineTransform& deviceTransform)
{
    // The colour of a device row as the renderer picks it from its table: sampled at pixel
    // centres, in fixed point with 12 fractional bits.
    auto p1 = gradient.point1, p2 = gradient.point2;
    auto t = deviceTransform.translated (-0.5f, -0.5f);
    if (t.isOnlyTranslation())
    {
        p1.applyTransform (t);
        p2.applyTransform (t);
        t = {};
    }
    auto g2 = gradient;
    g2.point1 = p1;
    g2.point2 = p2;
    const auto entries = g2.createLookupTable (t, table) - 1;

    if (! t.isIdentity())
    {
        const auto p3 = juce::Line<float> (p2, p1).getPointAlongLine (0.0f, 100.0f);
        p1.applyTransform (t);
        p2.applyTransform (t);
        p2 = juce::Line<float> (p2, p3.transformedBy (t)).findNearestPointTo (p1);
    }
    jassert (std::abs (p1.x - p2.x) < 0.001f);

    struct Vertical
    {
        const juce::PixelARGB* colours;
        int entries, scale, start;
        juce::PixelARGB colour;

        void setRow (int y) noexcept { colour = colours[juce::jlimit (0, entries, (y * scale - start) >> 12)]; }
        void full (juce::PixelRGB& p, int) const noexcept { p.blend (colour); }
        void partial (juce::PixelRGB& p, int, int level) const noexcept { p.blend (colour, (juce::uint32) level); }
        // Blending at a level scales every byte, alpha too, by level / 256 first.
        juce::PixelARGB runColour (int level) const noexcept
        {
            if (level >= 255)
                return colour;
            const auto a = (juce::uint32) level;
            return juce::PixelARGB ((juce::uint8) ((a * colour.getAlpha()) >> 8), (juce::uint8) ((a * colour.getRed()) >> 8),
                                    (juce::uint8) ((a * colour.getGreen()) >> 8), (juce::uint8) ((a * colour.getBlue()) >> 8));
        }
    } vertical { table, entries, 0, 0, {} };

    vertical.scale = juce::roundToInt ((double) ((juce::int64) entries << 12) / (double) (p2.y - p1.y));
    vertical.start = juce::roundToInt (p1.y * (float) vertical.scale);

    paint (image, origin, vertical);
}
