/*
 * Turns qtarn-snapshot's arguments into a SnapshotOptions and supplies its help text.
 * parseSnapshotOptions declares which options are flags and which take values, and hands each
 * given option to a lambda that checks it and stores it in the result. It then requires one output
 * path unless help was asked for. The shared command_line helpers do the tokenizing and the
 * per-parameter options.
 */
#include "SnapshotOptions.h"

juce::String snapshotUsage()
{
    // The shared parameter usage is spliced in between --ticks and --state, so the help lists them
    // in that place.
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
           + command_line::parameterUsage() + "  --state FILE        load a saved state first; options given as well override it\n"
                                              "  --help              this text\n"
                                              "\n"
                                              "Errors exit with status 2.\n";
}

std::optional<SnapshotOptions> parseSnapshotOptions (const juce::StringArray& args, juce::String& error)
{
    SnapshotOptions o;
    juce::StringArray positional;

    // The parameter options follow qtarn-render's: one per id, values in the parameter's units.
    command_line::Syntax syntax;
    syntax.flags = { "help" };
    syntax.valued = { "scale", "panel", "feed", "ticks", "state" };
    syntax.valued.addArray (command_line::parameterOptions());

    // Returns an empty string when the option is accepted; otherwise it returns the message from
    // g.bad or readParameter.
    const auto take = [&o] (const command_line::Given& g) -> juce::String {
        const auto& name = g.name;

        if (name == "help")
        {
            o.help = true;
        }
        else if (name == "scale")
        {
            auto n = command_line::number (g.value);
            // Accepts only (0, 100]: "--scale 0" and "--scale 101" are rejected, while "2" stores
            // 2.0f.
            if (! n || *n <= 0.0 || *n > 100.0)
                return g.bad ("a scale above 0, such as 1.0 or 2");
            o.scale = (float) *n;
        }
        else if (name == "panel")
        {
            const auto index = command_line::pick (g.value, { "none", "settings", "about" });
            if (index < 0)
                return g.bad ("none, settings or about");
            // The pick index becomes the enum directly, so "about" gives 2, which is Panel::about.
            // The pick list and the enum must stay in the same order.
            o.panel = static_cast<SnapshotOptions::Panel> (index);
        }
        else if (name == "feed")
        {
            const auto index = command_line::pick (g.value, { "silence", "noise", "impulse" });
            if (index < 0)
                return g.bad ("silence, noise or impulse");
            o.feed = static_cast<SnapshotOptions::Feed> (index);
        }
        else if (name == "ticks")
        {
            auto n = command_line::wholeNumber (g.value);
            if (! n || *n < 0 || *n > 100000)
                return g.bad ("a whole number from 0 to 100000");
            o.ticks = *n;
        }
        else if (name == "state")
        {
            // A relative path resolves against the working directory. Whether the file exists is
            // not checked here.
            o.state = juce::File::getCurrentWorkingDirectory().getChildFile (g.value);
        }
        else
        {
            // Any other name is one of the parameterOptions added to syntax.valued above.
            return command_line::readParameter (g, o.params);
        }
        return {};
    };

    if (! command_line::parse (args, syntax, take, positional, error))
        return std::nullopt;

    // With --help, a missing OUTPUT.png is not an error, and output is left unset.
    if (o.help)
        return o;

    // Rejects both no output path and more than one.
    if (positional.size() != 1)
    {
        error = "expected exactly one OUTPUT.png (see --help)";
        return std::nullopt;
    }

    o.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return o;
}
