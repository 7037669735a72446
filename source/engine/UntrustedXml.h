#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML that came from outside (a saved state, the settings file), or returns nothing
    for text the framework's parser cannot be trusted with. The parser reads past the end of a
    truncated UTF-8 sequence and loops forever on a processing instruction followed by text
    inside an element (which a DTD's entities can also bring in), and past the end of a
    character reference cut short; nothing this system writes holds any of these, so such text
    counts as malformed. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, int numBytes);

/** The number at the start of text, as juce::String::getDoubleValue reads it, except that an
    exponent too long for an int (which the framework's reader overflows) reads as the largest
    one it can hold: the result is then infinite or zero either way. */
double parseUntrustedNumber (const juce::String& text);
