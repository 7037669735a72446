// The landscape is drawn by its own scanline fill straight into the band's device pixels.
// Those pixels must be the ones the framework's paths give: for shapes of every kind the
// fill is checked against Graphics::fillPath, and the whole landscape, over ticks of real
// processor audio, against its drawing with paths, at the scales the editor is used at.

#include "editor/EditorLayout.h"
#include "editor/ScanlineFill.h"
#include "EditorHarness.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
/** An opaque picture with a different colour at every pixel, so blending shows. */
juce::Image patterned (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + y), (juce::uint8) (y * 3), (juce::uint8) ((x ^ y) * 5)));
    return image;
}

struct Difference
{
    int largest = 0, pixels = 0;
};

/** How two pictures differ inside area of a (whose top-left is offset in b). */
Difference differenceIn (const juce::Image& a, juce::Rectangle<int> area, const juce::Image& b, juce::Point<int> offset)
{
    Difference d;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x - offset.x, y - offset.y);
            const auto most = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
            d.largest = std::max (d.largest, most);
            d.pixels += most > 0 ? 1 : 0;
        }
    return d;
}

juce::Path zigzag (int points, float top, float height, juce::Random& random)
{
    juce::Path p;
    for (int i = 0; i < points; ++i)
    {
        const juce::Point<float> pt { 6.0f + 3.3f * (float) i, top + height * random.nextFloat() };
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}
} // namespace

TEST (ScanlineFill, FillsAsTheRendererFillsPaths)
{
    juce::Random random (3);

    juce::Path triangle;
    triangle.addTriangle (3.2f, 4.7f, 61.9f, 20.3f, 17.5f, 55.1f);
    juce::Path star; // crossing itself: the winding rule decides its middle
    star.addStar ({ 40.0f, 35.0f }, 5, 8.0f, 30.0f, 0.3f);
    auto evenOdd = star;
    evenOdd.setUsingNonZeroWinding (false);
    juce::Path flat; // nearly level edges: many short steps per row
    flat.addQuadrilateral (2.0f, 30.0f, 78.0f, 33.7f, 77.0f, 35.2f, 1.0f, 31.9f);
    juce::Path overhang; // beyond the clip on every side
    overhang.addEllipse (-20.0f, -15.0f, 130.0f, 95.0f);
    juce::Path stroked; // a jagged outline stroked as the landscape strokes its rows
    juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (stroked, zigzag (22, 8.0f, 50.0f, random), {}, 2.0f);
    juce::Path hairline;
    juce::PathStrokeType (0.8f).createStrokedPath (hairline, zigzag (22, 20.0f, 6.0f, random));

    const struct
    {
        const char* what;
        const juce::Path& path;
    } shapes[] { { "triangle", triangle }, { "star", star }, { "star, even-odd", evenOdd }, { "flat", flat }, { "overhang", overhang }, { "stroked", stroked }, { "hairline", hairline } };

    const auto gradient = juce::ColourGradient::vertical (juce::Colour (0xffc0101a).withAlpha (0.3f), 10.0f,
                                                          juce::Colour (0xff140004).withAlpha (0.5f), 60.0f);
    ScanlineFill fill;

    for (auto s : { 1.0f, 1.15f, 2.0f })
        for (const auto& shape : shapes)
            for (const auto withGradient : { false, true })
            {
                SCOPED_TRACE (juce::String (shape.what) + " at " + juce::String (s) + (withGradient ? ", gradient" : ", colour"));
                const auto w = juce::roundToInt (80.0f * s), h = juce::roundToInt (70.0f * s);
                const auto colour = juce::Colour (0xffe8101c).withAlpha (0.7f);

                auto direct = patterned (w, h);
                {
                    juce::Graphics g (direct);
                    g.addTransform (juce::AffineTransform::scale (s));
                    if (withGradient)
                        g.setGradientFill (gradient);
                    else
                        g.setColour (colour);
                    g.fillPath (shape.path);
                }

                // Drawn into the part of the picture from device pixel (5, 4) on, as into a layer.
                const juce::Point<int> origin { 5, 4 };
                auto ours = patterned (w, h).getClippedImage ({ origin.x, origin.y, w - origin.x, h - origin.y }).createCopy();
                fill.start (ours.getBounds().withPosition (origin));
                fill.addPath (shape.path, juce::AffineTransform::scale (s));
                if (withGradient)
                    fill.fillVertical (ours, origin, gradient, juce::AffineTransform::scale (s));
                else
                    fill.fill (ours, origin, colour);

                const auto inside = juce::Rectangle<int> (w, h).withTrimmedLeft (origin.x).withTrimmedTop (origin.y);
                const auto d = differenceIn (direct, inside, ours, origin);
                EXPECT_EQ (d.largest, 0) << d.pixels << " pixels differ";

                const auto drawn = differenceIn (patterned (w, h), inside, ours, origin);
                EXPECT_GT (drawn.pixels, 20 * s) << "the shape should be drawn";
            }
}

TEST (EditorLandscape, DrawnIntoTheBandItIsTheDrawingWithPaths)
{
    for (auto s : { 1.0f, 1.15f, 2.0f })
    {
        SCOPED_TRACE (s);
        Harness h (s);
        testing_support::setParam (h.processor, "mix", 100.0f);
        const auto rowOf = [&] (int age) -> const Landscape::Row& { return h.editor->waterfall->row (age); };

        const auto device = (editorLayout::band * s).getSmallestIntegerContainer();
        auto band = juce::Image (juce::Image::RGB, device.getWidth(), device.getHeight(), true);

        int worst = 0, checked = 0;
        for (int t = 0; t < 48; ++t)
        {
            // Loud, then quiet, then the tail dying away in silence.
            if (t < 20)
                h.noiseTick (0.7f);
            else if (t < 32)
                h.noiseTick (0.02f);
            else
                h.silentTick();
            if (t % 4 != 3)
                continue;

            // The band as the editor composes it, then the landscape over it both ways.
            h.editor->backdrop.composeBand (band, device.getPosition(), s, h.editor->glow);

            auto ours = band.createCopy();
            h.editor->landscape.draw (ours, device.getPosition(), s, rowOf);

            juce::Image screen (juce::Image::RGB, juce::roundToInt (960.0f * s), juce::roundToInt (640.0f * s), true);
            {
                juce::Graphics g (screen);
                g.drawImageAt (band, device.getX(), device.getY());
                g.addTransform (juce::AffineTransform::scale (s));
                h.editor->landscape.drawDirect (g, rowOf);
            }

            const auto d = differenceIn (screen, device, ours, device.getPosition());
            if (d.largest > worst)
                std::cout << "scale " << s << ", tick " << t << ": " << d.pixels << " pixels up to " << d.largest << " levels off" << std::endl;
            worst = std::max (worst, d.largest);

            const auto drawn = differenceIn (band, band.getBounds(), ours, {});
            EXPECT_GT (drawn.pixels, device.getWidth() * 8) << "tick " << t << ": the landscape should show";
            ++checked;
        }

        EXPECT_EQ (checked, 12);
        EXPECT_EQ (worst, 0);
    }
}
