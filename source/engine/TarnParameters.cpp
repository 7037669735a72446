#include "engine/TarnParameters.h"
#include "engine/TarnProcessor.h"

#include <cmath>
#include <cstdio>

namespace parameter_table
{
namespace
{
    juce::String whole (float v, const char* unit)
    {
        return juce::String ((int) std::nearbyint (v)) + " " + unit;
    }

    juce::String fixed (double v, int decimals, const char* unit)
    {
        // printf rounds the exact binary value correctly, which is what a readout should show.
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%.*f %s", decimals, v, unit);
        return buffer;
    }
} // namespace

const FloatParameter* find (const juce::String& id)
{
    for (const auto& p : floats)
        if (id == p.id)
            return &p;
    return nullptr;
}

int typeIndex (const juce::String& name)
{
    for (size_t t = 0; t < typeNames.size(); ++t)
        if (name.equalsIgnoreCase (typeNames[t]))
            return (int) t;
    return -1;
}

juce::String typeNameList (const juce::String& separator)
{
    return juce::StringArray (typeNames.data(), (int) typeNames.size()).joinIntoString (separator);
}

juce::String readout (const FloatParameter& parameter, float v)
{
    switch (parameter.readout)
    {
        case Readout::seconds:
            return v < 10.0f ? fixed (v, 1, parameter.unit) : whole (v, parameter.unit);

        case Readout::frequency:
            // The thresholds look at the unrounded value: 999.6 Hz reads 1000 Hz.
            if (v < 1000.0f)
                return whole (v, parameter.unit);
            return fixed (v / 1000.0f, v < 10000.0f ? 2 : 1, "kHz");

        case Readout::whole:
            break;
    }
    return whole (v, parameter.unit);
}
} // namespace parameter_table

// The engine holds one voicing per type.
static_assert (TarnProcessor::numTypes == (int) parameter_table::typeNames.size());

const juce::StringArray TarnProcessor::typeNames { parameter_table::typeNames.data(), (int) parameter_table::typeNames.size() };

juce::AudioProcessorValueTreeState::ParameterLayout TarnProcessor::createLayout()
{
    namespace table = parameter_table;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { table::typeId, 1 }, table::typeName, typeNames, table::defaultType));

    for (const auto& f : table::floats)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { f.id, 1 }, f.name, f.range(), f.defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (f.unit)));

    return layout;
}
