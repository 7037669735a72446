#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"
#include "engine/TarnParameters.h"
#include "look/Meters.h"
#include "look/Painters.h"
#include "look/Palette.h"

#include <cmath>

using namespace editorLayout;

namespace
{
juce::Rectangle<int> outwards (juce::Rectangle<float> r)
{
    return r.getSmallestIntegerContainer();
}

/** The strips along a panel's edges that its glowing outline touches. */
void addOutline (juce::RectangleList<int>& areas, juce::Rectangle<float> r)
{
    constexpr float strip = 7.0f;
    areas.add (outwards (r.withHeight (strip)));
    areas.add (outwards (r.withTrimmedTop (r.getHeight() - strip)));
    areas.add (outwards (r.withWidth (strip)));
    areas.add (outwards (r.withTrimmedLeft (r.getWidth() - strip)));
}

/** The knob's value readout, as its texts are painted, with a margin for the glyphs. */
juce::Rectangle<float> readoutArea (const TarnEditor::KnobSpot& knob)
{
    const auto cx = knob.x, cy = knob.y, r = knob.radius;
    const auto area = knob.big ? juce::Rectangle<float> (cx - 70.0f, cy + 1.12f * r + 8.0f, 140.0f, 20.0f)
                               : juce::Rectangle<float> (cx - 45.0f, cy + r + 19.0f, 90.0f, 14.0f);
    return area.expanded (2.0f);
}

/** The panel whose graph draws the parameter, if any. */
const juce::Rectangle<float>* graphOf (const juce::String& id)
{
    using namespace parameter_table;
    if (id == predelay.id || id == decay.id || id == size.id || id == early.id)
        return &spacePanel;
    if (id == lowcut.id || id == highcut.id)
        return &tonePanel;
    return nullptr;
}
} // namespace

float TarnEditor::bandGlow() const noexcept
{
    return std::round (glow * 4096.0f) / 4096.0f;
}

float TarnEditor::darkness() const noexcept
{
    return 0.62f - 0.18f * glow;
}

float TarnEditor::veinOpacity() const noexcept
{
    const auto flicker = 0.85 + 0.15 * std::sin (3.1 * clock) * std::sin (1.7 * clock + 0.5);
    return juce::jlimit (0.0f, 1.0f, 0.1f + 0.72f * std::pow (glow, 1.4f) * (float) flicker);
}

int TarnEditor::logoGlowByte() const noexcept
{
    return suite::red.withAlpha (suite::logoGlowAlpha (glow)).getAlpha();
}

int TarnEditor::panelGlowByte() const noexcept
{
    return suite::panelGlowAlpha (glow);
}

juce::RectangleList<int> TarnEditor::frame (bool windowVisible)
{
    tick (1.0f / 30.0f);

    juce::RectangleList<int> areas;

    if (! windowVisible)
    {
        // Nothing is painted: the first frame seen again shows everything afresh.
        shown.valid = false;
        return areas;
    }

    areas = changedAreas();

    if (! shown.valid)
    {
        areas = juce::RectangleList<int> (getLocalBounds());
    }
    else
    {
        // An open page's card is opaque: nothing under it can be seen, its rounded corners
        // and edge aside. Its veil lets the rest show through.
        for (const auto* page : { static_cast<tarnui::OverlayPanel*> (&settingsPanel), static_cast<tarnui::OverlayPanel*> (&aboutPanel) })
            if (page->isVisible())
            {
                const auto card = page->cardBounds() + page->getPosition();
                areas.subtract (card.reduced (9, 1));
                areas.subtract (card.reduced (1, 9));
            }
    }

    shown.valid = true;
    repaintAreas (areas);
    return areas;
}

void TarnEditor::repaintAreas (const juce::RectangleList<int>& areas)
{
    for (const auto& r : areas)
        repaint (r);
}

juce::RectangleList<int> TarnEditor::changedAreas()
{
    // The stone and veins: one pass over the cached pictures, which finds what changed.
    auto areas = backdrop.update (darkness(), veinOpacity());

    if (const auto logo = logoGlowByte(); logo != shown.logoGlow)
    {
        areas.add (outwards (suite::logoGlowBounds (logoArea)));
        shown.logoGlow = logo;
    }

    const std::array<int, 4> lit { suite::litSegments (inLevels[0]), suite::litSegments (inLevels[1]),
                                   suite::litSegments (outLevels[0]), suite::litSegments (outLevels[1]) };
    if (lit[0] != shown.lit[0] || lit[1] != shown.lit[1])
        areas.add (outwards (inBox));
    if (lit[2] != shown.lit[2] || lit[3] != shown.lit[3])
        areas.add (outwards (outBox));
    shown.lit = lit;

    // The band: its glow, the landscape's rows as seen from the front, and any mote.
    auto bandChanged = bandGlow() != shown.bandGlow || ! motes.list.empty() || shown.motes;
    for (int age = 0; age < Waterfall::numRows; ++age)
    {
        auto& was = shown.rows[(size_t) age];
        if (const auto& now = waterfall->row (age); now != was)
        {
            was = now;
            bandChanged = true;
        }
    }
    if (bandChanged)
        areas.add (outwards (band));
    shown.bandGlow = bandGlow();
    shown.motes = ! motes.list.empty();

    if (const auto panel = panelGlowByte(); panel != shown.panelGlow)
    {
        addOutline (areas, spacePanel);
        addOutline (areas, tonePanel);
        shown.panelGlow = panel;
    }

    changedParameterViews (areas);
    return areas;
}

void TarnEditor::changedParameterViews (juce::RectangleList<int>& areas)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = knobs[i];
        const auto* raw = knobParams[i];
        const auto value = raw != nullptr ? raw->load() : 0.0f;
        const auto hover = knob.slider.isMouseOverOrDragging();

        if (value != shown.knobValues[i] || hover != shown.hover[i])
            areas.add (outwards (readoutArea (knob)));

        if (value != shown.knobValues[i])
            if (const auto* graph = graphOf (knob.id))
                areas.add (outwards (*graph));

        shown.knobValues[i] = value;
        shown.hover[i] = hover;
    }

    if (const auto value = processor.typeParam != nullptr ? processor.typeParam->load() : 0.0f; value != shown.type)
    {
        areas.add (plaque.getBounds());
        shown.type = value;
    }
}
