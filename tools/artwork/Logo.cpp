/*
 * Paints the logo canvas: a word built from hand-made vector glyphs, with a blade beneath it, is
 * filled into a supersampled coverage mask, lit as bevelled metal over a shadow and a red halo,
 * and averaged down to the requested size. word() returns the glyphs in cap-height units.
 * paintLogo lays them out left to right, scales them so the word spans 91% of the width, and
 * rasterises them with JUCE. The mask and its complement go through distanceInside, and the two
 * resulting fields drive both the metal shading and the backdrop. Each final pixel is the
 * alpha-weighted mean of a 2x2 block.
 */
#include "Artwork.h"

#include <algorithm>

namespace art
{
namespace
{
    // "Q-TARN" built from our own straight-cut letterforms, in units of the cap height
    // (y = 0 at the cap line, 1 at the baseline). Heavy condensed strokes keep it legible when
    // the editor draws the logo only 92 px high.
    constexpr float stem = 0.2f;

    // The first point starts the sub-path and each later point adds a straight edge. Closing joins
    // the last point back to the first, so the result can be filled directly.
    juce::Path polygon (std::initializer_list<juce::Point<float>> pts)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : pts)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        return p;
    }

    // Builds a centre-line polyline the same way as polygon, closed only if asked. It then turns
    // it into the outline of a stroke of the given width, with mitred corners and square-cut ends,
    // so the result is filled like the polygon pieces.
    juce::Path stroke (std::initializer_list<juce::Point<float>> pts, float width, bool closed)
    {
        juce::Path centre;
        bool first = true;
        for (auto pt : pts)
        {
            if (first)
                centre.startNewSubPath (pt);
            else
                centre.lineTo (pt);
            first = false;
        }
        if (closed)
            centre.closeSubPath();
        juce::Path out;
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (out, centre);
        return out;
    }

    // advance is the glyph's width in cap-height units, used only for layout. pieces are separate
    // outlines, each filled on its own with the same transform.
    struct Glyph
    {
        float advance;
        std::vector<juce::Path> pieces;
    };

    // Glyphs come back in drawing order: Q, hyphen, T, A, R, N. The Q's blade reaches y = 1.19,
    // below the baseline.
    std::vector<Glyph> word()
    {
        std::vector<Glyph> g;

        // Q: an octagonal ring pierced by a blade that runs out below the baseline.
        g.push_back ({ 0.74f,
                       { stroke ({ { 0.24f, 0.1f }, { 0.5f, 0.1f }, { 0.64f, 0.25f }, { 0.64f, 0.75f }, { 0.5f, 0.9f }, { 0.24f, 0.9f }, { 0.1f, 0.75f }, { 0.1f, 0.25f } },
                                 stem, true),
                         polygon ({ { 0.33f, 0.66f }, { 0.45f, 0.57f }, { 0.86f, 1.1f }, { 0.8f, 1.19f } }) } });

        // Hyphen: a lozenge bar.
        g.push_back ({ 0.36f, { polygon ({ { 0.0f, 0.56f }, { 0.08f, 0.48f }, { 0.28f, 0.48f }, { 0.36f, 0.56f }, { 0.28f, 0.64f }, { 0.08f, 0.64f } }) } });

        // T: a bar with hooked ends and a stem that ends in a point.
        g.push_back ({ 0.72f,
                       { polygon ({ { 0.0f, 0.0f }, { 0.72f, 0.0f }, { 0.66f, 0.17f }, { 0.06f, 0.17f } }),
                         polygon ({ { 0.0f, 0.0f }, { 0.12f, 0.12f }, { 0.03f, 0.32f } }),
                         polygon ({ { 0.72f, 0.0f }, { 0.6f, 0.12f }, { 0.69f, 0.32f } }),
                         polygon ({ { 0.26f, 0.1f }, { 0.46f, 0.1f }, { 0.46f, 0.86f }, { 0.36f, 1.02f }, { 0.26f, 0.86f } }) } });

        // A: pointed apex, crossbar, open counter.
        {
            const auto half = 0.42f, top = -0.07f, thick = 0.2f;
            // slope is the horizontal run of each leg per unit of height: 0.42 / 1.07 = about
            // 0.393, because the apex sits 0.07 above the cap line.
            const auto slope = half / (1.0f - top);
            // innerLeft gives the x of the left leg's inner edge at height y. It is 0.2 at the
            // baseline and about 0.302 at y = 0.74.
            auto innerLeft = [&] (float y) { return thick + slope * (1.0f - y); };
            // apexIn is the height where the two inner edges meet at x = half: 1 - 0.22 / 0.393 =
            // about 0.44, the top of the counter triangle.
            const auto apexIn = 1.0f - (half - thick) / slope;
            const auto barTop = 0.6f, barBottom = 0.74f;

            // The outline runs from the left foot over the apex to the right foot, up the right
            // inner edge to the underside of the crossbar, and back down the left inner edge, so
            // the gap between the legs below the bar stays open.
            juce::Path a = polygon ({ { 0.0f, 1.0f }, { half, top }, { 2 * half, 1.0f }, { 2 * half - thick, 1.0f }, { 2 * half - innerLeft (barBottom), barBottom }, { innerLeft (barBottom), barBottom }, { thick, 1.0f } });
            a.addPath (polygon ({ { half, apexIn }, { 2 * half - innerLeft (barTop), barTop }, { innerLeft (barTop), barTop } }));
            // Even-odd filling turns the counter triangle, which lies wholly inside the outer
            // outline, into a hole instead of filling it.
            a.setUsingNonZeroWinding (false);
            g.push_back ({ 2 * half, { a } });
        }

        // R: stem, angular bowl, straight leg.
        g.push_back ({ 0.72f,
                       { polygon ({ { 0.0f, 0.0f }, { stem, 0.0f }, { stem, 1.0f }, { 0.0f, 1.0f } }),
                         stroke ({ { 0.1f, 0.085f }, { 0.5f, 0.085f }, { 0.62f, 0.2f }, { 0.62f, 0.38f }, { 0.5f, 0.5f }, { 0.1f, 0.5f } },
                                 0.17f, false),
                         polygon ({ { 0.3f, 0.48f }, { 0.5f, 0.48f }, { 0.74f, 1.0f }, { 0.53f, 1.0f } }) } });

        // N: two stems and a heavy diagonal.
        g.push_back ({ 0.72f,
                       { polygon ({ { 0.0f, 0.0f }, { 0.18f, 0.0f }, { 0.18f, 1.0f }, { 0.0f, 1.0f } }),
                         polygon ({ { 0.54f, 0.0f }, { 0.72f, 0.0f }, { 0.72f, 1.0f }, { 0.54f, 1.0f } }),
                         polygon ({ { 0.0f, 0.0f }, { 0.21f, 0.0f }, { 0.72f, 1.0f }, { 0.51f, 1.0f } }) } });
        return g;
    }

    struct Vec3
    {
        float x, y, z;
    };

    Vec3 normalised (Vec3 v)
    {
        const auto l = std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z);
        return { v.x / l, v.y / l, v.z / l };
    }
} // namespace

Canvas paintLogo (int width, int height)
{
    constexpr int ss = 2; // painted at twice the size, then averaged down
    const auto W = width * ss, H = height * ss;
    const auto glyphs = word();
    constexpr float gap = 0.075f;

    // Starting at -gap gives n glyphs n - 1 gaps: 4.1 of advances plus 5 x 0.075 makes total =
    // 4.475 cap heights.
    float total = -gap;
    for (const auto& g : glyphs)
        total += g.advance + gap;

    // cap is the cap height in supersampled pixels, sized so the word covers 91% of the width. For
    // width 700, W = 1400 and cap = 1274 / 4.475 = about 284.7.
    const auto cap = 0.91f * (float) W / total;
    // x0 centres the word horizontally: (1400 - 1274) / 2 = 63 in that example.
    const auto x0 = 0.5f * ((float) W - total * cap);
    // Puts the point 0.56 cap heights below the cap line on the vertical centre of the canvas.
    const auto y0 = 0.5f * (float) H - 0.56f * cap;

    juce::Image maskImage (juce::Image::SingleChannel, W, H, true);
    {
        juce::Graphics g (maskImage);
        g.setColour (juce::Colours::white);
        auto x = x0;
        for (const auto& glyph : glyphs)
        {
            // Scale first, then translate, so glyph units become pixels before being moved to the
            // pen position x.
            const auto t = juce::AffineTransform::scale (cap).translated (x, y0);
            for (const auto& piece : glyph.pieces)
                g.fillPath (piece, t);
            x += (glyph.advance + gap) * cap;
        }

        // A forged blade under the word.
        const auto by = y0 + 1.24f * cap;
        // A thin diamond whose tips are inset 0.1 cap from the word's ends, 0.07 cap thick at the
        // canvas centre, and 1.24 cap below the cap line.
        g.fillPath (polygon ({ { x0 + 0.1f * cap, by }, { 0.5f * (float) W, by - 0.035f * cap }, { (float) W - x0 - 0.1f * cap, by }, { 0.5f * (float) W, by + 0.035f * cap } }));
    }

    Plane mask (W, H), outsideMask (W, H);
    {
        const juce::Image::BitmapData data (maskImage, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                // The 8-bit channel becomes coverage in 0..1, with anti-aliased edges in between.
                mask.at (x, y) = (float) *data.getPixelPointer (x, y) / 255.0f;
                outsideMask.at (x, y) = 1.0f - mask.at (x, y);
            }
    }
    // depth and away are used below as pixel distances from the letter edge, the first inside the
    // letters and the second outside them.
    const auto depth = distanceInside (mask);
    const auto away = distanceInside (outsideMask);

    // bevel is the width of the sloped rim, 0.055 cap (about 15.7 px when cap is 284.7). Any depth
    // beyond it counts as flat face.
    const auto bevel = 0.055f * cap;
    const Vec3 light = normalised ({ -0.3f, -0.75f, 0.6f });
    // halfway is the Blinn-Phong half vector between the light and a viewer looking straight along
    // the z axis.
    const Vec3 halfway = normalised ({ light.x, light.y, light.z + 1.0f });

    Canvas big (W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const auto m = mask.at (x, y);
            // For partly covered pixels, coverage shifts depth by up to half a pixel either way,
            // so the edge sits at sub-pixel precision instead of in whole-pixel steps.
            const auto d = depth.at (x, y) + (m > 0.0f && m < 1.0f ? m - 0.5f : 0.0f);

            // Behind the letters: a tight dark shadow cast downwards, over a faint red halo.
            const auto shadowDist = away.clampedAt (x, y - 5);
            // Both terms fall off exponentially with outside distance. The shadow, read 5 pixels
            // higher so it sits lower on screen, decays over 0.03 cap; the halo decays over 0.09
            // cap, so it reaches three times as far.
            const auto shadow = 0.8f * std::exp (-shadowDist / (0.03f * cap));
            const auto halo = 0.3f * std::exp (-away.at (x, y) / (0.09f * cap));
            Rgba back;
            // back.a composites the black shadow over the halo. At the letter edge this gives 0.8
            // + 0.3 x 0.2 = 0.86.
            back.a = shadow + halo * (1.0f - shadow);
            if (back.a > 0.0f)
            {
                // redShare is the halo's part of that alpha, 0.06 / 0.86 = about 0.07 at the edge.
                // The backdrop is therefore near black next to the letters and turns red further
                // out, where the shadow has decayed.
                const auto redShare = halo * (1.0f - shadow) / back.a;
                back.r = 0.55f * redShare;
                back.g = 0.02f * redShare;
                back.b = 0.02f * redShare;
            }

            // Pixels with no letter coverage get only the backdrop.
            if (m <= 0.0f)
            {
                big.at (x, y) = back;
                continue;
            }

            // Bevelled edges rise to a flat hammered face; the heat lives in the deepest part.
            auto slope = [&] (int dx, int dy) { return std::min (depth.clampedAt (x + dx, y + dy), bevel); };
            // Depth is capped at bevel, so the central difference is nonzero only across the rim
            // and zero on the flat face. Dividing by bevel makes gx and gy dimensionless.
            const auto gx = (slope (1, 0) - slope (-1, 0)) * 0.5f / bevel;
            const auto gy = (slope (0, 1) - slope (0, -1)) * 0.5f / bevel;
            const auto fx = (float) x, fy = (float) y;
            const auto hammer = fbm (fx / 9.0f, fy / 9.0f, 3, 501u);
            // The normal tilts away from the edge by 3.2 times the gradient. Two differently
            // seeded noise fields add dents everywhere, including on the flat face.
            const auto n = normalised ({ -gx * 3.2f + 0.25f * hammer, -gy * 3.2f + 0.25f * fbm (fx / 9.0f + 7.0f, fy / 9.0f, 3, 502u), 1.0f });
            const auto diffuse = std::max (0.0f, n.x * light.x + n.y * light.y + n.z * light.z);
            const auto spec = std::pow (std::max (0.0f, n.x * halfway.x + n.y * halfway.y + n.z * halfway.z), 24.0f);
            // onBevel is 1 on the outer 60% of the rim and eases to 0 at full bevel depth. It
            // brightens both the albedo and the highlight there.
            const auto onBevel = 1.0f - smoothstep (0.6f * bevel, bevel, d);
            const auto albedo = 0.28f + 0.12f * onBevel + 0.06f * hammer;
            auto v = albedo * (0.15f + 0.85f * diffuse) + (0.35f + 0.6f * onBevel) * spec;
            v *= 0.55f + 0.45f * smoothstep (0.0f, 1.2f, d); // a dark rim separates metal from air

            // heat fades in just inside the rim, from 0.9 bevel to bevel + 0.045 cap. It is scaled
            // by 0.75 plus a quarter of slow, large-scale noise.
            const auto heat = smoothstep (bevel * 0.9f, bevel + 0.045f * cap, d) * (0.75f + 0.25f * fbm (fx / 40.0f, fy / 40.0f, 2, 503u));
            // core marks only the deepest parts of the strokes, beyond bevel + 0.03 cap. It adds
            // mostly green and blue, so the hottest centre turns paler.
            const auto core = smoothstep (bevel + 0.03f * cap, bevel + 0.075f * cap, d);

            Rgba front;
            front.r = clamp01 (v + 1.0f * heat + 0.15f * core);
            front.g = clamp01 (v * 0.96f + 0.05f * heat + 0.4f * core);
            front.b = clamp01 (v * 1.02f + 0.03f * heat + 0.28f * core);
            front.a = 1.0f;

            // Edge pixels: the anti-aliased letter over its own shadow.
            auto& out = big.at (x, y);
            // Letter coverage m goes over the backdrop with the over operator. out.a is at least
            // m, which is positive here, so the divisions are defined and the stored colour is not
            // premultiplied.
            out.a = m + back.a * (1.0f - m);
            out.r = (front.r * m + back.r * back.a * (1.0f - m)) / out.a;
            out.g = (front.g * m + back.g * back.a * (1.0f - m)) / out.a;
            out.b = (front.b * m + back.b * back.a * (1.0f - m)) / out.a;
        }

    Canvas out (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float r = 0, g = 0, b = 0, a = 0;
            // Each output pixel averages its 2x2 block, weighting colour by alpha so transparent
            // samples do not darken edges. Alpha itself is the plain mean.
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i)
                {
                    const auto& p = big.at (x * ss + i, y * ss + j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            auto& p = out.at (x, y);
            p.a = a / (ss * ss);
            // Fully transparent blocks keep only the alpha, because dividing the colour by a = 0
            // is undefined.
            if (a > 0.0f)
                p = { r / a, g / a, b / a, p.a };
        }
    return out;
}
} // namespace art
