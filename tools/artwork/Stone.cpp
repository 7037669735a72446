#include "Artwork.h"

#include <algorithm>

namespace art
{
namespace
{
    // One scale of cracks: the Voronoi borders of a warped plane, with a width that can fade to
    // nothing so that cracks end in the stone instead of always closing into cells.
    struct CrackLayer
    {
        float cell; // cell size in pixels
        uint32_t seed;
        float width;     // half-width of the open crack, pixels
        float maskScale; // size of the patches where this layer exists; 0 = everywhere
        float maskLow, maskHigh;
        float glow; // how strongly the veins light this layer
    };

    constexpr CrackLayer layers[] = {
        { 190.0f, 0x51a2u, 2.6f, 0.0f, 0.0f, 0.0f, 1.0f },
        { 74.0f, 0x7d31u, 1.35f, 260.0f, 0.0f, 0.38f, 0.8f },
        { 29.0f, 0x0c6fu, 0.7f, 150.0f, 0.22f, 0.55f, 0.5f },
    };

    // Coverage of a line of half-width w by a one-pixel box filter at distance d from its centre.
    float lineCoverage (float d, float w)
    {
        return juce::jlimit (0.0f, std::min (1.0f, 2.0f * w), w + 0.5f - d);
    }
} // namespace

StoneAndVeins paintStone (int width, int height)
{
    constexpr int numLayers = (int) std::size (layers);
    Plane gap (width, height, 1.0e6f); // distance outside the nearest open crack
    Plane cover (width, height);       // crack coverage
    Plane glowAlpha (width, height);
    Plane relief (width, height);
    Plane slabTone (width, height);

    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const auto x = (float) px + 0.5f, y = (float) py + 0.5f;

            // Broad warp bends the slab borders; the fine one makes them jagged.
            auto wx = x + 34.0f * fbm (x / 170.0f, y / 170.0f, 4, 11u);
            auto wy = y + 34.0f * fbm (x / 170.0f + 31.7f, y / 170.0f - 8.3f, 4, 12u);
            wx += 2.4f * fbm (x / 7.0f, y / 7.0f, 2, 13u);
            wy += 2.4f * fbm (x / 7.0f - 4.1f, y / 7.0f + 9.9f, 2, 14u);

            float cov = 0.0f, transparency = 1.0f, nearest = 1.0e6f;
            uint32_t slabId = 0;

            for (int i = 0; i < numLayers; ++i)
            {
                const auto& L = layers[i];
                const auto c = voronoi (wx / L.cell, wy / L.cell, L.seed);
                if (i == 0)
                    slabId = c.id;

                auto presence = 1.0f;
                if (L.maskScale > 0.0f)
                    presence = smoothstep (L.maskLow, L.maskHigh,
                                           fbm (x / L.maskScale, y / L.maskScale, 3, L.seed + 99u));
                if (presence <= 0.0f)
                    continue;

                const auto d = c.edge * L.cell;
                const auto vary = 0.65f + 0.7f * clamp01 (0.5f + fbm (x / 60.0f, y / 60.0f, 2, L.seed + 7u));
                const auto w = L.width * presence * vary;
                const auto lineCov = lineCoverage (d, w);
                cov = std::max (cov, lineCov);
                nearest = std::min (nearest, std::max (0.0f, d - w) + 6.0f * (1.0f - presence));

                // Brightness drifts along each crack so the glow looks alive, never uniform.
                const auto pulse = 0.45f + 0.55f * smoothstep (-0.45f, 0.5f, fbm (x / 140.0f, y / 140.0f, 3, L.seed + 3u));
                const auto outside = std::max (0.0f, d - w);
                const auto halo = 0.5f * std::exp (-outside / 2.6f) + 0.17f * std::exp (-outside / 11.0f)
                                  + 0.06f * std::exp (-outside / 34.0f);
                const auto a = clamp01 (L.glow * presence * pulse * (lineCov + (1.0f - lineCov) * halo));
                transparency *= 1.0f - a;
            }

            gap.at (px, py) = nearest;
            cover.at (px, py) = cov;
            glowAlpha.at (px, py) = 1.0f - transparency;
            relief.at (px, py) = fbm (x / 46.0f, y / 46.0f, 5, 21u, 0.55f);
            slabTone.at (px, py) = 0.82f + 0.36f * unit (slabId);
        }

    StoneAndVeins out { Canvas (width, height), Canvas (width, height) };

    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const auto x = (float) px + 0.5f, y = (float) py + 0.5f;

            // Relief lit from the top: surfaces that face up catch more light.
            const auto slope = relief.clampedAt (px, py - 1) - relief.clampedAt (px, py + 1);
            auto v = slabTone.at (px, py);
            v *= 1.0f + 0.38f * fbm (x / 130.0f, y / 130.0f, 5, 22u);
            v *= 1.0f + 2.4f * slope;
            v *= 1.0f + 0.26f * fbm (x / 2.3f, y / 2.3f, 2, 23u) + 0.14f * (unit (hash (px, py, 24u)) - 0.5f);

            // Pale mineral flecks.
            v += 0.45f * smoothstep (0.42f, 0.62f, fbm (x / 3.1f, y / 3.1f, 2, 25u))
                 * smoothstep (0.1f, 0.5f, fbm (x / 80.0f, y / 80.0f, 2, 26u));

            const auto g = gap.at (px, py);
            v *= 1.0f - 0.5f * std::exp (-g / 4.0f); // the stone darkens into its cracks

            // The crack wall below a fissure faces the light; the one above stays in shadow.
            const auto gy = gap.clampedAt (px, py + 1) - gap.clampedAt (px, py - 1);
            const auto lip = juce::jlimit (0.0f, 2.0f, gy) * std::exp (-g / 1.6f);
            const auto c = cover.at (px, py);

            auto& s = out.stone.at (px, py);
            const auto base = v * (1.0f - 0.93f * c) + 0.35f * lip * (1.0f - c);
            const auto tint = fbm (x / 300.0f, y / 300.0f, 2, 27u);
            s.r = base * (1.0f + 0.06f * tint);
            s.g = base;
            s.b = base * (1.2f - 0.05f * tint);
            s.a = 1.0f;

            auto& e = out.veins.at (px, py);
            e.r = 1.0f;
            e.g = 22.0f / 255.0f;
            e.b = 15.0f / 255.0f;
            e.a = glowAlpha.at (px, py);
        }

    // Settle the overall level on the intended near-black without touching the texture's shape.
    const auto m = meanOf (out.stone);
    const float gain[] = { (float) (9.0 / m.r), (float) (9.0 / m.g), (float) (11.0 / m.b) };
    for (auto& p : out.stone.px)
    {
        p.r *= gain[0];
        p.g *= gain[1];
        p.b *= gain[2];
    }
    return out;
}
} // namespace art
