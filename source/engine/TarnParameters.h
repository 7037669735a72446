#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The ten host parameters in the host's order: their ids, names, ranges, defaults, units and
    how a readout writes them. The processor's layout, the editor, the tools and the presets
    all take them from here, so a control is added or changed in this one table. */
namespace parameter_table
{
/** How a knob's readout writes a value in the parameter's own units. */
enum class Readout
{
    whole,    // the value rounded, then the unit
    seconds,  // one decimal below 10 s, whole above
    frequency // whole hertz below 1 kHz, kilohertz with two decimals below 10 kHz, one above
};

struct FloatParameter
{
    const char* id;
    const char* name;
    float low, high;
    float skew; // puts a musically useful value at mid-travel
    float defaultValue;
    const char* unit; // the parameter's label, which hosts show after the value
    Readout readout;

    /** The range the parameter is built with; every normalised value maps through this. */
    juce::NormalisableRange<float> range() const { return { low, high, 0.0f, skew, false }; }
};

// The skews put 40 ms, 2.5 s, 150 Hz and 6 kHz at mid-travel.
inline constexpr FloatParameter predelay { "predelay", "Pre-Delay", 0.0f, 250.0f, 0.3782354f, 12.0f, "ms", Readout::whole };
inline constexpr FloatParameter decay { "decay", "Decay", 0.2f, 20.0f, 0.32197878f, 2.2f, "s", Readout::seconds };
inline constexpr FloatParameter size { "size", "Size", 0.0f, 100.0f, 1.0f, 60.0f, "%", Readout::whole };
inline constexpr FloatParameter early { "early", "Early", 0.0f, 100.0f, 1.0f, 35.0f, "%", Readout::whole };
inline constexpr FloatParameter lowcut { "lowcut", "Low Cut", 20.0f, 1000.0f, 0.34313908f, 120.0f, "Hz", Readout::frequency };
inline constexpr FloatParameter highcut { "highcut", "High Cut", 1000.0f, 20000.0f, 0.519211f, 9000.0f, "Hz", Readout::frequency };
inline constexpr FloatParameter mod { "mod", "Mod", 0.0f, 100.0f, 1.0f, 30.0f, "%", Readout::whole };
inline constexpr FloatParameter width { "width", "Width", 0.0f, 100.0f, 1.0f, 100.0f, "%", Readout::whole };
inline constexpr FloatParameter mix { "mix", "Mix", 0.0f, 100.0f, 1.0f, 30.0f, "%", Readout::whole };

/** The nine continuous controls, in the host's order after `type`. */
inline constexpr std::array<FloatParameter, 9> floats { predelay, decay, size, early, lowcut, highcut, mod, width, mix };

/** The reverb type: a choice of these names, addressed by index. */
inline constexpr const char* typeId = "type";
inline constexpr const char* typeName = "Type";
inline constexpr std::array<const char*, 6> typeNames { "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" };
inline constexpr int defaultType = 1;

/** Every parameter id in the host's order. */
inline constexpr std::array<const char*, 1 + floats.size()> ids { typeId, predelay.id, decay.id, size.id, early.id,
                                                                  lowcut.id, highcut.id, mod.id, width.id, mix.id };

/** The continuous parameter with this id, or nullptr (also for `type`). */
const FloatParameter* find (const juce::String& id);

/** The type's index for one of its names in any case, or -1. */
int typeIndex (const juce::String& name);

/** The type names joined by separator, in index order. */
juce::String typeNameList (const juce::String& separator);

/** A short text of value v with its unit, as the editor shows it under a knob. */
juce::String readout (const FloatParameter& parameter, float v);
} // namespace parameter_table
