#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"
#include "look/Fonts.h"
#include "look/Meters.h"
#include "look/Painters.h"
#include "look/Palette.h"

#include <cmath>
#include <cstring>
#include <tuple>

using namespace editorLayout;

void TarnEditor::paint (juce::Graphics& g)
{
    // A paint the frames did not ask for may mean that the window has just been shown.
    visibility.painted();

    const auto w = (float) getWidth();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    // The knobs are painted after the editor, as its children.
    for (auto& knob : knobs)
        knob.slider.useCache = cacheLayers;

    {
        // The band is painted opaque further down, so nothing under it needs drawing here.
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (band.toNearestInt());

        // The stone, darkened less as the signal grows, with the veins glowing through.
        backdrop.drawStoneAndVeins (g, darkness(), veinOpacity());
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 0.0f,
                                                       juce::Colours::transparentBlack, 110.0f));
    g.fillRect (0.0f, 0.0f, w, 110.0f);

    {
        // The glow's picture depends on its colour alone, which glow below 0.1 leaves alone.
        const auto glowAlpha = suite::red.withAlpha (suite::logoGlowAlpha (glow)).getAlpha();
        layers.logoGlow.draw (g, cacheLayers, suite::logoGlowBounds (logoArea), glowAlpha, false,
                              [this] (juce::Graphics& lg) { suite::paintLogoGlow (lg, logoArea, glow); });
        g.setOpacity (1.0f);
        layers.logo.draw (g, cacheLayers, logoArea, 0, false,
                          [] (juce::Graphics& lg) { suite::paintLogoImage (lg, logoArea); });
    }

    const auto cx = logoArea.getCentreX();
    const auto by = logoArea.getBottom() - 1.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 5.0f, by - 2.5f, cx + 5.0f, by - 2.5f, cx, by + 3.0f);
    g.setColour (logoButton.hover ? suite::red : suite::faint.brighter (0.3f));
    g.fillPath (arrow);

    // Most frames repaint a few areas only: what lies outside them is not drawn at all.
    for (auto [box, layer, label, levels] : { std::tuple { inBox, &layers.inPanel, "IN", &inLevels }, std::tuple { outBox, &layers.outPanel, "OUT", &outLevels } })
        if (g.clipRegionIntersects (suite::panelFrameBounds (box, {}).getSmallestIntegerContainer()))
        {
            paintFramedPanel (g, *layer, box, {}, 0.0f);
            suite::paintMeters (g, box, label, *levels);
        }

    suite::chromeRule (g, 30.0f, w - 30.0f, 106.0f, 0.7f);

    if (g.clipRegionIntersects (band.toNearestInt()))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band.toNearestInt());

        // Behind the landscape the band follows the glow alone. The landscape moves with every
        // tick and is drawn over a copy of the band's layer, as it would be drawn over the band
        // on screen: blending its 44 translucent rows in a layer of their own would round
        // differently where they pile up.
        const auto baseGlow = bandGlow();
        std::uint32_t glowBits;
        std::memcpy (&glowBits, &baseGlow, sizeof (glowBits));
        if (cacheLayers)
            layers.bandBase.drawComposed (
                g, band, glowBits, [this, baseGlow] (juce::Image& image, juce::Point<int> origin, float scale) { backdrop.composeBand (image, origin, scale, baseGlow); },
                [this] (juce::Image& image, juce::Point<int> origin, float scale) { landscape.draw (image, origin, scale, [this] (int age) -> const Landscape::Row& { return waterfall->row (age); }); });
        else
        {
            backdrop.drawBandDirect (g, baseGlow);
            paintHistory (g);
        }

        paintMotes (g);
    }

    suite::chromeRule (g, 0.0f, band.getWidth(), band.getY(), 1.0f);
    suite::chromeRule (g, 0.0f, band.getWidth(), band.getBottom() - 1.0f, 1.0f);

    if (g.clipRegionIntersects (suite::panelFrameBounds (spacePanel, "SPACE").getSmallestIntegerContainer()))
    {
        paintFramedPanel (g, layers.spacePanel, spacePanel, "SPACE", glow);
        paintResponse (g, spacePanel);
    }
    if (g.clipRegionIntersects (suite::panelFrameBounds (tonePanel, "TONE").getSmallestIntegerContainer()))
    {
        paintFramedPanel (g, layers.tonePanel, tonePanel, "TONE", glow);
        paintTone (g, tonePanel);
    }

    paintKnobTexts (g);
}

void TarnEditor::paintFramedPanel (juce::Graphics& g, CachedLayer& layer, juce::Rectangle<float> r, const juce::String& title, float panelGlow)
{
    if (! cacheLayers)
    {
        suite::paintPanel (g, r, title, panelGlow);
        return;
    }

    layer.draw (g, true, suite::panelFrameBounds (r, title), 0, false, [&] (juce::Graphics& pg) { suite::paintPanelFrame (pg, r, title); });
    suite::paintPanelGlow (g, r, panelGlow);
}

void TarnEditor::paintKnobTexts (juce::Graphics& g) const
{
    for (const auto& knob : knobs)
    {
        const auto cx = knob.x, cy = knob.y, r = knob.radius;
        const auto texts = knob.big ? juce::Rectangle<float> (cx - 110.0f, cy - 1.12f * r - 34.0f, 220.0f, 2.24f * r + 62.0f)
                                    : juce::Rectangle<float> (cx - 45.0f, cy + r + 6.0f, 90.0f, 27.0f);
        if (! g.clipRegionIntersects (texts.expanded (2.0f).getSmallestIntegerContainer()))
            continue;

        if (knob.big)
        {
            g.setColour (suite::text);
            g.setFont (suite::font (r > 40.0f ? 16.0f : 13.0f, true, 0.16f));
            g.drawText (knob.label, juce::Rectangle<float> (cx - 110.0f, cy - 1.12f * r - 34.0f, 220.0f, 24.0f), juce::Justification::centred, true);
            g.setFont (suite::font (r > 40.0f ? 16.0f : 13.5f, false, 0.0f));
            g.drawText (valueText (knob.id), juce::Rectangle<float> (cx - 70.0f, cy + 1.12f * r + 8.0f, 140.0f, 20.0f), juce::Justification::centred, true);
        }
        else
        {
            g.setColour (suite::dim);
            g.setFont (suite::font (10.5f, true, 0.08f));
            g.drawText (knob.label, juce::Rectangle<float> (cx - 45.0f, cy + r + 6.0f, 90.0f, 13.0f), juce::Justification::centred, true);
            g.setColour (knob.slider.isMouseOverOrDragging() ? juce::Colours::white : suite::text.withAlpha ((juce::uint8) 0xcc));
            g.setFont (suite::font (11.5f, false, 0.0f));
            g.drawText (valueText (knob.id), juce::Rectangle<float> (cx - 45.0f, cy + r + 19.0f, 90.0f, 14.0f), juce::Justification::centred, true);
        }
    }
}
