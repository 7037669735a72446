/*
 * Shared argument handling for the command-line tools. parse walks the arguments once, passes each
 * recognised option with its value to a Handler and gathers the other words as positional.
 * readParameter is meant to be called from such a handler, appending values in the order they were
 * given, and setParameters later applies the whole list to a processor's parameters. number and
 * wholeNumber do the strict numeric checks that the option readers rely on.
 */
#include "CommandLine.h"

#include "engine/TarnParameters.h"

#include <cmath>
#include <cstdlib>

namespace command_line
{
juce::StringArray arguments (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return args;
}

int pick (const juce::String& value, const juce::StringArray& words)
{
    // Only the value is lower-cased, so words must already be lower case to match.
    return words.indexOf (value.trim().toLowerCase());
}

std::optional<double> number (const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (s.toRawUTF8(), &end);
    // The whole text must be consumed: "3x" leaves end at 'x' and is refused. Infinity and NaN,
    // which strtod accepts, are refused too.
    if (end == nullptr || *end != 0 || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> wholeNumber (const juce::String& text)
{
    const auto value = number (text);
    // "3.0" passes as 3 and "2.5" is refused. The 1e9 bound keeps the int cast inside int's range.
    if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
        return std::nullopt;
    return (int) *value;
}

juce::String Given::bad (const juce::String& expected) const
{
    // For example: bad value 'x' for --size: expected a number.
    return "bad value '" + value + "' for " + option + ": expected " + expected;
}

bool parse (const juce::StringArray& args, const Syntax& syntax, const Handler& handle, juce::StringArray& positional,
            juce::String& error)
{
    auto unknown = [&] (const juce::String& arg) {
        error = "unknown option '" + arg + "' (see --help)";
        return false;
    };
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        Given given { arg, {}, {} };

        if (syntax.dashesEndOptions)
        {
            // A lone "-" is taken as a word. After "--", every word is positional, even if it
            // starts with a dash.
            if (optionsEnded || arg == "-" || ! arg.startsWith ("-"))
            {
                positional.add (arg);
                continue;
            }
            if (arg == "--")
            {
                optionsEnded = true;
                continue;
            }
            // "-h" still needs "help" among the flags, or the check below refuses it as unknown.
            if (arg == "-h")
                given.name = "help";
            else if (! arg.startsWith ("--"))
                return unknown (arg);
        }
        else if (! arg.startsWith ("--") || arg == "--")
        {
            positional.add (arg);
            continue;
        }

        if (given.name.isEmpty())
            given.name = arg.substring (2);

        // A flag keeps an empty value. A valued option takes the next word as is, even if that
        // word starts with dashes.
        if (! syntax.flags.contains (given.name))
        {
            if (! syntax.valued.contains (given.name))
                return unknown (arg);
            if (i + 1 >= args.size())
            {
                error = "option '" + arg + "' needs a value";
                return false;
            }
            given.value = args[++i];
        }

        // Each option is passed on as soon as it is read. The first refusal ends the walk, with
        // positional possibly holding some words already.
        if (const auto refused = handle (given); refused.isNotEmpty())
        {
            error = refused;
            return false;
        }
    }
    return true;
}

juce::StringArray parameterOptions()
{
    juce::StringArray names { parameter_table::typeId };
    for (const auto& p : parameter_table::floats)
        names.add (p.id);
    return names;
}

juce::String parameterUsage()
{
    const auto lastType = (int) parameter_table::typeNames.size() - 1;
    auto usage = "  --type NAME|INDEX   " + parameter_table::typeNameList (", ") + " (any case) or 0.." + juce::String (lastType) + "\n";

    // The options with their units, as many to a line as fit in 80 columns.
    juce::String line;
    for (const auto& p : parameter_table::floats)
    {
        const auto unit = juce::String (p.unit) == "%" ? juce::String ("PCT") : juce::String (p.unit).toUpperCase();
        const auto option = "  --" + juce::String (p.id) + " " + unit;
        // Each option starts with two spaces, so options joined on a line stay apart. The line is
        // flushed once the next option would pass column 80.
        if (line.length() + option.length() > 80)
        {
            usage << line << "\n";
            line.clear();
        }
        line << option;
    }
    usage << line << "\n"
          << "                      parameter values in their own units (clamped to the range)\n";
    return usage;
}

juce::String readParameter (const Given& given, ParameterValues& values)
{
    if (given.name == parameter_table::typeId)
    {
        auto index = parameter_table::typeIndex (given.value.trim());
        const auto last = (int) parameter_table::typeNames.size() - 1;
        if (index < 0)
            if (auto n = wholeNumber (given.value); n && *n >= 0 && *n <= last)
                index = *n;
        if (index < 0)
            return given.bad (parameter_table::typeNameList (", ") + " or 0.." + juce::String (last));
        values.emplace_back (given.name, (float) index);
        return {};
    }

    // Here any finite number is accepted; the clamping to range happens in setParameters.
    // Repeating an option appends a second entry, and the later one wins when applied.
    const auto n = number (given.value);
    if (! n)
        return given.bad ("a number");
    values.emplace_back (given.name, (float) *n);
    return {};
}

void setParameters (juce::AudioProcessorValueTreeState& parameters, const ParameterValues& values)
{
    for (const auto& [id, value] : values)
    {
        // An id the processor does not know is skipped without an error.
        if (auto* parameter = parameters.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->beginChangeGesture();
            // snapToLegalValue clamps to the range, then the value is normalised to 0..1 as
            // setValueNotifyingHost expects.
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
            parameter->endChangeGesture();
        }
    }
}
} // namespace command_line
