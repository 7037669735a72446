#pragma once

#include <juce_graphics/juce_graphics.h>

namespace suite
{
/** Accent: glows, outlines, underlines, the pointer glow and active selections. */
inline const juce::Colour red { 0xffe8101c };
/** Main text and bright lines. */
inline const juce::Colour text { 0xffececec };
/** Secondary text: meter labels, small knob labels. */
inline const juce::Colour dim { 0xff9b9b9d };
/** Faint marks; brightened for small captions. */
inline const juce::Colour faint { 0xff5d5e61 };

/** The fire ramp, from deep red at 0 through red to pale pink at 1; t is clamped to 0..1. */
juce::Colour fire (float t);
} // namespace suite
