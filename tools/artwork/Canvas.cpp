/*
 * Provides the float canvases, noise sources, distance fields and PNG encoding that the painters
 * build on. Hashing from the header drives every random choice, so the same seed always gives the
 * same image. The noise functions build on each other: the gradient table and quintic fade feed
 * noise, noise feeds fbm, and voronoi uses hash and unit directly. Output goes through quantise,
 * which both writePng and toImage call with the same seed and channel index, so the preview shows
 * exactly the bytes written to disk.
 */
#include "Canvas.h"

#include <algorithm>
#include <array>

namespace art
{
namespace
{
    // Fade curve 6t^5 - 15t^4 + 10t^3: zero slope and curvature at 0 and 1, so interpolated noise
    // has no creases at lattice lines.
    float quintic (float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

    // Thirty-two unit gradients evenly spaced around the circle; noise picks one with the low five
    // bits of a lattice hash.
    struct GradTable
    {
        GradTable()
        {
            for (int i = 0; i < 32; ++i)
            {
                const auto a = (float) i * juce::MathConstants<float>::twoPi / 32.0f;
                gx[(size_t) i] = std::cos (a);
                gy[(size_t) i] = std::sin (a);
            }
        }
        std::array<float, 32> gx, gy;
    };

    const GradTable& grads()
    {
        // A function-local static, so the table is built once, on first use.
        static const GradTable table;
        return table;
    }

    // One quantisation shared by the PNG writer and the preview, so both show the same bytes.
    uint8_t quantise (float v, int x, int y, int channel, uint32_t seed)
    {
        // Ends stay exact: an opaque pixel must stay opaque, a clear one clear.
        if (v <= 0.0f)
            return 0;
        if (v >= 1.0f)
            return 255;
        // Each channel gets its own seed, so the dither on r, g, b and a is not the same pattern.
        const auto s = seed + (uint32_t) channel * 0x9e3779b9u;
        // The sum of two uniform values minus one is triangular noise in (-1, 1), centred on zero.
        const auto dither = unit (hash (x, y, s)) + unit (hash (x, y, s ^ 0x5bd1e995u)) - 1.0f;
        // Example: v = 0.5 gives 128 + dither, so the result is 127 when the dither is negative
        // and 128 otherwise.
        const auto q = std::floor (clamp01 (v) * 255.0f + 0.5f + dither);
        return (uint8_t) juce::jlimit (0.0f, 255.0f, q);
    }

    // Takes a running CRC and inverts on entry and exit, so passing 0 starts a fresh PNG chunk
    // CRC. The 256-entry table is built once by the static lambda.
    uint32_t crc32 (const uint8_t* data, size_t n, uint32_t crc)
    {
        static const auto table = [] {
            std::array<uint32_t, 256> t {};
            for (uint32_t i = 0; i < 256; ++i)
            {
                auto c = i;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();

        crc = ~crc;
        for (size_t i = 0; i < n; ++i)
            crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
        return ~crc;
    }

    void writeChunk (juce::OutputStream& out, const char* type, const juce::MemoryBlock& data)
    {
        // PNG chunk layout: the length counts only the data, while the CRC covers the four type
        // bytes plus the data, hence the combined body.
        out.writeIntBigEndian ((int) data.getSize());
        juce::MemoryBlock body (type, 4);
        body.append (data.getData(), data.getSize());
        out.write (body.getData(), body.getSize());
        out.writeIntBigEndian ((int) crc32 ((const uint8_t*) body.getData(), body.getSize(), 0));
    }

    // PNG Paeth predictor: returns whichever neighbour is closest to a + b - c, with ties going to
    // a, then b. Example: a = 10, b = 20, c = 15 gives p = 15 and distances 5, 5, 0, so c wins.
    int paeth (int a, int b, int c)
    {
        const auto p = a + b - c;
        const auto pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
        return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    }
} // namespace

// Gradient noise: each corner of the unit cell dots its hashed gradient with the offset to the
// point, and the four results blend with quintic weights. At integer coordinates the result is
// exactly 0.
float noise (float x, float y, uint32_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int) fx, iy = (int) fy;
    const auto dx = x - fx, dy = y - fy;
    const auto& g = grads();

    auto corner = [&] (int i, int j) {
        const auto h = hash (ix + i, iy + j, seed) & 31u;
        return g.gx[h] * (dx - (float) i) + g.gy[h] * (dy - (float) j);
    };

    const auto u = quintic (dx), v = quintic (dy);
    return lerp (lerp (corner (0, 0), corner (1, 0), u), lerp (corner (0, 1), corner (1, 1), u), v);
}

// Value noise rather than gradient noise: each lattice corner holds a hashed value in [0, 1),
// blended trilinearly, so the result stays in [0, 1).
float noise3 (float x, float y, float z, uint32_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y), fz = std::floor (z);
    const auto ix = (int) fx, iy = (int) fy, iz = (int) fz;
    const auto u = quintic (x - fx), v = quintic (y - fy), w = quintic (z - fz);

    auto h = [&] (int i, int j, int k) { return unit (hash3 (ix + i, iy + j, iz + k, seed)); };

    const auto a = lerp (lerp (h (0, 0, 0), h (1, 0, 0), u), lerp (h (0, 1, 0), h (1, 1, 0), u), v);
    const auto b = lerp (lerp (h (0, 0, 1), h (1, 0, 1), u), lerp (h (0, 1, 1), h (1, 1, 1), u), v);
    return lerp (a, b, w);
}

float fbm (float x, float y, int octaves, uint32_t seed, float gain)
{
    // Rotating by an irrational-looking angle per octave hides the lattice.
    constexpr float c = 0.8f, s = 0.6f;
    // The sum is divided by the total amplitude, so the range does not grow with the octave count.
    // Example: gain 0.5 with three octaves gives norm = 1.75.
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;

    for (int o = 0; o < octaves; ++o)
    {
        sum += amp * noise (x, y, seed + (uint32_t) o * 1013u);
        norm += amp;
        // (0.8, 0.6) has unit length, so this is a pure rotation, followed by a frequency step of
        // 2.03 and an offset so that the octaves do not share an origin.
        const auto nx = (c * x - s * y) * 2.03f + 17.1f;
        const auto ny = (s * x + c * y) * 2.03f - 5.7f;
        x = nx;
        y = ny;
        amp *= gain;
    }
    return sum / norm * 1.4f;
}

// Each cell's feature point lies within 0.08 to 0.92 of the cell, and offsets are kept relative to
// the query point. A 3x3 search finds the nearest feature; a 5x5 search around that cell then
// finds the nearest bisector.
Cell voronoi (float x, float y, uint32_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int) fx, iy = (int) fy;
    const auto px = x - fx, py = y - fy;

    auto feature = [&] (int i, int j, float& ox, float& oy) {
        const auto h = hash (ix + i, iy + j, seed);
        ox = (float) i + 0.08f + 0.84f * unit (h) - px;
        oy = (float) j + 0.08f + 0.84f * unit (mix32 (h)) - py;
    };

    int bi = 0, bj = 0;
    float mx = 0.0f, my = 0.0f, best = 1.0e9f;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
        {
            float ox, oy;
            feature (i, j, ox, oy);
            const auto d = ox * ox + oy * oy;
            if (d < best)
            {
                best = d;
                bi = i;
                bj = j;
                mx = ox;
                my = oy;
            }
        }

    // Distance from the point (the origin of these offsets) to the perpendicular bisector between
    // the nearest feature and another one: the midpoint projected onto the unit direction between
    // them.
    auto edge = 1.0e9f;
    for (int j = bj - 2; j <= bj + 2; ++j)
        for (int i = bi - 2; i <= bi + 2; ++i)
        {
            if (i == bi && j == bj)
                continue;
            float ox, oy;
            feature (i, j, ox, oy);
            const auto ex = ox - mx, ey = oy - my;
            const auto len = std::sqrt (ex * ex + ey * ey);
            // Two features at the same spot have no bisector, so they are skipped rather than
            // divided by zero.
            if (len < 1.0e-5f)
                continue;
            edge = std::min (edge, (0.5f * (mx + ox) * ex + 0.5f * (my + oy) * ey) / len);
        }

    // The id comes from a different seed than the one that placed the feature, so it does not
    // follow the feature's position.
    return { edge, hash (ix + bi, iy + bj, seed ^ 0xa511e9b3u) };
}

Plane coverage (int w, int h, const juce::Path& path)
{
    // The Graphics object lives in its own scope, so it is gone before the pixels are read back.
    juce::Image img (juce::Image::SingleChannel, w, h, true);
    {
        juce::Graphics g (img);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }

    Plane p (w, h);
    const juce::Image::BitmapData data (img, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at (x, y) = (float) *data.getPixelPointer (x, y) / 255.0f;
    return p;
}

Plane distanceInside (const Plane& mask, float threshold)
{
    // Felzenszwalb and Huttenlocher's two-pass squared distance transform.
    const auto w = mask.width, h = mask.height;
    constexpr float inf = 1.0e20f;
    Plane d (w, h);
    for (size_t i = 0; i < d.v.size(); ++i)
        d.v[i] = mask.v[i] > threshold ? inf : 0.0f;

    // One-dimensional pass: builds the lower envelope of parabolas rooted at each sample. v holds
    // the parabola roots, and z holds the boundaries where each parabola takes over. The second
    // loop then reads the envelope off at each q.
    auto pass = [] (std::vector<float>& f, int n) {
        std::vector<float> out ((size_t) n), z ((size_t) n + 1);
        std::vector<int> v ((size_t) n);
        int k = 0;
        v[0] = 0;
        z[0] = -inf;
        z[1] = inf;
        for (int q = 1; q < n; ++q)
        {
            float s;
            for (;;)
            {
                const auto r = v[(size_t) k];
                s = ((f[(size_t) q] + (float) (q * q)) - (f[(size_t) r] + (float) (r * r))) / (2.0f * (float) (q - r));
                // A new parabola that overtakes the previous one before that one's start hides it
                // entirely, so it is popped. The root at k = 0 is never popped.
                if (s <= z[(size_t) k] && k > 0)
                    --k;
                else
                    break;
            }
            ++k;
            v[(size_t) k] = q;
            z[(size_t) k] = s;
            z[(size_t) k + 1] = inf;
        }
        k = 0;
        for (int q = 0; q < n; ++q)
        {
            while (z[(size_t) k + 1] < (float) q)
                ++k;
            const auto r = v[(size_t) k];
            out[(size_t) q] = (float) ((q - r) * (q - r)) + f[(size_t) r];
        }
        f = out;
    };

    // Columns first, then rows; together the two separable passes give exact squared Euclidean
    // distances.
    std::vector<float> line;
    for (int x = 0; x < w; ++x)
    {
        line.resize ((size_t) h);
        for (int y = 0; y < h; ++y)
            line[(size_t) y] = d.at (x, y);
        pass (line, h);
        for (int y = 0; y < h; ++y)
            d.at (x, y) = line[(size_t) y];
    }
    for (int y = 0; y < h; ++y)
    {
        line.assign (d.v.begin() + y * w, d.v.begin() + (y + 1) * w);
        pass (line, w);
        std::copy (line.begin(), line.end(), d.v.begin() + y * w);
    }
    for (auto& v : d.v)
        v = std::sqrt (std::min (v, 1.0e12f));
    return d;
}

bool writePng (const Canvas& c, const juce::File& file, bool withAlpha, uint32_t ditherSeed)
{
    const auto channels = withAlpha ? 4 : 3;
    const auto stride = c.width * channels;

    // Tightly packed 8-bit rows, quantised and dithered, before filtering.
    std::vector<uint8_t> raw ((size_t) (stride * c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
        {
            const auto& p = c.at (x, y);
            auto* d = raw.data() + y * stride + x * channels;
            d[0] = quantise (p.r, x, y, 0, ditherSeed);
            d[1] = quantise (p.g, x, y, 1, ditherSeed);
            d[2] = quantise (p.b, x, y, 2, ditherSeed);
            if (withAlpha)
                d[3] = quantise (p.a, x, y, 3, ditherSeed);
        }

    // Each row gets the filter with the smallest sum of absolute residuals: the usual heuristic.
    juce::MemoryOutputStream idat;
    {
        juce::GZIPCompressorOutputStream zip (idat, 9);
        std::vector<uint8_t> best ((size_t) stride), trial ((size_t) stride);
        // The first row predicts from an all-zero row above it, as PNG defines.
        const std::vector<uint8_t> zeros ((size_t) stride, 0);

        for (int y = 0; y < c.height; ++y)
        {
            const auto* row = raw.data() + y * stride;
            const auto* up = y > 0 ? row - stride : zeros.data();
            long bestScore = -1;
            uint8_t bestType = 0;

            for (uint8_t type = 0; type < 5; ++type)
            {
                long score = 0;
                for (int i = 0; i < stride; ++i)
                {
                    // Neighbours before the first pixel of a row count as 0, again as PNG defines.
                    const int a = i >= channels ? row[i - channels] : 0;
                    const int b = up[i];
                    const int cc = i >= channels ? up[i - channels] : 0;
                    int pred = 0;
                    switch (type)
                    {
                        case 1: pred = a; break;
                        case 2: pred = b; break;
                        case 3: pred = (a + b) / 2; break;
                        case 4: pred = paeth (a, b, cc); break;
                        default: break;
                    }
                    const auto v = (uint8_t) (row[i] - pred);
                    trial[(size_t) i] = v;
                    // Residuals are scored as signed magnitudes. Example: byte 250 stands for -6
                    // and scores 6.
                    score += v < 128 ? v : 256 - v;
                }
                if (bestScore < 0 || score < bestScore)
                {
                    bestScore = score;
                    bestType = type;
                    // Swapping keeps the winning residuals. The next trial overwrites the old
                    // buffer completely, so no copy is needed.
                    best.swap (trial);
                }
            }
            zip.writeByte ((char) bestType);
            zip.write (best.data(), best.size());
        }
        // The compressor's scope ends here, so its stream is finished before idat is read below.
        zip.flush();
    }

    juce::MemoryOutputStream png;
    const uint8_t signature[] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    png.write (signature, sizeof (signature));

    juce::MemoryOutputStream ihdr;
    ihdr.writeIntBigEndian (c.width);
    ihdr.writeIntBigEndian (c.height);
    ihdr.writeByte (8);                 // bit depth
    ihdr.writeByte (withAlpha ? 6 : 2); // colour type: RGBA or RGB
    // Compression, filter method and interlace are all 0.
    ihdr.writeByte (0);
    ihdr.writeByte (0);
    ihdr.writeByte (0);
    writeChunk (png, "IHDR", ihdr.getMemoryBlock());
    writeChunk (png, "IDAT", idat.getMemoryBlock());
    writeChunk (png, "IEND", {});

    // Deletes any existing file first, then writes the whole PNG in one go. Returns false if the
    // write fails.
    file.deleteFile();
    return file.replaceWithData (png.getData(), png.getDataSize());
}

juce::Image toImage (const Canvas& c, bool withAlpha, uint32_t ditherSeed)
{
    juce::Image img (withAlpha ? juce::Image::ARGB : juce::Image::RGB, c.width, c.height, false);
    juce::Image::BitmapData data (img, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
        {
            const auto& p = c.at (x, y);
            // A canvas written without alpha shows as fully opaque, matching what writePng
            // produces.
            const auto a = withAlpha ? quantise (p.a, x, y, 3, ditherSeed) : (uint8_t) 255;
            data.setPixelColour (x, y, juce::Colour (quantise (p.r, x, y, 0, ditherSeed), quantise (p.g, x, y, 1, ditherSeed), quantise (p.b, x, y, 2, ditherSeed), a));
        }
    return img;
}

Mean meanOf (const Canvas& c)
{
    Mean m;
    for (const auto& p : c.px)
    {
        m.r += p.r;
        m.g += p.g;
        m.b += p.b;
        m.a += p.a;
    }
    // Dividing by count / 255 puts the means on a 0 to 255 scale. Example: a canvas of r = 1
    // everywhere gives m.r = 255.
    const auto n = (double) c.px.size() / 255.0;
    m.r /= n;
    m.g /= n;
    m.b /= n;
    m.a /= n;
    return m;
}
} // namespace art
