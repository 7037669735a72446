#include "editor/TarnEditor.h"

#include "look/Palette.h"

#include <cmath>
#include <type_traits>
#include <utility>

static_assert (std::is_same_v<std::decay_t<decltype (std::declval<TarnEditor::Waterfall>().row (0))>, Landscape::Row> && TarnEditor::Waterfall::numRows == Landscape::numRows);

void TarnEditor::paintHistory (juce::Graphics& g) const
{
    // Drawn with paths, the reference for the landscape drawn over the band's layer.
    landscape.drawDirect (g, [this] (int age) -> const Landscape::Row& { return waterfall->row (age); });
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
        const juce::Point<float> centre { m.x, m.y };

        g.setGradientFill (juce::ColourGradient (c.withAlpha (0.5f * a), centre, juce::Colours::transparentBlack,
                                                 centre.translated (4.0f * m.size, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (8.0f * m.size, 8.0f * m.size).withCentre (centre));

        g.setColour (juce::Colour (0xffffe0c0).withAlpha (a));
        g.fillEllipse (juce::Rectangle<float> (1.6f * m.size, 1.6f * m.size).withCentre (centre));
    }
}
