/*
 * Draws a labelled stereo meter. litSegments converts a linear level to decibels and maps -48..0
 * dB onto 0..28 lit segments. paintMeters draws the label column, then one row per channel using
 * that count.
 */
#include "look/Meters.h"

#include "look/Fonts.h"
#include "look/Palette.h"

#include <cmath>

namespace suite
{
namespace
{
    static constexpr int segments = 28;
    static constexpr float labelWidth = 46.0f;
    static constexpr float floorDb = -48.0f;
} // namespace

int litSegments (float level)
{
    // A non-finite level is a broken feed, not a loud signal: show it unlit.
    if (! std::isfinite (level))
        return 0;

    // The floor of 0.00001 keeps log10 away from zero and negative levels. Such levels come out at
    // -100 dB, which lights nothing.
    const auto dB = juce::jmax (-100.0f, 20.0f * std::log10 (juce::jmax (0.00001f, level)));
    // For example, level 0.5 gives -6.02 dB, a proportion of 41.98 / 48 ≈ 0.875, and ≈ 24.5
    // segments, which rounds to 24.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (dB - floorDb) / -floorDb);
    return (int) std::nearbyint (proportion * (float) segments);
}

void paintMeters (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label,
                  const std::array<float, 2>& levels)
{
    g.setColour (dim);
    g.setFont (font (11.5f, true, 0.1f));
    g.drawText (label, r.withWidth (labelWidth), juce::Justification::centred, true);

    const auto x0 = r.getX() + labelWidth;
    // The segment pitch splits the width after the label, less a 14 px right margin, among the
    // segments. It falls to 0 when the space is too small.
    const auto pitch = juce::jmax (0.0f, juce::jmax (0.0f, r.getWidth() - labelWidth) - 14.0f) / (float) segments;
    const auto cy = r.getCentreY();
    // Each row is 6 px tall, and the two rows start 10 px apart around the vertical centre.
    const float rowTops[] { cy - 8.0f, cy + 2.0f };

    for (size_t channel = 0; channel < 2; ++channel)
    {
        const auto lit = litSegments (levels[channel]);

        for (int i = 0; i < segments; ++i)
        {
            // Lit segments brighten along the row, from fire 0.3 at the first to fire 1.0 at the
            // last. Unlit ones are a fixed dark red.
            g.setColour (i < lit ? fire (0.3f + 0.7f * (float) i / (float) (segments - 1)) : juce::Colour (0xff1c0a0b));
            g.fillRect (juce::Rectangle<float> (x0 + (float) i * pitch, rowTops[channel], juce::jmax (0.0f, pitch - 1.5f), 6.0f));
        }
    }
}
} // namespace suite
