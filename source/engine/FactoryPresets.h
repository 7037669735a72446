#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

/** A named starting point shipped with the plug-in: a complete setting of the ten parameters,
    read from one of the text files in presets/ that the build embeds. */
struct FactoryPreset
{
    juce::String name;               // the label hosts show
    juce::String use;                // what it is for, one line
    juce::String fileName;           // its source file in presets/
    std::array<float, 10> values {}; // plain values in parameter order; `type` as its index

    /** The processor's state block for these values, as getStateInformation writes it. */
    juce::MemoryBlock stateBlock() const;
};

namespace factory_presets
{
/** The parameter ids in the host's order, as the files and the state block name them. */
extern const std::array<const char*, 10> parameterIds;

/** Reads one preset file: `key = value` lines (`#` starts a comment), the keys `name`, `use`
    and every parameter id exactly once, `type` as a name or index, the rest as numbers in
    their own units. On failure returns nothing and puts the reason in error. */
std::optional<FactoryPreset> parse (const juce::String& text, juce::String& error);

/** The embedded source files: file name and text. */
std::vector<std::pair<juce::String, juce::String>> sources();

/** Every embedded preset that parses, in name order. */
const std::vector<FactoryPreset>& all();

/** The preset of that name or file name (without its extension), in any case. */
const FactoryPreset* find (const juce::String& name);

/** The names of all presets, one per preset, in name order. */
juce::StringArray names();

/** Empty when every value lies within its parameter's range in processor; otherwise says which
    does not. */
juce::String checkRanges (const FactoryPreset& preset, juce::AudioProcessor& processor);
} // namespace factory_presets
