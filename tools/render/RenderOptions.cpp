#include "RenderOptions.h"
#include "engine/FactoryPresets.h"

#include <cmath>
#include <cstdlib>

namespace
{
const char* const paramOptions[] { "predelay", "decay", "size", "early", "lowcut", "highcut", "mod", "width", "mix" };
const char* const typeNames[] { "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" };

std::optional<double> number (const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (s.toRawUTF8(), &end);
    if (end == nullptr || *end != 0 || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> wholeNumber (const juce::String& text)
{
    const auto value = number (text);
    if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
        return std::nullopt;
    return (int) *value;
}
} // namespace

juce::String renderUsage()
{
    return "usage: qtarn-render [options] INPUT OUTPUT\n"
           "       qtarn-render [options] --impulse OUTPUT\n"
           "\n"
           "Renders audio through the Q-TARN processor exactly as a host would.\n"
           "\n"
           "  --type NAME|INDEX   ROOM, HALL, CHAMBER, PLATE, DARK, GATED (any case) or 0..5\n"
           "  --predelay MS  --decay S  --size PCT  --early PCT  --lowcut HZ  --highcut HZ\n"
           "  --mod PCT  --width PCT  --mix PCT\n"
           "                      parameter values in their own units (clamped to the range)\n"
           "  --preset NAME       load a factory preset first (any case); --state and options\n"
           "                      given as well override it\n"
           "  --list-presets      print the factory presets' names, one a line, and exit\n"
           "  --state FILE        load a saved state first; options given as well override it\n"
           "  --block N           block size, 1..65536 (default 512)\n"
           "  --tail S            seconds rendered after the input ends (default 0)\n"
           "  --impulse           input is a single 1.0 sample per channel, then silence\n"
           "  --rate HZ           sample rate for --impulse (default 48000)\n"
           "  --channels N        channel count for --impulse (default 2)\n"
           "  --length S          length of the --impulse input in seconds (default 1)\n"
           "  --bits 16|24|32     output format; 32 is 32-bit float (default 32, or 24 where\n"
           "                      the output format cannot hold floats: AIFF, FLAC)\n"
           "  --quiet             no progress bar\n"
           "  --help, -h          this text\n"
           "  --                  ends the options (for file names starting with '-')\n"
           "\n"
           "Input: WAV, AIFF, FLAC (and Ogg Vorbis), recognised by content. Output format\n"
           "follows OUTPUT's extension (.wav by default, .aif/.aiff, .flac). '-' as INPUT reads\n"
           "standard input, as OUTPUT writes WAV to standard output. Errors exit with status 2;\n"
           "SIGINT, SIGTERM and SIGHUP with 128 + the signal.\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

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
        if (arg == "-h")
        {
            o.help = true;
            continue;
        }
        if (! arg.startsWith ("--"))
        {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }

        const auto name = arg.substring (2);

        if (name == "help") { o.help = true; continue; }
        if (name == "impulse") { o.impulse = true; continue; }
        if (name == "quiet") { o.quiet = true; continue; }
        if (name == "list-presets") { o.listPresets = true; continue; }

        const auto takesValue = name == "type" || name == "state" || name == "preset" || name == "block" || name == "tail" || name == "rate"
                                || name == "channels" || name == "length" || name == "bits"
                                || juce::StringArray (paramOptions, 9).contains (name);
        if (! takesValue)
        {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }
        if (i + 1 >= args.size())
        {
            error = "option '" + arg + "' needs a value";
            return std::nullopt;
        }

        const auto value = args[++i];
        auto bad = [&] (const juce::String& expected)
        {
            error = "bad value '" + value + "' for " + arg + ": expected " + expected;
            return std::nullopt;
        };

        if (name == "type")
        {
            int index = -1;
            for (int t = 0; t < 6; ++t)
                if (value.trim().equalsIgnoreCase (typeNames[t]))
                    index = t;
            if (index < 0)
                if (auto n = wholeNumber (value); n && *n >= 0 && *n <= 5)
                    index = *n;
            if (index < 0)
                return bad ("ROOM, HALL, CHAMBER, PLATE, DARK, GATED or 0..5");
            o.params.emplace_back ("type", (float) index);
        }
        else if (name == "preset")
        {
            if (factory_presets::find (value) == nullptr)
            {
                error = "unknown preset '" + value + "'; the factory presets are: " + factory_presets::names().joinIntoString (", ");
                return std::nullopt;
            }
            o.preset = value;
        }
        else if (name == "state")
        {
            o.state = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (name == "block")
        {
            auto n = wholeNumber (value);
            if (! n || *n < 1 || *n > 65536)
                return bad ("a whole number from 1 to 65536");
            o.block = *n;
        }
        else if (name == "tail" || name == "length")
        {
            auto n = number (value);
            if (! n || *n < 0.0 || *n > 3600.0 || (name == "length" && *n <= 0.0))
                return bad (name == "tail" ? "seconds from 0 to 3600" : "seconds above 0, up to 3600");
            (name == "tail" ? o.tail : o.length) = *n;
        }
        else if (name == "rate")
        {
            auto n = wholeNumber (value);
            if (! n || *n < 1000 || *n > 768000)
                return bad ("a whole number of Hz from 1000 to 768000");
            o.rate = *n;
        }
        else if (name == "channels")
        {
            auto n = wholeNumber (value);
            if (! n || *n < 1 || *n > 64)
                return bad ("a whole number from 1 to 64");
            o.channels = *n;
        }
        else if (name == "bits")
        {
            auto n = wholeNumber (value);
            if (! n || (*n != 16 && *n != 24 && *n != 32))
                return bad ("16, 24 or 32");
            o.bits = *n;
            o.bitsGiven = true;
        }
        else
        {
            auto n = number (value);
            if (! n)
                return bad ("a number");
            o.params.emplace_back (name, (float) *n);
        }
    }

    if (o.help || o.listPresets)
        return o;

    const auto wanted = o.impulse ? 1 : 2;
    if (positional.size() != wanted)
    {
        error = o.impulse ? "--impulse takes exactly one file, the OUTPUT (see --help)"
                          : "expected INPUT and OUTPUT files (see --help)";
        return std::nullopt;
    }

    const auto path = [] (const juce::String& name)
    { return name == "-" ? name : juce::File::getCurrentWorkingDirectory().getChildFile (name).getFullPathName(); };
    if (! o.impulse)
        o.input = path (positional[0]);
    o.output = path (positional[wanted - 1]);
    return o;
}
