#include "engine/UntrustedXml.h"

namespace
{
/** True when every '&' starts a reference well-formed XML allows: a name, a decimal or a
    hexadecimal character number, each closed by ';'. */
bool referencesAreWellFormed (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '&')
            continue;

        auto length = 0;
        if (*p == '#')
        {
            ++p;
            const auto hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;
            for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : p.isDigit(); ++p)
                ++length;
        }
        else
        {
            for (; p.isLetterOrDigit() || *p == '_' || *p == ':' || *p == '.' || *p == '-'; ++p)
                ++length;
        }

        if (length == 0 || *p != ';')
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, int numBytes)
{
    if (utf8 == nullptr || numBytes <= 0 || ! juce::CharPointer_UTF8::isValidString (utf8, numBytes))
        return {};

    // Stops at the first zero byte, as the validation above does.
    const auto text = juce::String::fromUTF8 (utf8, numBytes);
    const auto body = text.trimStart().startsWith ("<?xml") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;

    if (body.contains ("<?") || text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY")
        || ! referencesAreWellFormed (text))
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
