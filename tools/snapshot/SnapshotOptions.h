#pragma once

#include "../common/CommandLine.h"

#include <optional>

/** What qtarn-snapshot was asked to draw, parsed from its command line. */
struct SnapshotOptions
{
    // In the order the options list them.
    enum class Panel
    {
        none,
        settings,
        about
    };
    enum class Feed
    {
        silence,
        noise,
        impulse
    };

    juce::File output, state;
    float scale = 1.0f;
    Panel panel = Panel::none;
    Feed feed = Feed::silence;
    int ticks = 0;
    command_line::ParameterValues params;
    bool help = false;
};

/** Parses argv (without the program name); on failure returns the one-line reason in error. */
std::optional<SnapshotOptions> parseSnapshotOptions (const juce::StringArray& args, juce::String& error);

juce::String snapshotUsage();
