#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Float pixel buffers, deterministic noise and a PNG writer shared by every painter.
namespace art
{
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Straight (not premultiplied) colour, so that fully transparent pixels can keep a colour.
struct Canvas
{
    Canvas (int w, int h) : width (w), height (h), px ((size_t) (w * h)) {}

    Rgba& at (int x, int y) { return px[(size_t) (y * width + x)]; }
    const Rgba& at (int x, int y) const { return px[(size_t) (y * width + x)]; }

    int width, height;
    std::vector<Rgba> px;
};

// A single-channel float plane, used for masks, height fields and distance fields.
struct Plane
{
    Plane (int w, int h, float fill = 0.0f) : width (w), height (h), v ((size_t) (w * h), fill) {}

    float& at (int x, int y) { return v[(size_t) (y * width + x)]; }
    float at (int x, int y) const { return v[(size_t) (y * width + x)]; }
    float clampedAt (int x, int y) const
    {
        return at (juce::jlimit (0, width - 1, x), juce::jlimit (0, height - 1, y));
    }

    int width, height;
    std::vector<float> v;
};

inline uint32_t mix32 (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

inline uint32_t hash (int x, int y, uint32_t seed)
{
    return mix32 ((uint32_t) x * 0x8da6b343u ^ mix32 ((uint32_t) y * 0xd8163841u ^ seed));
}

inline uint32_t hash3 (int x, int y, int z, uint32_t seed)
{
    return hash (x, y, mix32 ((uint32_t) z * 0xcb1ab31fu ^ seed));
}

// Uniform in [0, 1).
inline float unit (uint32_t h) { return (float) (h >> 8) * (1.0f / 16777216.0f); }

inline float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float lerp (float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep (float e0, float e1, float v)
{
    const auto t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Gradient noise, roughly in [-0.7, 0.7].
float noise (float x, float y, uint32_t seed);
// Value noise in 3-D, in [0, 1].
float noise3 (float x, float y, float z, uint32_t seed);
// Fractal sum of gradient noise; each octave is rotated so that no grid direction shows.
float fbm (float x, float y, int octaves, uint32_t seed, float gain = 0.5f);

struct Cell
{
    float edge;  // distance to the nearest cell border, in cell units
    uint32_t id; // identifies the cell the point lies in
};

// Voronoi cells with exact distances to the borders (not F2 - F1, which bends near corners).
Cell voronoi (float x, float y, uint32_t seed);

// Renders a filled path into a coverage plane through the framework's anti-aliasing rasteriser.
Plane coverage (int w, int h, const juce::Path& path);
// Exact Euclidean distance (in pixels) from each pixel to the nearest pixel where inside is false.
Plane distanceInside (const Plane& mask, float threshold = 0.5f);

// Writes 8-bit PNG with straight alpha, triangular dither on every channel to avoid banding.
bool writePng (const Canvas& c, const juce::File& file, bool withAlpha, uint32_t ditherSeed);
juce::Image toImage (const Canvas& c, bool withAlpha, uint32_t ditherSeed);

struct Mean
{
    double r = 0, g = 0, b = 0, a = 0;
};
Mean meanOf (const Canvas& c);
} // namespace art
