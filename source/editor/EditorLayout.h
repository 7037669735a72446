#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's design space is 960 x 640; these rectangles are shared by the layout, the
// animation tick and the painting.
namespace editorLayout
{
inline constexpr int width = 960;
inline constexpr int height = 640;

inline const juce::Rectangle<float> logoArea { 385.0f, 4.0f, 190.0f, 92.0f };
inline const juce::Rectangle<float> inBox { 24.0f, 30.0f, 220.0f, 44.0f };
inline const juce::Rectangle<float> outBox { 716.0f, 30.0f, 220.0f, 44.0f };
inline const juce::Rectangle<float> band { 0.0f, 122.0f, 960.0f, 250.0f };
inline const juce::Rectangle<float> spacePanel { 24.0f, 414.0f, 300.0f, 202.0f };
inline const juce::Rectangle<float> tonePanel { 636.0f, 414.0f, 300.0f, 202.0f };

/** Rounds to the nearest integer, halves to even, as every float-to-pixel bound here does. */
inline int roundEven (float v)
{
    return (int) std::nearbyint (v);
}

inline juce::Rectangle<int> roundedBounds (juce::Rectangle<float> r)
{
    return { roundEven (r.getX()), roundEven (r.getY()), roundEven (r.getWidth()), roundEven (r.getHeight()) };
}
} // namespace editorLayout
