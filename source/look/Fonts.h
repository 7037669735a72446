#pragma once

#include <juce_graphics/juce_graphics.h>

namespace suite
{
/** The platform's default sans-serif at the given height; kerning is extra letter spacing
    as a proportion of the height. */
juce::Font font (float height, bool bold, float kerning);

/** Width of the bounding box of the text's glyphs laid out on one line in the given font. */
float textWidth (const juce::Font& font, const juce::String& text);
} // namespace suite
