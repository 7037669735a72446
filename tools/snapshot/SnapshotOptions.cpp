#include "SnapshotOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The parameter options follow qtarn-render's: one per id, values in the parameter's units.
const juce::StringArray paramOptions{ "predelay", "decay", "size", "early", "lowcut", "highcut", "mod", "width", "mix" };
const juce::StringArray typeNames{ "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" };

std::optional<double> number (const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty())
        return std::nullopt;
    char* end = nullptr;
    const auto value = std::strtod (s.toRawUTF8(), &end);
    if (end == nullptr || *end != 0 || !std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

juce::String snapshotUsage()
{
    return "usage: qtarn-snapshot [options] OUTPUT.png\n"
           "\n"
           "Draws the Q-TARN editor, with all its children, into a PNG without a display.\n"
           "It works from a temporary settings folder and never touches the real one.\n"
           "\n"
           "  --scale S           editor scale, as the machine setting (default 1.0; the\n"
           "                      editor clamps it to 0.5..2.0); the picture is 960 x 640 times it\n"
           "  --panel none|settings|about\n"
           "                      open this page as the logo menu would (default none)\n"
           "  --feed silence|noise|impulse\n"
           "                      what the processor hears between animation ticks: white noise\n"
           "                      at -12 dBFS, or one 1.0 sample at the start (default silence)\n"
           "  --ticks N           animation ticks before the picture, each after 1/30 s of the\n"
           "                      feed at 48000 Hz (default 0)\n"
           "  --type NAME|INDEX   ROOM, HALL, CHAMBER, PLATE, DARK, GATED (any case) or 0..5\n"
           "  --predelay MS  --decay S  --size PCT  --early PCT  --lowcut HZ  --highcut HZ\n"
           "  --mod PCT  --width PCT  --mix PCT\n"
           "                      parameter values in their own units (clamped to the range)\n"
           "  --state FILE        load a saved state first; options given as well override it\n"
           "  --help              this text\n"
           "\n"
           "Errors exit with status 2.\n";
}

std::optional<SnapshotOptions> parseSnapshotOptions (const juce::StringArray& args, juce::String& error)
{
    SnapshotOptions o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (!arg.startsWith ("--") || arg == "--")
        {
            positional.add (arg);
            continue;
        }

        const auto name = arg.substring (2);

        if (name == "help")
        {
            o.help = true;
            continue;
        }

        const auto takesValue = name == "scale" || name == "panel" || name == "feed" || name == "ticks" || name == "type" || name == "state" || paramOptions.contains (name);
        if (!takesValue)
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

        if (name == "scale")
        {
            auto n = number (value);
            if (!n || *n <= 0.0 || *n > 100.0)
                return bad ("a scale above 0, such as 1.0 or 2");
            o.scale = (float) *n;
        }
        else if (name == "panel")
        {
            const auto v = value.trim().toLowerCase();
            if (v == "none")
                o.panel = SnapshotOptions::Panel::none;
            else if (v == "settings")
                o.panel = SnapshotOptions::Panel::settings;
            else if (v == "about")
                o.panel = SnapshotOptions::Panel::about;
            else
                return bad ("none, settings or about");
        }
        else if (name == "feed")
        {
            const auto v = value.trim().toLowerCase();
            if (v == "silence")
                o.feed = SnapshotOptions::Feed::silence;
            else if (v == "noise")
                o.feed = SnapshotOptions::Feed::noise;
            else if (v == "impulse")
                o.feed = SnapshotOptions::Feed::impulse;
            else
                return bad ("silence, noise or impulse");
        }
        else if (name == "ticks")
        {
            auto n = number (value);
            if (!n || *n != std::floor (*n) || *n < 0.0 || *n > 100000.0)
                return bad ("a whole number from 0 to 100000");
            o.ticks = (int) *n;
        }
        else if (name == "type")
        {
            int index = -1;
            for (int t = 0; t < typeNames.size(); ++t)
                if (value.trim().equalsIgnoreCase (typeNames[t]))
                    index = t;
            if (index < 0)
                if (auto n = number (value); n && *n == std::floor (*n) && *n >= 0.0 && *n <= 5.0)
                    index = (int) *n;
            if (index < 0)
                return bad ("ROOM, HALL, CHAMBER, PLATE, DARK, GATED or 0..5");
            o.params.emplace_back ("type", (float) index);
        }
        else if (name == "state")
        {
            o.state = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            auto n = number (value);
            if (!n)
                return bad ("a number");
            o.params.emplace_back (name, (float) *n);
        }
    }

    if (o.help)
        return o;

    if (positional.size() != 1)
    {
        error = "expected exactly one OUTPUT.png (see --help)";
        return std::nullopt;
    }

    o.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return o;
}
