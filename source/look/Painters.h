#pragma once

#include <juce_graphics/juce_graphics.h>

namespace suite
{
/** A framed dark panel with a faint red inner outline that grows with glow (0..1), and,
    when the title is not empty, the title above it with a fading red underline. */
void paintPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, float glow);

/** The parts of paintPanel that never change: everything but the red inner outline, which
    lies apart from them, so paintPanelGlow drawn afterwards gives the same picture. */
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title);
/** The red inner outline of paintPanel alone. */
void paintPanelGlow (juce::Graphics& g, juce::Rectangle<float> r, float glow);
/** The alpha byte of the outline paintPanelGlow draws, or -1 where it draws none. */
int panelGlowAlpha (float glow);
/** Everything paintPanelFrame may touch for this title. */
juce::Rectangle<float> panelFrameBounds (juce::Rectangle<float> r, const juce::String& title);

/** Outlines a rounded rectangle with a vertical metallic gradient. */
void chromeEdge (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness);

/** A one-pixel metallic horizontal rule from x1 to x2 with a shadow line under it. */
void chromeRule (juce::Graphics& g, float x1, float x2, float y, float alpha);

/** A flattened red glow (brighter with glow, 0..1) and the logo fitted into area.
    Leaves the opacity at 1. */
void paintLogo (juce::Graphics& g, juce::Rectangle<float> area, float glow);

/** The two layers of paintLogo: the glow, whose colour's alpha is logoGlowAlpha (glow) and
    which stays inside logoGlowBounds (area), and the image over it. */
void paintLogoGlow (juce::Graphics& g, juce::Rectangle<float> area, float glow);
void paintLogoImage (juce::Graphics& g, juce::Rectangle<float> area);
float logoGlowAlpha (float glow);
juce::Rectangle<float> logoGlowBounds (juce::Rectangle<float> area);
} // namespace suite
