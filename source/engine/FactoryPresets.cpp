#include "engine/FactoryPresets.h"
#include "engine/TarnParameters.h"
#include "engine/TarnProcessor.h"

#include <PresetFiles.h>

#include <cmath>
#include <cstdlib>

namespace factory_presets
{
const std::array<const char*, 10> parameterIds = parameter_table::ids;

namespace
{
    std::optional<float> number (const juce::String& text)
    {
        char* end = nullptr;
        const auto value = std::strtod (text.toRawUTF8(), &end);
        if (text.isEmpty() || end == nullptr || *end != 0 || ! std::isfinite (value))
            return std::nullopt;
        return (float) value;
    }

    std::optional<float> typeIndex (const juce::String& text)
    {
        if (const auto byName = parameter_table::typeIndex (text); byName >= 0)
            return (float) byName;
        if (const auto n = number (text); n && *n == std::floor (*n) && *n >= 0.0f && *n < (float) TarnProcessor::numTypes)
            return n;
        return std::nullopt;
    }

    juce::String stem (const juce::String& fileName) { return fileName.upToLastOccurrenceOf (".", false, false); }
} // namespace

std::optional<FactoryPreset> parse (const juce::String& text, juce::String& error)
{
    FactoryPreset preset;
    std::array<bool, 10> seen {};
    juce::StringArray keysSeen;

    auto lines = juce::StringArray::fromLines (text);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const auto where = "line " + juce::String (i + 1) + ": ";
        if (! line.containsChar ('='))
        {
            error = where + "expected `key = value`";
            return std::nullopt;
        }
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        if (keysSeen.contains (key))
        {
            error = where + "`" + key + "` is given twice";
            return std::nullopt;
        }
        keysSeen.add (key);

        if (key == "name" || key == "use")
        {
            if (value.isEmpty())
            {
                error = where + "`" + key + "` is empty";
                return std::nullopt;
            }
            (key == "name" ? preset.name : preset.use) = value;
            continue;
        }

        const auto index = (size_t) juce::StringArray (parameterIds.data(), (int) parameterIds.size()).indexOf (key);
        if (index >= parameterIds.size())
        {
            error = where + "unknown key `" + key + "`";
            return std::nullopt;
        }
        const auto parsed = key == parameter_table::typeId ? typeIndex (value) : number (value);
        if (! parsed)
        {
            error = where + "bad value `" + value + "` for " + key;
            return std::nullopt;
        }
        preset.values[index] = *parsed;
        seen[index] = true;
    }

    for (size_t p = 0; p < parameterIds.size(); ++p)
        if (! seen[p])
        {
            error = juce::String ("no value for ") + parameterIds[p];
            return std::nullopt;
        }
    if (preset.name.isEmpty() || preset.use.isEmpty())
    {
        error = "a preset needs a `name` and a `use`";
        return std::nullopt;
    }
    return preset;
}

std::vector<std::pair<juce::String, juce::String>> sources()
{
    std::vector<std::pair<juce::String, juce::String>> files;
    for (int i = 0; i < PresetFiles::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = PresetFiles::getNamedResource (PresetFiles::namedResourceList[i], size);
        files.emplace_back (PresetFiles::getNamedResourceOriginalFilename (PresetFiles::namedResourceList[i]),
                            juce::String::fromUTF8 (data, size));
    }
    return files;
}

const std::vector<FactoryPreset>& all()
{
    static const auto presets = [] {
        std::vector<FactoryPreset> list;
        for (const auto& [fileName, text] : sources())
        {
            juce::String error;
            if (auto preset = parse (text, error))
            {
                preset->fileName = fileName;
                list.push_back (*preset);
            }
        }
        std::sort (list.begin(), list.end(), [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });
        return list;
    }();
    return presets;
}

const FactoryPreset* find (const juce::String& name)
{
    const auto wanted = name.trim();
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase (wanted) || stem (preset.fileName).equalsIgnoreCase (wanted))
            return &preset;
    return nullptr;
}

juce::StringArray names()
{
    juce::StringArray list;
    for (const auto& preset : all())
        list.add (preset.name);
    return list;
}

juce::String checkRanges (const FactoryPreset& preset, juce::AudioProcessor& processor)
{
    for (size_t p = 0; p < parameterIds.size(); ++p)
    {
        const auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) p]);
        if (param == nullptr || param->getParameterID() != parameterIds[p])
            return juce::String ("the processor has no parameter ") + parameterIds[p] + " at " + juce::String ((int) p);
        const auto& range = param->getNormalisableRange();
        const auto value = preset.values[p];
        if (value < range.start || value > range.end)
            return preset.name + ": " + parameterIds[p] + " " + juce::String (value) + " lies outside " + juce::String (range.start) + " to " + juce::String (range.end);
    }
    return {};
}
} // namespace factory_presets

juce::MemoryBlock FactoryPreset::stateBlock() const
{
    // The same tree the parameter tree saves: one PARAM per parameter in the host's order.
    juce::ValueTree state ("QTARN");
    for (size_t p = 0; p < values.size(); ++p)
        state.appendChild (juce::ValueTree ("PARAM", { { "id", factory_presets::parameterIds[p] }, { "value", values[p] } }), nullptr);

    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
