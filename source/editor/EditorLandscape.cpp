#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"
#include "look/Palette.h"

#include <cmath>

using namespace editorLayout;

void TarnEditor::paintHistory (juce::Graphics& g) const
{
    // A landscape in perspective: the newest row widest and lowest in front, older rows
    // shrinking toward the nave's vanishing point. Farthest first, so nearer rows cover them.
    const juce::Rectangle<float> area{ band.getX(), band.getY() + 8.0f, band.getWidth(), std::max (0.0f, band.getHeight() - 16.0f) };
    const juce::Point<float> vanish{ area.getX() + 0.5f * area.getWidth(), area.getY() + 0.62f * area.getHeight() };
    const juce::Point<float> nearLeft{ area.getX() + 70.0f, area.getBottom() - 6.0f };
    const juce::Point<float> nearRight{ area.getRight() - 70.0f, area.getBottom() - 6.0f };
    const auto baseHeight = 0.62f * area.getHeight();

    juce::Path outline, fill;
    outline.preallocateSpace (3 * Waterfall::numBands + 8);
    fill.preallocateSpace (3 * Waterfall::numBands + 16);

    for (int age = Waterfall::numRows - 1; age >= 0; --age)
    {
        const auto& values = waterfall->row (age);
        const auto d = (float) age / 43.0f;
        const auto p = 1.0f / (1.0f + 6.0f * d);

        const auto left = vanish + (nearLeft - vanish) * p;
        const auto right = vanish + (nearRight - vanish) * p;
        const auto yb = left.y;
        const auto rw = right.x - left.x;
        const auto hs = baseHeight * p;

        outline.clear();
        fill.clear();
        fill.startNewSubPath (left.x, yb);

        for (int j = 0; j < Waterfall::numBands; ++j)
        {
            const juce::Point<float> pt{ left.x + (float) j * rw / 71.0f, yb - values[(size_t) j] * hs };
            if (j == 0)
                outline.startNewSubPath (pt);
            else
                outline.lineTo (pt);
            fill.lineTo (pt);
        }

        fill.lineTo (right.x, yb);
        fill.closeSubPath();

        const auto fade = std::pow (1.0f - d, 1.4f);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffc0101a).withAlpha (0.32f * fade), yb - hs,
                                                           juce::Colour (0xff140004).withAlpha (0.05f + 0.5f * fade), yb));
        g.fillPath (fill);

        g.setColour (juce::Colour (0xffff2a1a).withAlpha (0.18f * fade));
        g.strokePath (outline, juce::PathStrokeType (1.0f + 4.0f * p, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        const auto mix = age == 0 ? 1.0f : std::max (0.0f, 0.55f - 0.55f * d);
        g.setColour (juce::Colour (0xffe8101c).interpolatedWith (juce::Colour (0xffffe2e4), mix).withAlpha (0.25f + 0.75f * fade));
        g.strokePath (outline, juce::PathStrokeType (std::max (0.8f, 1.8f * p), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void TarnEditor::paintMotes (juce::Graphics& g) const
{
    for (const auto& m : motes.list)
    {
        // Fades in over the first 15 % of its life, then out, from near white to deep red.
        const auto q = juce::jlimit (0.0f, 1.0f, m.life / m.maxLife);
        const auto fadeIn = q > 0.85f ? (1.0f - q) / 0.15f : 1.0f;
        const auto a = fadeIn * q;
        const auto c = suite::fire (0.55f + 0.45f * q);
        const juce::Point<float> centre{ m.x, m.y };

        g.setGradientFill (juce::ColourGradient (c.withAlpha (0.5f * a), centre, juce::Colours::transparentBlack,
                                                 centre.translated (4.0f * m.size, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (8.0f * m.size, 8.0f * m.size).withCentre (centre));

        g.setColour (juce::Colour (0xffffe0c0).withAlpha (a));
        g.fillEllipse (juce::Rectangle<float> (1.6f * m.size, 1.6f * m.size).withCentre (centre));
    }
}
