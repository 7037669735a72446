#pragma once

#include "../common/CommandLine.h"

#include <optional>

/** What qtarn-render was asked to do, parsed from its command line. */
struct RenderOptions
{
    juce::String input, output; // absolute paths, or "-" for standard input or output
    juce::File state;
    juce::String preset; // a factory preset's name, checked by the parser
    bool impulse = false, quiet = false, help = false, listPresets = false;
    command_line::ParameterValues params;
    int block = 512;
    double tail = 0.0;
    double rate = 48000.0;
    int channels = 2;
    double length = 1.0;
    int bits = 32;
    bool bitsGiven = false;
};

/** Parses argv; on failure returns the one-line reason in error. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();
