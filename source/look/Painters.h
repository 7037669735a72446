#pragma once

#include <juce_graphics/juce_graphics.h>

namespace suite
{
/** A framed dark panel with a faint red inner outline that grows with glow (0..1), and,
    when the title is not empty, the title above it with a fading red underline. */
void paintPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, float glow);

/** Outlines a rounded rectangle with a vertical metallic gradient. */
void chromeEdge (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness);

/** A one-pixel metallic horizontal rule from x1 to x2 with a shadow line under it. */
void chromeRule (juce::Graphics& g, float x1, float x2, float y, float alpha);

/** A flattened red glow (brighter with glow, 0..1) and the logo fitted into area.
    Leaves the opacity at 1. */
void paintLogo (juce::Graphics& g, juce::Rectangle<float> area, float glow);
} // namespace suite
