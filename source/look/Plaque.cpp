/*
 * Plaque is a segmented selector. indexAt maps an x position to a cell. The mouse handlers track
 * the hovered cell and pass clicks to onPick. paint asks isSelected which cell to light. isChoice
 * and pickChoice let an owner bind the plaque to a choice parameter: isSelected checks the current
 * value, and onPick sets a new one.
 */
#include "look/Plaque.h"

#include "look/Fonts.h"
#include "look/Painters.h"
#include "look/Palette.h"

namespace suite
{
int Plaque::indexAt (float x) const
{
    // n is at least 1, so an empty names list still yields one cell and index 0.
    const auto n = juce::jmax (1, names.size());

    // A plaque not laid out yet has no cells to divide by.
    if (getWidth() <= 0)
        return 0;

    // For example, width 300 with 3 names gives 100 px cells, so x = 250 maps to cell 2. Negative
    // x truncates or clamps to 0.
    const auto k = (int) (x / ((float) getWidth() / (float) n));
    return k < 0 ? 0 : juce::jmin (n - 1, k);
}

void Plaque::mouseMove (const juce::MouseEvent& e)
{
    const auto index = indexAt (e.position.x);

    // A repaint happens only when the mouse crosses into another cell.
    if (index != hover)
    {
        hover = index;
        repaint();
    }
}

void Plaque::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void Plaque::mouseDown (const juce::MouseEvent& e)
{
    if (onPick)
        onPick (indexAt (e.position.x));

    // The plaque repaints after every click, because onPick may have changed what isSelected
    // reports.
    repaint();
}

void Plaque::paint (juce::Graphics& g)
{
    // The plate is inset 1 px on each side, leaving room for its stroked edge.
    const auto pw = juce::jmax (0.0f, (float) getWidth() - 2.0f);
    const auto ph = juce::jmax (0.0f, (float) getHeight() - 2.0f);
    const juce::Rectangle<float> plate { 1.0f, 1.0f, pw, ph };

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A black copy of the plate, 2 px lower, forms the shadow.
    g.fillRoundedRectangle (plate.translated (0.0f, 2.0f), 6.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a1a1c), 1.0f, juce::Colour (0xff070707), 1.0f + ph));
    g.fillRoundedRectangle (plate, 6.0f);

    chromeEdge (g, plate, 6.0f, 1.3f);

    if (names.isEmpty())
        return;

    // The cells split the plate width equally. The layout uses the same jmax guard as indexAt, so
    // the two agree on cell edges.
    const auto cw = pw / (float) juce::jmax (1, names.size());
    // Without an isSelected callback, no cell is lit.
    const auto selected = [this] (int i) { return isSelected ? isSelected (i) : false; };
    const juce::Rectangle<float> insetFace { 3.0f, 4.5f, juce::jmax (0.0f, cw - 6.0f), juce::jmax (0.0f, ph - 7.0f) };

    g.setFont (font (12.5f, true, 0.08f));

    for (int i = 0; i < names.size(); ++i)
    {
        const auto x = 1.0f + (float) i * cw;
        const auto sel = selected (i);

        // Dividers never touch the lit cell.
        if (i > 0 && ! sel && ! selected (i - 1) && ph - 6.0f > 8.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            // The divider x is rounded to a whole pixel so the 1 px line stays crisp.
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), 8.0f, 1.0f, ph - 14.0f));
        }

        auto textColour = dim;

        if (sel)
        {
            g.setColour (red.withAlpha (0.25f));
            // A faint red halo fills almost the whole cell, behind the brighter inset face.
            g.fillRoundedRectangle ({ x + 0.5f, 2.0f, juce::jmax (0.0f, cw - 1.0f), juce::jmax (0.0f, ph - 2.0f) }, 5.0f);

            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe01422), 4.5f, juce::Colour (0xff7a0409), ph - 2.5f));
            g.fillRoundedRectangle (insetFace.translated (x, 0.0f), 4.0f);

            // The highlight line is drawn only when the inset face is wider than 8 px.
            if (cw - 6.0f > 8.0f)
            {
                g.setColour (juce::Colour (0x99ff8a90));
                g.fillRect (juce::Rectangle<float> (x + 7.0f, 6.0f, cw - 14.0f, 1.0f));
            }

            textColour = juce::Colours::white;
        }
        else if (i == hover)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRoundedRectangle (insetFace.translated (x, 0.0f), 4.0f);
            textColour = text;
        }

        g.setColour (textColour);
        // The name is centred across the full cell, not the inset face.
        g.drawText (names[i], juce::Rectangle<float> (x, 1.0f, cw, ph), juce::Justification::centred, true);
    }
}

bool isChoice (const juce::RangedAudioParameter& parameter, int index)
{
    // The normalised value is converted back to a plain choice index and rounded. For example, 0.5
    // on a three-choice parameter gives 1.
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())) == index;
}

void pickChoice (juce::RangedAudioParameter& parameter, int index)
{
    // The gesture calls bracket the change, so the host records one edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) index));
    parameter.endChangeGesture();
}
} // namespace suite
