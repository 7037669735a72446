#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

/** The command-line handling the tools share: the option loop of qtarn-render and
    qtarn-snapshot, number and type parsing, and the parameter options, which follow the
    parameter table. */
namespace command_line
{
/** Plain parameter values in the order the options gave them. */
using ParameterValues = std::vector<std::pair<juce::String, float>>;

/** The program's arguments after its name. */
juce::StringArray arguments (int argc, char* argv[]);

/** The index of a value among lower-case words, in any case and with white space around it,
    or -1. */
int pick (const juce::String& value, const juce::StringArray& words);

/** A finite decimal number, surrounding white space allowed. */
std::optional<double> number (const juce::String& text);

/** A number without a fraction, within a billion either way. */
std::optional<int> wholeNumber (const juce::String& text);

/** One option with its value, as the loop hands it over. */
struct Given
{
    juce::String option; // as typed, with its dashes
    juce::String name;   // without them
    juce::String value;  // empty for a flag

    /** The error line for a value that is not what the option takes. */
    juce::String bad (const juce::String& expected) const;
};

struct Syntax
{
    juce::StringArray flags;  // option names that take no value
    juce::StringArray valued; // option names that take the next word as their value
    /** "--" ends the options, "-h" is --help and any other word starting with '-' is refused;
        otherwise only words starting with "--" (but "--" itself) are options. */
    bool dashesEndOptions = false;
};

/** Takes the option the loop found; returns an empty text to go on or the error line. */
using Handler = std::function<juce::String (const Given&)>;

/** Walks args in order, handing each option to handle and collecting the other words in
    positional. False, with the one-line reason in error, for an unknown option, a missing value
    or whatever handle refuses. */
bool parse (const juce::StringArray& args, const Syntax& syntax, const Handler& handle, juce::StringArray& positional,
            juce::String& error);

/** `type` and the nine continuous parameters' ids, the options that set a parameter. */
juce::StringArray parameterOptions();

/** The usage lines of the parameter options, from the parameter table. */
juce::String parameterUsage();

/** Reads the value of one of parameterOptions() into values; returns the error line, or an
    empty text. A type is one of its names in any case or its index. */
juce::String readParameter (const Given& given, ParameterValues& values);

/** Sets each parameter through its parameter object, as a host would, clamped to its range. */
void setParameters (juce::AudioProcessorValueTreeState& parameters, const ParameterValues& values);
} // namespace command_line
