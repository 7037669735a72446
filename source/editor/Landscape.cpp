#include "editor/Landscape.h"

#include "editor/EditorLayout.h"

#include <cmath>

using namespace editorLayout;

template <typename DrawRow>
void Landscape::forEachRow (const RowOfAge& rowOf, DrawRow&& drawRow) const
{
    // Farthest first, so that nearer rows cover them.
    const juce::Rectangle<float> area { band.getX(), band.getY() + 8.0f, band.getWidth(), std::max (0.0f, band.getHeight() - 16.0f) };
    const juce::Point<float> vanish { area.getX() + 0.5f * area.getWidth(), area.getY() + 0.62f * area.getHeight() };
    const juce::Point<float> nearLeft { area.getX() + 70.0f, area.getBottom() - 6.0f };
    const juce::Point<float> nearRight { area.getRight() - 70.0f, area.getBottom() - 6.0f };
    const auto baseHeight = 0.62f * area.getHeight();

    outline.preallocateSpace (3 * numBands + 8);
    body.preallocateSpace (3 * numBands + 16);

    for (int age = numRows - 1; age >= 0; --age)
    {
        const auto& values = rowOf (age);
        const auto d = (float) age / 43.0f;
        const auto p = 1.0f / (1.0f + 6.0f * d);

        const auto left = vanish + (nearLeft - vanish) * p;
        const auto right = vanish + (nearRight - vanish) * p;
        const auto yb = left.y;
        const auto rw = right.x - left.x;
        const auto hs = baseHeight * p;

        outline.clear();
        body.clear();
        body.startNewSubPath (left.x, yb);

        for (int j = 0; j < numBands; ++j)
        {
            const juce::Point<float> pt { left.x + (float) j * rw / 71.0f, yb - values[(size_t) j] * hs };
            if (j == 0)
                outline.startNewSubPath (pt);
            else
                outline.lineTo (pt);
            body.lineTo (pt);
        }

        body.lineTo (right.x, yb);
        body.closeSubPath();

        const auto fade = std::pow (1.0f - d, 1.4f);
        const auto mix = age == 0 ? 1.0f : std::max (0.0f, 0.55f - 0.55f * d);

        drawRow (Look { juce::ColourGradient::vertical (juce::Colour (0xffc0101a).withAlpha (0.32f * fade), yb - hs,
                                                        juce::Colour (0xff140004).withAlpha (0.05f + 0.5f * fade), yb),
                        juce::Colour (0xffff2a1a).withAlpha (0.18f * fade),
                        juce::Colour (0xffe8101c).interpolatedWith (juce::Colour (0xffffe2e4), mix).withAlpha (0.25f + 0.75f * fade),
                        1.0f + 4.0f * p, std::max (0.8f, 1.8f * p) });
    }
}

void Landscape::drawDirect (juce::Graphics& g, const RowOfAge& rowOf) const
{
    forEachRow (rowOf, [&] (const Look& look) {
        g.setGradientFill (look.body);
        g.fillPath (body);
        g.setColour (look.glow);
        g.strokePath (outline, juce::PathStrokeType (look.glowWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (look.line);
        g.strokePath (outline, juce::PathStrokeType (look.lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    });
}

void Landscape::draw (juce::Image& image, juce::Point<int> origin, float scale, const RowOfAge& rowOf) const
{
    const auto toDevice = juce::AffineTransform::scale (scale);
    const auto bounds = image.getBounds().withPosition (origin);

    forEachRow (rowOf, [&] (const Look& look) {
        raster.start (bounds);
        raster.addPath (body, toDevice);
        raster.fillVertical (image, origin, look.body, toDevice);

        // The outline stroked as Graphics::strokePath strokes it, at the device scale's accuracy.
        for (const auto& [colour, width] : { std::pair { look.glow, look.glowWidth }, std::pair { look.line, look.lineWidth } })
        {
            juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath (stroke, outline, {}, scale);
            raster.start (bounds);
            raster.addPath (stroke, toDevice);
            raster.fill (image, origin, colour);
        }
    });
}
