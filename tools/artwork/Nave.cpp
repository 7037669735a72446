/*
 * Renders the nave background by sphere tracing a signed distance field of a pointed-arch church
 * interior, seen from eye height on the central axis looking down the aisle. scene merges walls,
 * piers, shafts, rib vault, aisles and an end wall with a doorway into one distance plus a
 * material. trace marches each ray through that field, meets the floor plane analytically, and
 * shades hits with the red door glow, pier flames, occlusion, fog and scattered haze light.
 * paintNave sets up a one-point perspective camera, traces one sample per pixel on two threads,
 * and re-traces pixels that differ from a neighbour with nine samples.
 */
#include "Artwork.h"

#include <algorithm>
#include <thread>

namespace art
{
namespace
{
    struct V3
    {
        float x, y, z;
        V3 operator+ (V3 o) const { return { x + o.x, y + o.y, z + o.z }; }
        V3 operator- (V3 o) const { return { x - o.x, y - o.y, z - o.z }; }
        V3 operator* (float s) const { return { x * s, y * s, z * s }; }
        V3 operator* (V3 o) const { return { x * o.x, y * o.y, z * o.z }; }
    };

    float dot (V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    float length (V3 a) { return std::sqrt (dot (a, a)); }
    V3 normalised (V3 a) { return a * (1.0f / length (a)); }
    float len2 (float a, float b) { return std::sqrt (a * a + b * b); }

    // The nave, in metres: x across, y up, z away from the viewer down the aisle.
    constexpr float eyeHeight = 1.7f;
    constexpr float colLine = 5.0f; // centre of the arcade from the axis
    constexpr float bay = 4.6f;     // distance between columns
    constexpr float firstCol = 3.0f;
    constexpr float endWall = 96.0f;
    constexpr float capital = 6.0f; // where the arcade arches spring
    constexpr float vaultSpring = 12.6f;
    constexpr float wallHalf = 0.42f;
    constexpr float aisleOuter = 9.8f;
    constexpr float aisleCeiling = 9.0f;
    constexpr float pierRadius = 0.55f;

    // A pointed arch opening in its own plane: negative inside the opening.
    float lancet (float u, float v, float halfSpan, float spring, float offset)
    {
        // Below the spring line the opening is a vertical slot of half-width halfSpan.
        if (v <= spring)
            return std::abs (u) - halfSpan;
        const auto radius = halfSpan + offset;
        // Above the spring line the opening is the overlap of two circles of radius halfSpan +
        // offset, centred at u = +/-offset on the spring line. They meet in a point sqrt(radius^2
        // - offset^2) higher up. For the vault, 4.58 and 2.25 give radius 6.83 and an apex about
        // 6.45 m above 12.6, near 19 m.
        return std::max (len2 (u + offset, v - spring), len2 (u - offset, v - spring)) - radius;
    }

    // Signed distance to a rectangle with half sizes hu and hv: Euclidean distance outside, minus
    // the distance to the nearest side inside.
    float box2 (float u, float v, float hu, float hv)
    {
        const auto du = std::abs (u) - hu, dv = std::abs (v) - hv;
        return len2 (std::max (du, 0.0f), std::max (dv, 0.0f)) + std::min (std::max (du, dv), 0.0f);
    }

    enum Material
    {
        stone,
        floorTiles,
        glowing
    };

    struct Hit
    {
        float d;
        Material m;
    };

    // Rounds z to the nearest column and clamps the index to 0..19, since (96 - 4 - 3) / 4.6 =
    // about 19.3. Columns therefore stand at z = 3, 7.6, ... up to 90.4; z = 10 gives index 2 and
    // column 12.2.
    float nearestColumn (float z)
    {
        const auto k = juce::jlimit (0.0f, std::floor ((endWall - 4.0f - firstCol) / bay), std::floor ((z - firstCol) / bay + 0.5f));
        return firstCol + k * bay;
    }

    float vaultSection (float x, float y)
    {
        return lancet (x, y, colLine - wallHalf, vaultSpring, 0.45f * colLine);
    }

    Hit scene (V3 p)
    {
        const auto ax = std::abs (p.x);
        const auto cz = nearestColumn (p.z);
        const auto dz = p.z - cz;
        // bayU is -2.3 at a column and 0 midway between columns. Adding 1000 bays keeps the fmod
        // argument positive for points behind the first column.
        const auto bayU = std::fmod (p.z - firstCol + 1000.0f * bay, bay) - 0.5f * bay;

        // Arcade wall with its pointed arches, up to the vault.
        const auto arch = lancet (bayU, p.y, 0.5f * bay - pierRadius * 0.9f, capital, 0.55f);
        // The arcade wall is a slab of half-thickness wallHalf at |x| = 5. Taking the max with
        // -arch cuts out openings of 1.805 m half-span that spring at the capital and are centred
        // between columns.
        auto d = std::max (std::abs (ax - colLine) - wallHalf, -arch);
        d = std::max (d, p.z - endWall);

        // Piers: a drum with four shafts, a plinth and a capital block.
        const auto px = ax - colLine;
        // The drum comes first, then engaged shafts: radius 0.22 on the side facing the axis and
        // 0.2 at the front and back. All of them are cut off at capital height.
        auto pier = len2 (px, dz) - pierRadius;
        pier = std::min (pier, len2 (px + pierRadius, dz) - 0.22f);
        pier = std::min (pier, len2 (px, std::abs (dz) - pierRadius) - 0.2f);
        pier = std::max (pier, p.y - capital);
        // Plinth: a slightly rounded 1.84 m square block up to 0.75 m.
        pier = std::min (pier, std::max (box2 (px, dz, 0.92f, 0.92f) - 0.04f, p.y - 0.75f));
        // Capital block: a band from 5.5 m to 6 m whose half-width flares from 0.715 at its foot
        // to 0.84 at its top.
        pier = std::min (pier, std::max (box2 (px, dz, 0.84f - 0.25f * (capital - p.y), 0.84f), std::abs (p.y - capital + 0.25f) - 0.25f));
        d = std::min (d, std::max (pier, p.z - endWall));

        // Vaulting shafts run up the wall face from each capital to the vault.
        auto shaft = len2 (ax - (colLine - wallHalf - 0.12f), dz) - 0.2f;
        // The shaft stands 4.46 m from the axis, just inside the wall face. It spans the capital
        // at 6 m up to the vault spring at 12.6 m (centre 9.3, half-height 3.3).
        shaft = std::max (shaft, std::abs (p.y - 0.5f * (capital + vaultSpring)) - 0.5f * (vaultSpring - capital));
        d = std::min (d, std::max (shaft, p.z - endWall));

        // Pointed barrel vault with transverse, diagonal and ridge ribs.
        const auto section = vaultSection (p.x, p.y);
        // Solid everywhere outside the pointed section and above the spring, which leaves the
        // vault surface as the boundary.
        d = std::min (d, std::max (-section, vaultSpring - p.y));
        // shell is a 0.44 m band just inside the vault surface; ribs exist only within it.
        const auto shell = std::abs (section + 0.22f) - 0.22f;
        const auto transverse = std::abs (dz) - 0.24f;
        // diag is the plan distance to the two lines through the bay centre towards the columns at
        // x = +/-5, bayU = +/-2.3. It is divided by the line direction's length to make it a true
        // distance.
        const auto diag = std::min (std::abs (p.x * 0.5f * bay - bayU * colLine), std::abs (p.x * 0.5f * bay + bayU * colLine))
                          / len2 (colLine, 0.5f * bay);
        // The transverse, diagonal and ridge bands are merged, then intersected with the shell and
        // kept above the spring.
        const auto ribs = std::max (std::max (shell, std::min (std::min (transverse, diag - 0.16f), std::abs (p.x) - 0.16f)),
                                    vaultSpring - p.y);
        d = std::min (d, std::max (ribs, p.z - endWall));

        // Side aisles behind the arcade.
        d = std::min (d, aisleOuter - ax);
        // Beyond the arcade, each aisle has an outer wall at 9.8 m and a flat ceiling at 9 m.
        d = std::min (d, std::max (aisleCeiling - p.y, colLine - ax));

        // End wall with a deep pointed doorway; the light behind it is the picture's focus.
        const auto door = lancet (p.x, p.y, 1.9f, 4.2f, 1.1f);
        // The end wall is a 2.4 m slab from z = 96 to 98.4 with the doorway cut through it.
        // halfSpan 1.9, spring 4.2 and offset 1.1 give radius 3 and an apex near 7 m.
        const auto endSolid = std::max (std::abs (p.z - endWall - 1.2f) - 1.2f, -door);
        d = std::min (d, endSolid);
        // beyond is a plane at z = 99. It reports the glowing material whenever it is nearer than
        // all stone.
        const auto beyond = endWall + 3.0f - p.z;
        if (beyond < d)
            return { beyond, glowing };

        return { d, stone };
    }

    V3 normalAt (V3 p, float e)
    {
        // Tetrahedral gradient estimate: four scene samples at offsets e along tetrahedron corners
        // give the normal direction without a centre sample.
        const V3 k1 { 1, -1, -1 }, k2 { -1, -1, 1 }, k3 { -1, 1, -1 }, k4 { 1, 1, 1 };
        return normalised (k1 * scene (p + k1 * e).d + k2 * scene (p + k2 * e).d + k3 * scene (p + k3 * e).d
                           + k4 * scene (p + k4 * e).d);
    }

    // Light scattered towards the eye by the haze around a point source, integrated along the ray.
    float inscatter (V3 origin, V3 dir, float dist, V3 source)
    {
        const auto q = origin - source;
        const auto b = dot (dir, q);
        const auto c = dot (q, q);
        const auto h = std::sqrt (std::max (1.0e-4f, c - b * b));
        // Closed-form integral of 1 / r^2 along the ray from 0 to dist. Here b places the source's
        // closest approach on the ray and h is the miss distance, so the antiderivative is atan((t
        // + b) / h) / h. h is floored at 0.01 so a ray passing through the source stays finite.
        return (std::atan ((dist + b) / h) - std::atan (b / h)) / h;
    }

    const V3 doorLight { 0.0f, eyeHeight, endWall + 1.0f };
    const V3 glowColour { 1.0f, 0.1f, 0.04f };
    const V3 hazeColour { 0.035f, 0.002f, 0.002f };

    V3 sconceLight (V3 p, V3 n)
    {
        // Each pier carries a red flame facing the nave; only the nearest few matter.
        V3 sum { 0, 0, 0 };
        // Looks at the five column positions nearest p, skipping any outside the column range.
        // Each flame sits 3.9 m off the axis and 3.2 m up, on the nave side of its pier, on both
        // sides.
        const auto base = nearestColumn (p.z);
        for (int k = -2; k <= 2; ++k)
        {
            const auto z = base + (float) k * bay;
            if (z < firstCol || z > endWall - 4.0f)
                continue;
            for (int side = -1; side <= 1; side += 2)
            {
                const V3 lp { (float) side * (colLine - pierRadius - 0.55f), 3.2f, z };
                const auto l = lp - p;
                const auto dist = length (l);
                const auto lambert = std::max (0.0f, dot (n, l * (1.0f / dist)));
                // Falls off as 1 / (1 + 0.6 d^2), so about 0.16 at 3 m.
                const auto fall = 1.0f / (1.0f + dist * dist * 0.6f);
                sum = sum + V3 { 1.0f, 0.11f, 0.035f } * (3.2f * lambert * fall);
            }
        }
        return sum;
    }

    float ambientOcclusion (V3 p, V3 n)
    {
        float occ = 0.0f, w = 1.0f;
        // Five probes step along the normal from 0.12 m to 0.6 m. Each adds the amount by which
        // the scene distance falls short of its step, weighted 1, 0.6, 0.36 and so on, so open
        // surroundings give 1.
        for (int i = 1; i <= 5; ++i)
        {
            const auto h = 0.12f * (float) i;
            occ += w * (h - scene (p + n * h).d);
            w *= 0.6f;
        }
        return clamp01 (1.0f - 1.6f * occ);
    }

    V3 stoneTexture (V3 p)
    {
        const auto n = noise3 (p.x * 1.7f, p.y * 1.7f, p.z * 1.7f, 401u) * 0.6f
                       + noise3 (p.x * 6.0f, p.y * 6.0f, p.z * 6.0f, 402u) * 0.4f;
        // courses darkens thin horizontal bands every 0.55 m, where |sin| is near 1, by up to 22%.
        const auto courses = 1.0f - 0.22f * smoothstep (0.96f, 0.995f, std::abs (std::sin (p.y * juce::MathConstants<float>::pi / 0.55f)));
        const auto v = (0.34f + 0.22f * n) * courses;
        return { v * 1.05f, v * 0.97f, v * 0.92f };
    }

    V3 trace (V3 origin, V3 dir, float pixelAngle)
    {
        float t = 0.05f;
        bool hit = false;
        Material m = stone;
        // The floor is the plane y = 0, handled here instead of in scene. Rays pointing up never
        // reach it.
        const auto floorT = dir.y < 0.0f ? -origin.y / dir.y : 1.0e9f;
        const auto maxT = std::min (floorT, 140.0f);

        // Marching stops after 300 steps, or once t passes the floor or 140 m, whichever comes
        // first.
        for (int i = 0; i < 300 && t < maxT; ++i)
        {
            const auto h = scene (origin + dir * t);
            // The hit threshold grows with t, so far surfaces are accepted at about a pixel's
            // footprint instead of costing more steps.
            if (h.d < 0.0008f * t)
            {
                hit = true;
                m = h.m;
                break;
            }
            // Stepping 90% of the distance leaves a margin where the combined field overstates the
            // true distance.
            t += h.d * 0.9f;
        }

        // A ray that left the march without a hit but meets the floor within 140 m lands on it.
        if (! hit && floorT < 140.0f)
        {
            hit = true;
            m = floorTiles;
            t = floorT;
        }

        V3 col { 0, 0, 0 };
        // Misses are treated as 140 m away, so fog and haze apply at full range.
        if (! hit)
            t = 140.0f;
        else
        {
            const auto p = origin + dir * t;
            if (m == glowing)
            {
                // Glow falls off radially from the door centre, with vertical distance squeezed by
                // 0.8. It combines a broad red term with a tighter pale core.
                const auto r = len2 (p.x, (p.y - eyeHeight) * 0.8f);
                col = glowColour * (4.0f * std::exp (-r * 0.3f)) + V3 { 1.0f, 0.55f, 0.4f } * (3.0f * std::exp (-r * 1.1f));
            }
            else
            {
                V3 n { 0, 1, 0 };
                V3 albedo;
                if (m == floorTiles)
                {
                    // Flagstones, with joints filtered by the pixel footprint so that distance
                    // blends them away instead of letting them shimmer.
                    const auto foot = std::max (0.004f, pixelAngle * t / std::max (0.05f, -dir.y));
                    // The 0.5 offset centres a tile on the axis, with joints at x = +/-0.65 and
                    // then every 1.3 m.
                    const auto fx = p.x / 1.3f + 0.5f, fz = p.z / 1.3f;
                    const auto jx = std::abs (fx - std::floor (fx + 0.5f)), jz = std::abs (fz - std::floor (fz + 0.5f));
                    const auto jw = 0.035f;
                    // Joint darkening softens as the footprint widens and vanishes once foot
                    // reaches 0.25.
                    const auto jfx = smoothstep (jw + foot, jw, jx) * clamp01 (1.0f - foot * 4.0f);
                    const auto jfz = smoothstep (jw + foot, jw, jz) * clamp01 (1.0f - foot * 4.0f);
                    // Each tile gets one random brightness from its integer cell coordinates.
                    const auto tile = unit (hash ((int) std::floor (fx), (int) std::floor (fz), 411u));
                    const auto v = (0.2f + 0.12f * tile + 0.08f * noise3 (p.x * 3.0f, 0.0f, p.z * 3.0f, 412u)) * (1.0f - 0.6f * std::max (jfx, jfz));
                    albedo = { v, v * 0.93f, v * 0.9f };
                }
                else
                {
                    // The normal estimation step grows with distance, matching the coarser hit
                    // threshold there.
                    n = normalAt (p, 0.0015f * t + 0.002f);
                    albedo = stoneTexture (p);
                }

                const auto ao = ambientOcclusion (p, n);
                const auto toDoor = doorLight - p;
                const auto dd = length (toDoor);
                const auto doorLambert = std::max (0.0f, dot (n, toDoor * (1.0f / dd)));
                // doorFall is 40 / 1.5 / 20 = about 1.33 at 10 m, and 40 / 13.5 / 60 = about 0.05
                // at 50 m.
                const auto doorFall = 40.0f / (1.0f + dd * dd * 0.005f) / (10.0f + dd);
                auto light = glowColour * (doorLambert * doorFall) + sconceLight (p, n) + V3 { 0.012f, 0.002f, 0.002f } * ao;
                // Occlusion then scales all the light between 35% and 100%.
                light = light * (0.35f + 0.65f * ao);
                col = albedo * light;

                // Clerestory lancets and aisle windows glow deep red.
                const auto bayU = std::fmod (p.z - firstCol + 1000.0f * bay, bay) - 0.5f * bay;
                const auto clere = lancet (bayU, p.y, 0.55f, vaultSpring - 2.2f, 0.35f);
                const auto onInnerFace = std::abs (std::abs (p.x) - (colLine - wallHalf)) < 0.02f && p.y > capital + 3.6f;
                // Clerestory lancets glow only on the inner arcade wall faces, within 2 cm of |x|
                // = 4.58, above 9.8 m. They spring at 10.4 m.
                if (onInnerFace && clere < 0.0f && p.y > capital + 3.8f)
                    col = col + V3 { 1.0f, 0.06f, 0.03f } * (1.1f * smoothstep (0.0f, -0.12f, clere));
                const auto aisleWin = lancet (bayU, p.y, 0.7f, 6.0f, 0.4f);
                // Aisle windows glow on the outer aisle walls above 2.2 m and spring at 6 m.
                if (std::abs (std::abs (p.x) - aisleOuter) < 0.02f && aisleWin < 0.0f && p.y > 2.2f)
                    col = col + V3 { 1.0f, 0.05f, 0.03f } * (0.8f * smoothstep (0.0f, -0.1f, aisleWin));

                if (m == floorTiles)
                {
                    // Polished stone mirrors the doorway's glow as a streak running to it.
                    const V3 refl { dir.x, -dir.y, dir.z };
                    // sheen rises towards 0.7 as the view grazes the floor. The mirrored ray then
                    // collects the door's scattered light over 200 m.
                    const auto sheen = 0.2f + 0.5f * std::pow (1.0f - std::max (0.0f, -dir.y), 5.0f);
                    col = col + glowColour * (sheen * 2.2f * inscatter (p, refl, 200.0f, doorLight));
                }
            }
        }

        // Exponential fog with a 46 m scale: about 63% at 46 m and about 95% at 140 m.
        const auto fog = 1.0f - std::exp (-t / 46.0f);
        col = col * (1.0f - fog) + hazeColour * fog;
        // Door haze is integrated only up to the hit distance, so surfaces in front of the door
        // block it.
        col = col + glowColour * (1.5f * inscatter (origin, dir, t, doorLight));

        // The flames themselves, seen through the haze.
        for (auto z = firstCol; z <= endWall - 4.0f; z += bay)
            for (int side = -1; side <= 1; side += 2)
            {
                const V3 lp { (float) side * (colLine - pierRadius - 0.55f), 3.2f, z };
                // A flame contributes only if its closest point along the ray lies before the hit
                // plus 0.5 m. Distant flames are dimmed by exp(-z / 60).
                if (dot (lp - origin, dir) < t + 0.5f)
                    col = col + V3 { 1.0f, 0.25f, 0.08f } * (0.0025f * inscatter (origin, dir, t, lp) * std::exp (-z / 60.0f));
            }
        return col;
    }

    float toneMap (float v)
    {
        // Exponential compression followed by a 1 / 1.7 power: v = 1 maps to about 0.83, and large
        // values approach 1 without clipping.
        const auto mapped = 1.0f - std::exp (-v * 1.3f);
        return std::pow (mapped, 1.0f / 1.7f);
    }
} // namespace

Canvas paintNave (int width, int height, int horizonRow)
{
    // One-point perspective: rays through the image centre column and the horizon row run
    // parallel to the nave, so the floor lines and vault meet exactly there.
    const auto focal = 0.52f * (float) width;
    const auto cx = 0.5f * (float) width;
    const auto cy = (float) horizonRow;
    const V3 eye { 0.0f, eyeHeight, 0.0f };
    // For width 1942, focal is about 1010 px, so pixelAngle is about 0.001 radians per pixel near
    // the centre.
    const auto pixelAngle = 1.0f / focal;

    auto sample = [&] (float x, float y) {
        // Image y grows downwards, so cy - y tilts the ray up for rows above the horizon row.
        const auto dir = normalised ({ (x - cx) / focal, (cy - y) / focal, 1.0f });
        const auto c = trace (eye, dir, pixelAngle);
        return V3 { toneMap (c.x), toneMap (c.y), toneMap (c.z) };
    };

    Canvas out (width, height);
    // Runs fn over the rows on two threads: one takes first, first + 2, ... and the other first +
    // 1, first + 3, .... With stepRows 2 each row is handled exactly once and no two threads write
    // the same row.
    auto rows = [&] (int first, int stepRows, auto&& fn) {
        std::vector<std::thread> workers;
        for (int w = 0; w < 2; ++w)
            workers.emplace_back ([&, w] {
                for (int y = first + w; y < height; y += stepRows)
                    fn (y);
            });
        for (auto& t : workers)
            t.join();
    };

    rows (0, 2, [&] (int y) {
        for (int x = 0; x < width; ++x)
        {
            const auto c = sample ((float) x + 0.5f, (float) y + 0.5f);
            out.at (x, y) = { c.x, c.y, c.z, 1.0f };
        }
    });

    // Anti-aliasing where it is needed: pixels that differ from a neighbour get eight more samples.
    std::vector<uint8_t> edge ((size_t) (width * height), 0);
    // A pixel is marked when any of its eight neighbours (clamped at the border) differs from it
    // by more than 0.06, summed over the tone-mapped channels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto& p = out.at (x, y);
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                {
                    const auto nx = juce::jlimit (0, width - 1, x + i), ny = juce::jlimit (0, height - 1, y + j);
                    const auto& q = out.at (nx, ny);
                    if (std::abs (p.r - q.r) + std::abs (p.g - q.g) + std::abs (p.b - q.b) > 0.06f)
                        edge[(size_t) (y * width + x)] = 1;
                }
        }

    // Refinement writes into a copy, so every read of out still sees only first-pass samples.
    auto refined = out;
    rows (0, 2, [&] (int y) {
        for (int x = 0; x < width; ++x)
        {
            if (! edge[(size_t) (y * width + x)])
                continue;
            auto& p = refined.at (x, y);
            // The first-pass sample at the pixel centre counts as the middle of a 3x3 grid. The
            // other eight grid points are traced now, and all nine are averaged.
            V3 sum { p.r, p.g, p.b };
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    if (i != 1 || j != 1)
                        sum = sum + sample ((float) x + ((float) i + 0.5f) / 3.0f, (float) y + ((float) j + 0.5f) / 3.0f);
            p = { sum.x / 9.0f, sum.y / 9.0f, sum.z / 9.0f, 1.0f };
        }
    });
    return refined;
}
} // namespace art
