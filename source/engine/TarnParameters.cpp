#include "engine/TarnProcessor.h"

const juce::StringArray TarnProcessor::typeNames { "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" };

juce::AudioProcessorValueTreeState::ParameterLayout TarnProcessor::createLayout()
{
    struct FloatSpec
    {
        const char* id;
        const char* name;
        float low, high, skew, defaultValue;
        const char* label;
    };

    // Each skew puts a musically useful value at mid-travel (40 ms, 2.5 s, 150 Hz, 6 kHz).
    static constexpr FloatSpec floats[] {
        { "predelay", "Pre-Delay", 0.0f, 250.0f, 0.3782354f, 12.0f, "ms" },
        { "decay", "Decay", 0.2f, 20.0f, 0.32197878f, 2.2f, "s" },
        { "size", "Size", 0.0f, 100.0f, 1.0f, 60.0f, "%" },
        { "early", "Early", 0.0f, 100.0f, 1.0f, 35.0f, "%" },
        { "lowcut", "Low Cut", 20.0f, 1000.0f, 0.34313908f, 120.0f, "Hz" },
        { "highcut", "High Cut", 1000.0f, 20000.0f, 0.519211f, 9000.0f, "Hz" },
        { "mod", "Mod", 0.0f, 100.0f, 1.0f, 30.0f, "%" },
        { "width", "Width", 0.0f, 100.0f, 1.0f, 100.0f, "%" },
        { "mix", "Mix", 0.0f, 100.0f, 1.0f, 30.0f, "%" },
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "type", 1 }, "Type", typeNames, 1));

    for (const auto& f : floats)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { f.id, 1 }, f.name,
            juce::NormalisableRange<float> (f.low, f.high, 0.0f, f.skew, false),
            f.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (f.label)));

    return layout;
}
