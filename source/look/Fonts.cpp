/*
 * Builds the sans-serif fonts used by the look and measures text by laying its glyphs out on one
 * line.
 */
#include "look/Fonts.h"

namespace suite
{
juce::Font font (float height, bool bold, float kerning)
{
    juce::Font f (height, bold ? juce::Font::bold : juce::Font::plain);
    f.setExtraKerningFactor (kerning);
    return f;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes every glyph, and true keeps whitespace in the box, so trailing spaces
    // add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace suite
