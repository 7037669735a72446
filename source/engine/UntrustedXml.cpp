#include "engine/UntrustedXml.h"

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, int numBytes)
{
    if (utf8 == nullptr || numBytes <= 0 || ! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return {};

    // Stops at the first zero byte, as the validation above does.
    const auto text = juce::String::fromUTF8 (utf8, numBytes);
    const auto body = text.trimStart().startsWith ("<?xml") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;

    if (body.contains ("<?") || text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    return juce::parseXML (text);
}
