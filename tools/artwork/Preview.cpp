/*
 * Paints a 960×640 still of the editor from the artwork images, in fixed layers from back to
 * front. The layers are the stone background cover-scaled and darkened, the veins over it at an
 * opacity set by glow, a shade down from the top, and the logo on a squashed red glow. After them
 * come the chrome rules and the band with the nave image, a red glow and side vignettes, and last
 * the two panels with the knobs from the table on top. Any image that is not valid is skipped, so
 * the preview still renders with missing artwork.
 */
#include "Artwork.h"

namespace art
{
namespace
{
    // The editor's own geometry and palette, so the preview shows the images as users will.
    const juce::Colour red (0xffe8101c);
    constexpr float glow = 0.65f;
    const juce::Rectangle<float> logoArea (385, 4, 190, 92), band (0, 122, 960, 250);
    const juce::Rectangle<float> spacePanel (24, 414, 300, 202), tonePanel (636, 414, 300, 202);

    struct KnobSpot
    {
        float x, y, radius, value;
        bool big;
    };

    constexpr KnobSpot knobs[] = {
        { 74, 548, 20, 0.15f, false },
        { 174, 548, 20, 0.5f, false },
        { 274, 548, 20, 0.85f, false },
        { 420, 510, 52, 0.62f, true },
        { 562, 510, 32, 0.3f, true },
        { 673, 548, 20, 0.05f, false },
        { 748, 548, 20, 1.0f, false },
        { 823, 548, 20, 0.4f, false },
        { 898, 548, 20, 0.7f, false },
    };

    // Piecewise-linear ramp through four stops. For example, t = 0.6 falls in the segment
    // 0.42..0.78, so it returns the second and third stops mixed half and half ((0.6 − 0.42) /
    // 0.36 = 0.5). Values outside 0..1 are clamped first.
    juce::Colour fire (float t)
    {
        static const juce::Colour stops[] = { juce::Colour (0xff4a0208), juce::Colour (0xffc20812),
                                              juce::Colour (0xffff1e2b), juce::Colour (0xffffe2e4) };
        static const float pos[] = { 0.0f, 0.42f, 0.78f, 1.0f };
        t = juce::jlimit (0.0f, 1.0f, t);
        for (int i = 0; i < 3; ++i)
            if (t <= pos[i + 1])
                return stops[i].interpolatedWith (stops[i + 1], (t - pos[i]) / (pos[i + 1] - pos[i]));
        return stops[3];
    }

    void drawCover (juce::Graphics& g, const juce::Image& img, float w, float h)
    {
        if (! img.isValid())
            return;
        // The larger of the two ratios makes the image cover the whole area, and the surplus is
        // centred and falls off the edges. For example, a 1920×1080 image gives s = max(0.5,
        // 0.593) = 0.593 and is shifted left by about 89 pixels.
        const auto s = std::max (w / (float) img.getWidth(), h / (float) img.getHeight());
        g.drawImageTransformed (img, juce::AffineTransform::scale (s).translated ((w - (float) img.getWidth() * s) * 0.5f,
                                                                                  (h - (float) img.getHeight() * s) * 0.5f));
    }

    void chromeRule (juce::Graphics& g, float x1, float x2, float y, float alpha)
    {
        // Transparent at both ends with the brightest point in the middle, so the rule fades out
        // toward x1 and x2.
        juce::ColourGradient grad (juce::Colour (0x00ffffff), x1, y, juce::Colour (0x00ffffff), x2, y, false);
        grad.addColour (0.2, juce::Colour (0xff6d6e72).withAlpha (0.8f * alpha));
        grad.addColour (0.5, juce::Colour (0xffbdbec2).withAlpha (alpha));
        grad.addColour (0.8, juce::Colour (0xff6d6e72).withAlpha (0.8f * alpha));
        g.setGradientFill (grad);
        g.fillRect (x1, y, x2 - x1, 1.0f);
        // A dark line one pixel under the bright one, over the middle 80% only, gives the rule its
        // engraved look.
        g.setColour (juce::Colours::black.withAlpha (0.6f * alpha));
        g.fillRect (x1 + 0.1f * (x2 - x1), y + 1, 0.8f * (x2 - x1), 1.0f);
    }

    void panel (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // A drop shadow one pixel wider each side and two lower, drawn before the body so the body
        // covers all but its edges.
        g.fillRoundedRectangle (r.getX() - 1, r.getY() + 2, r.getWidth() + 2, r.getHeight() + 2, 8.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xe0141416), r.getY(), juce::Colour (0xf0080808), r.getBottom()));
        g.fillRoundedRectangle (r, 7.0f);
        g.setColour (red.withAlpha (0.35f * 0.3f));
        g.drawRoundedRectangle (r.reduced (2.5f), 5.5f, 1.0f);
        juce::ColourGradient edge = juce::ColourGradient::vertical (juce::Colour (0xffd9d9dc), r.getY(), juce::Colour (0xff3a3a3e), r.getBottom());
        edge.addColour (0.18, juce::Colour (0xff77787c));
        edge.addColour (0.55, juce::Colour (0xff2a2a2d));
        edge.addColour (0.85, juce::Colour (0xff6d6e72));
        g.setGradientFill (edge);
        g.drawRoundedRectangle (r, 7.0f, 1.2f);
    }

    void knob (juce::Graphics& g, const KnobSpot& k, const juce::Image& face)
    {
        constexpr auto pi = juce::MathConstants<float>::pi;
        const auto start = 1.25f * pi, end = 2.75f * pi;
        // Working back from halfSide, r equals k.radius in both branches. For example, a big knob
        // of radius 52 gives halfSide 63.24 and r 52.
        const auto halfSide = k.big ? k.radius * 1.12f + 5.0f : k.radius + 8.0f;
        const juce::Point<float> c (k.x, k.y);
        const auto r = k.big ? (halfSide - 5.0f) / 1.12f : halfSide - 8.0f;
        const auto R = k.big ? 1.08f * r : r + 4.0f;
        const auto W = k.big ? 3.4f : 2.6f;
        // The sweep runs 1.5π clockwise from 1.25π, with angles measured from straight up. A value
        // of 0.5 gives a1 = 2π, pointing straight up.
        const auto a1 = start + k.value * (end - start);

        auto arc = [&] (float from, float to) {
            juce::Path p;
            p.addCentredArc (c.x, c.y, R, R, 0.0f, from, to, true);
            return p;
        };
        const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (arc (start, end), juce::PathStrokeType (W + 2, curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colour (0xff2c0c0e));
        g.strokePath (arc (start, end), juce::PathStrokeType (W, curved, juce::PathStrokeType::rounded));

        // With a value near zero the lit arc would be too short to draw, so the glow and the ramp
        // are skipped.
        if (a1 - start > 0.01f)
        {
            const auto kk = std::min (1.0f, k.value);
            g.setColour (fire (0.55f + 0.45f * kk).withAlpha (0.16f + 0.16f * kk));
            g.strokePath (arc (start, a1), juce::PathStrokeType (3.4f * W, curved, juce::PathStrokeType::rounded));
            const auto m = 0.4f + 0.7f * kk;
            for (int i = 0; i < 28; ++i)
            {
                // The colour climbs along the arc, and m raises it for higher values. At value 1,
                // m = 1.1, so the last segment asks for fire(1.1), which is clamped to 1.
                g.setColour (fire (juce::jlimit (0.0f, 1.0f, (0.2f + 0.8f * (float) (i + 1) / 28.0f) * m)));
                // Butt ends keep the 28 segments from overlapping at their joins. Only the last
                // one gets a rounded tip.
                g.strokePath (arc (start + (a1 - start) * (float) i / 28.0f, start + (a1 - start) * (float) (i + 1) / 28.0f),
                              juce::PathStrokeType (W, curved, i == 27 ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
            }
        }

        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), c.x, c.y + 0.15f * r,
                                                 juce::Colours::transparentBlack, c.x, c.y + 1.15f * r, true));
        // A soft shadow under the face, centred slightly below the knob and reaching 1.15 r.
        g.fillEllipse (c.x - 1.15f * r, c.y + 0.12f * r - 1.15f * r, 2.3f * r, 2.3f * r);

        if (face.isValid())
        {
            const auto iw = (float) face.getWidth();
            // Centres the face on the origin, scales its width to the diameter 2r and turns it so
            // that it stands upright at mid-sweep. It is then moved to the knob's centre.
            g.drawImageTransformed (face, juce::AffineTransform::translation (-iw * 0.5f, -(float) face.getHeight() * 0.5f)
                                              .scaled (2.0f * r / iw)
                                              .rotated (a1 - (start + end) * 0.5f)
                                              .translated (c.x, c.y));
        }

        // The same angle convention as addCentredArc (0 points up, angles grow clockwise), so the
        // pointer lines up with the end of the lit arc.
        const juce::Point<float> d (std::sin (a1), -std::cos (a1));
        juce::Path pointer;
        pointer.startNewSubPath (c + d * ((k.big ? 0.08f : 0.12f) * r));
        pointer.lineTo (c + d * ((k.big ? 0.34f : 0.46f) * r));
        // The pointer is never thinner than 2 pixels. The red stroke under it, 2.6 times as wide,
        // shows as a halo around the white line.
        const auto t = std::max (2.0f, (k.big ? 0.05f : 0.09f) * r);
        g.setColour (red.withAlpha (0.5f));
        g.strokePath (pointer, juce::PathStrokeType (2.6f * t, curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white);
        g.strokePath (pointer, juce::PathStrokeType (t, curved, juce::PathStrokeType::rounded));
    }
} // namespace

juce::Image paintPreview (const Images& images)
{
    juce::Image out (juce::Image::RGB, 960, 640, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (juce::Colours::black);

    drawCover (g, images.stone, 960, 640);
    // With glow 0.65 this darkens the stone with black at alpha 0.503. The next step draws the
    // veins at opacity 0.1 + 0.72·0.65^1.4 ≈ 0.49.
    g.setColour (juce::Colours::black.withAlpha (0.62f - 0.18f * glow));
    g.fillAll();
    g.setOpacity (juce::jlimit (0.0f, 1.0f, 0.1f + 0.72f * std::pow (glow, 1.4f)));
    drawCover (g, images.veins, 960, 640);
    g.setOpacity (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.5f), 0.0f, juce::Colours::transparentBlack, 110.0f));
    g.fillRect (0, 0, 960, 110);

    // Logo with its red glow.
    {
        const juce::Point<float> c (logoArea.getCentreX(), logoArea.getCentreY() + 6.0f);
        const auto e = juce::jlimit (0.0f, 1.0f, (glow - 0.1f) / 0.9f);
        // The save state undoes the vertical squash afterwards, so the logo itself is not
        // flattened.
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::scale (1.0f, 0.36f, c.x, c.y));
        // Smoothstep of glow: e = 0.611 gives 0.664, so the glow's centre alpha is about 0.545.
        // The 0.36 y-scale turns the 340-pixel circle into an ellipse about 122 pixels tall.
        g.setGradientFill (juce::ColourGradient (red.withAlpha (0.18f + 0.55f * e * e * (3 - 2 * e)), c.x, c.y,
                                                 juce::Colours::transparentBlack, c.x + 170.0f, c.y, true));
        g.fillEllipse (c.x - 170.0f, c.y - 170.0f, 340.0f, 340.0f);
    }
    if (images.logo.isValid())
        g.drawImage (images.logo, logoArea, juce::RectanglePlacement::centred);

    chromeRule (g, 30, 930, 106, 0.7f);
    g.setColour (juce::Colours::black);
    g.fillRect (band);
    {
        juce::Graphics::ScopedSaveState save (g);
        // The clip keeps the nave image, which is scaled to the band's width, from spilling above
        // or below the band.
        g.reduceClipRegion (band.toNearestInt());
        if (images.nave.isValid())
        {
            const auto s = band.getWidth() / (float) images.nave.getWidth();
            g.setOpacity (0.38f + 0.62f * glow);
            // Places a fixed fraction of the scaled image's height at 62% of the band's height.
            g.drawImageTransformed (images.nave, juce::AffineTransform::scale (s).translated (
                                                     band.getX(), band.getY() + 0.62f * band.getHeight() - 0.716934502f * (float) images.nave.getHeight() * s));
            g.setOpacity (1.0f);
        }
        // A radial red glow of radius 260 + 160·glow (364 at 0.65).
        g.setGradientFill (juce::ColourGradient (red.withAlpha (0.05f + 0.3f * glow), 480, 277, juce::Colours::transparentBlack,
                                                 480 + 260 + 160 * glow, 277, true));
        g.fillRect (band);
        // Black at 0.75 at both sides, clear between 18% and 82% of the width.
        juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.75f), 0, 0, juce::Colours::black.withAlpha (0.75f), 960, 0, false);
        vignette.addColour (0.18, juce::Colours::transparentBlack);
        vignette.addColour (0.82, juce::Colours::transparentBlack);
        g.setGradientFill (vignette);
        g.fillRect (band);
    }
    // These two rules lie on the band's top and bottom edges.
    chromeRule (g, 0, 960, 122, 1.0f);
    chromeRule (g, 0, 960, 371, 1.0f);

    panel (g, spacePanel);
    panel (g, tonePanel);
    // Drawn after the panels so the knobs sit on them; the big knobs use the large face image.
    for (const auto& k : knobs)
        knob (g, k, k.big ? images.knob : images.knobSmall);
    return out;
}
} // namespace art
