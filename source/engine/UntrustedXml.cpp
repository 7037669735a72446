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

double parseUntrustedNumber (const juce::String& text)
{
    constexpr int maxExponentDigits = 9;
    juce::String bounded;
    auto rest = text.getCharPointer();

    while (! rest.isEmpty())
    {
        const auto c = rest.getAndAdvance();
        bounded += c;
        if (c != 'e' && c != 'E')
            continue;

        if (*rest == '+' || *rest == '-')
            bounded += rest.getAndAdvance();

        auto zeros = false;
        while (*rest == '0')
        {
            zeros = true;
            ++rest;
        }

        juce::String digits;
        while (rest.isDigit())
            digits += rest.getAndAdvance();

        if (digits.length() > maxExponentDigits)
            bounded += juce::String::repeatedString ("9", maxExponentDigits);
        else
            bounded += zeros && digits.isEmpty() ? juce::String ("0") : digits;
    }

    return bounded.getDoubleValue();
}
