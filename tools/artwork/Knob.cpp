/*
 * Paints a spiked knob face one pixel at a time with no rasterising. paintKnob maps each of 4x4
 * subsamples to coordinates where the image's half size is 1. It then asks shade for a colour and
 * coverage there. shade picks a zone by radius: a domed, cracked stone disc, then a forged metal
 * bezel with rivets and a notch, then a ring of alternating spikes, and transparent beyond. Every
 * zone uses the same fixed light and halfway vector, so the highlights agree.
 */
#include "Artwork.h"

#include <algorithm>

namespace art
{
namespace
{
    struct Vec3
    {
        float x, y, z;
    };

    // Every caller here passes a z of at least 0.77, so the length is never zero.
    Vec3 normalised (Vec3 v)
    {
        const auto l = std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z);
        return { v.x / l, v.y / l, v.z / l };
    }

    float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // Radii as fractions of the image's half size. The small face is cropped tighter: a bigger
    // disc and shorter spikes, because at 40 px across fine spikes would turn to mush.
    struct KnobShape
    {
        // Radii are in half-size units. spikeBase is where a spike has its full base width,
        // crackCells scales the stone's crack pattern, and markerWidth is the notch's half-width.
        float disc, bezel, spikeBase, longTip, shortTip;
        int spikes;
        float spikeWidth, crackCells, markerWidth;
    };

    // Example: a 256 px face has a half size of 128, so the large disc spans 0.585 * 128, about 75
    // px in radius.
    constexpr KnobShape largeShape { 0.585f, 0.745f, 0.70f, 0.985f, 0.87f, 24, 0.92f, 3.4f, 0.022f };
    constexpr KnobShape smallShape { 0.645f, 0.825f, 0.78f, 0.985f, 0.92f, 16, 0.95f, 2.4f, 0.04f };

    // Lit from the top of the screen and a little from the viewer; y grows downwards.
    const Vec3 light = normalised ({ -0.15f, -0.62f, 0.77f });
    // The half vector between the light and a viewer looking straight down z, used for the
    // specular term.
    const Vec3 halfway = normalised ({ light.x, light.y, light.z + 1.0f });

    struct Sample
    {
        float r, g, b, a;
    };

    // Ambient floor of 0.18 plus diffuse, then a specular lobe; a higher shine gives a tighter
    // highlight.
    float shadeMetal (Vec3 n, float albedo, float shine)
    {
        const auto diffuse = std::max (0.0f, dot (n, light));
        const auto spec = std::pow (std::max (0.0f, dot (n, halfway)), shine);
        return albedo * (0.18f + 0.82f * diffuse) + 0.9f * spec;
    }

    // pixel is one pixel in these units, used to widen edges just enough for anti-aliasing.
    Sample shade (float ux, float uy, const KnobShape& k, float pixel)
    {
        constexpr auto pi = juce::MathConstants<float>::pi;
        const auto rho = std::sqrt (ux * ux + uy * uy);
        const auto phi = std::atan2 (ux, -uy); // clockwise from twelve o'clock
        // At the exact centre there is no radial direction, so it defaults to straight up.
        const Vec3 radial { rho > 0.0f ? ux / rho : 0.0f, rho > 0.0f ? uy / rho : -1.0f, 0.0f };
        const Vec3 tangent { -radial.y, radial.x, 0.0f };

        // Reflected red from the glowing surroundings, on surfaces that face down the screen.
        auto ember = [] (Vec3 n, float amount) { return amount * std::max (0.0f, n.y); };

        if (rho < k.disc)
        {
            // Dark cracked stone, slightly domed, with embers in the cracks.
            const auto t = rho / k.disc;
            // The normal tilts with the position, up to 0.55 at the rim, which makes the disc read
            // as domed.
            const auto n = normalised ({ ux / k.disc * 0.55f, uy / k.disc * 0.55f, 1.0f });
            const auto sx = ux * k.crackCells, sy = uy * k.crackCells;
            // Domain warping: a coarse fbm bends the cell borders by up to about 0.3 cell, and a
            // fine fbm roughens their edges.
            const auto wx = sx + 0.3f * fbm (sx * 0.7f, sy * 0.7f, 3, 301u) + 0.04f * fbm (sx * 9.0f, sy * 9.0f, 2, 306u);
            const auto wy = sy + 0.3f * fbm (sx * 0.7f + 5.2f, sy * 0.7f, 3, 302u) + 0.04f * fbm (sx * 9.0f + 3.3f, sy * 9.0f, 2, 307u);
            const auto cell = voronoi (wx, wy, 303u);
            // Where this fbm is low, presence drops to 0 and the cracks vanish, so parts of the
            // stone are whole.
            const auto presence = smoothstep (-0.35f, 0.1f, fbm (sx * 0.8f, sy * 0.8f, 2, 308u));
            // Crack half-width runs from 0.012 to 0.032 cell units, shrinking with presence.
            const auto crackHalf = (0.012f + 0.02f * clamp01 (0.5f + fbm (sx, sy, 2, 304u))) * presence;
            const auto crack = presence * (1.0f - smoothstep (crackHalf, crackHalf + 0.025f, cell.edge));
            // The glow falls to 1/e at 0.05 cell units outside the crack.
            const auto halo = presence * std::exp (-std::max (0.0f, cell.edge - crackHalf) / 0.05f);

            // Each cell gets its own brightness, between 0.08 and 0.12.
            auto v = 0.1f * (0.8f + 0.4f * unit (cell.id));
            v *= 1.0f + 0.35f * fbm (ux * 40.0f, uy * 40.0f, 3, 305u);
            v = v * (0.3f + 0.9f * std::max (0.0f, dot (n, light)))
                + 0.12f * std::pow (std::max (0.0f, dot (n, halfway)), 12.0f);
            v *= 1.0f - 0.85f * crack;
            // Reversed edges: full brightness up to 82% of the radius, easing down to 0.45 at the
            // rim.
            v *= 0.45f + 0.55f * smoothstep (1.0f, 0.82f, t); // shadow under the bezel

            const auto heat = (0.2f + 0.8f * smoothstep (-0.3f, 0.4f, fbm (sx * 1.3f, sy * 1.3f, 2, 309u)))
                              * (0.7f * crack + 0.18f * halo * (1.0f - crack));
            auto r = v + 0.75f * heat, g = v * 0.97f + 0.06f * heat, b = v * 1.08f + 0.04f * heat;

            // A small raised hub where the pointer starts.
            const auto hub = 1.0f - smoothstep (0.075f - pixel, 0.075f + pixel, rho);
            if (hub > 0.0f)
            {
                const auto hn = normalised ({ ux / 0.075f * 0.8f, uy / 0.075f * 0.8f, 1.0f });
                const auto m = shadeMetal (hn, 0.35f, 40.0f);
                r = lerp (r, m, hub);
                g = lerp (g, m, hub);
                b = lerp (b, m * 1.04f, hub);
            }
            return { r, g, b, 1.0f };
        }

        if (rho < k.bezel)
        {
            // Forged ring: a rounded profile, knurled along its outer slope, with three rivets
            // and a glowing notch at twelve o'clock so that every turn shows.
            const auto w = k.bezel - k.disc;
            // t is 0 at the disc's edge and 1 at the bezel's outer edge.
            const auto t = (rho - k.disc) / w;
            // The slope runs from -1.9 through 0 at mid-ring to 1.9, so the normal's radial part
            // flips sign across the ring.
            const auto slope = -1.9f * std::cos (pi * t);
            // Ninety ridges around the circle, only on the outer part of the ring.
            const auto knurl = smoothstep (0.55f, 0.7f, t) * 0.45f * std::sin (phi * 90.0f);
            auto n = normalised ({ -slope * radial.x + knurl * tangent.x,
                                   -slope * radial.y + knurl * tangent.y, 1.0f });

            const auto midR = k.disc + 0.42f * w;
            float rivet = 0.0f;
            // Angles pi/2, pi and 3pi/2 place rivets at right, bottom and left, leaving twelve
            // o'clock to the notch.
            for (int i = 1; i < 4; ++i)
            {
                const auto a = (float) i * 0.5f * pi;
                const auto dx = ux - midR * std::sin (a), dy = uy + midR * std::cos (a);
                const auto rr = 0.3f * w;
                const auto d = std::sqrt (dx * dx + dy * dy);
                if (d < rr + pixel)
                {
                    rivet = 1.0f - smoothstep (rr - pixel, rr + pixel, d);
                    n = normalised ({ dx / rr * 1.2f, dy / rr * 1.2f, 1.0f });
                }
            }

            auto v = shadeMetal (n, 0.42f * (0.9f + 0.2f * fbm (ux * 60.0f, uy * 60.0f, 2, 311u)), 28.0f);
            // Darkens the first 12% and the last 10% of the ring's width.
            v *= 0.35f + 0.65f * smoothstep (0.0f, 0.12f, t) * smoothstep (1.0f, 0.9f, t); // seams
            v += 0.15f * rivet * std::pow (std::max (0.0f, dot (n, halfway)), 8.0f);
            const auto red = ember (n, 0.35f);
            auto r = v + red, g = v + 0.05f * red, b = v * 1.05f + 0.03f * red;

            // Arc distance from the twelve o'clock line, in the same units as markerWidth.
            const auto lateral = std::abs (phi) * rho;
            const auto notch = (1.0f - smoothstep (k.markerWidth - pixel, k.markerWidth + pixel, lateral))
                               * smoothstep (0.04f, 0.12f, t) * smoothstep (0.96f, 0.88f, t);
            if (notch > 0.0f)
            {
                const auto core = 1.0f - smoothstep (0.0f, k.markerWidth, lateral);
                r = lerp (r, 0.85f + 0.15f * core, notch);
                g = lerp (g, 0.08f + 0.45f * core * core, notch);
                b = lerp (b, 0.06f + 0.3f * core * core, notch);
            }
            return { r, g, b, 1.0f };
        }

        // Ring of spikes, alternating long and short, each a two-faceted iron blade.
        const auto step = 2.0f * pi / (float) k.spikes;
        const auto index = std::floor (phi / step + 0.5f);
        const auto lateral = (phi - index * step) * rho;
        const auto isLong = ((int) index & 1) == 0;
        const auto tip = isLong ? k.longTip : k.shortTip;
        const auto baseHalf = k.spikeWidth * 0.5f * step * k.spikeBase * (isLong ? 1.0f : 0.8f);
        // Width shrinks linearly to 0 at the tip. spikeBase lies inside the bezel in both shapes,
        // so the spikes already taper where they leave the ring.
        const auto half = baseHalf * (tip - rho) / (tip - k.spikeBase);
        const auto inside = half - std::abs (lateral);
        // Past the tip or beside the blade the sample is transparent, and only its zero alpha
        // matters.
        if (rho >= tip || inside <= 0.0f)
            return { 0.0f, 0.0f, 0.0f, 0.0f };

        const auto side = lateral >= 0.0f ? 1.0f : -1.0f;
        // The normal leans towards the side the point lies on, giving each blade two flat facets
        // and a ridge down its middle.
        const auto n = normalised ({ side * 1.1f * tangent.x + 0.35f * radial.x,
                                     side * 1.1f * tangent.y + 0.35f * radial.y, 1.0f });
        auto v = shadeMetal (n, 0.3f * (0.9f + 0.2f * fbm (ux * 50.0f, uy * 50.0f, 2, 321u)), 22.0f);
        v *= 0.45f + 0.55f * smoothstep (0.0f, 2.5f * pixel, inside);  // dark edge
        v *= 0.4f + 0.6f * smoothstep (k.bezel, k.bezel + 0.06f, rho); // shade under the ring
        // Tips glow over their last 0.12 of length.
        const auto red = ember (n, 0.3f) + 0.25f * smoothstep (tip - 0.12f, tip, rho);
        return { v + red, v + 0.05f * red, v * 1.05f + 0.03f * red, 1.0f };
    }
} // namespace

Canvas paintKnob (int size, bool tight)
{
    const auto& k = tight ? smallShape : largeShape;
    const auto half = (float) size * 0.5f;
    const auto pixel = 1.0f / half;
    constexpr int ss = 4; // supersampling per axis: edges come out anti-aliased

    Canvas c (size, size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i)
                {
                    // Example: size 64 gives half = 32, and the first subsample of pixel 0 lands
                    // at (0.125 - 32) / 32, about -0.996.
                    const auto x = ((float) px + ((float) i + 0.5f) / ss - half) / half;
                    const auto y = ((float) py + ((float) j + 0.5f) / ss - half) / half;
                    const auto s = shade (x, y, k, pixel);
                    // Colour is summed weighted by coverage, so transparent subsamples do not pull
                    // edges towards black. Dividing by a below then restores straight colour.
                    // Pixels with no coverage keep colour 0.
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            auto& p = c.at (px, py);
            p.a = a / (ss * ss);
            if (a > 0.0f)
            {
                p.r = clamp01 (r / a);
                p.g = clamp01 (g / a);
                p.b = clamp01 (b / a);
            }
        }
    return c;
}
} // namespace art
