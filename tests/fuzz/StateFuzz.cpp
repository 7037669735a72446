// setStateInformation on arbitrary bytes: whatever arrives, every parameter ends up inside its
// range (clamped, never refused), the engine keeps producing finite sound from it, and a save
// of the result restores to the same values.
#include "engine/TarnProcessor.h"
#include "FuzzSupport.h"

#include <cmath>

namespace
{
TarnProcessor* processor = nullptr;

void resetToDefaults (TarnProcessor& p)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}

juce::Array<float> rawValues (TarnProcessor& p)
{
    juce::Array<float> values;
    for (auto* param : p.getParameters())
        values.add (p.apvts.getRawParameterValue (static_cast<juce::RangedAudioParameter*> (param)->getParameterID())->load());
    return values;
}

void checkRanges (TarnProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
        const auto raw = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        if (! (raw >= range.start && raw <= range.end))
            fuzz_support::fault (ranged->getParameterID() + " restored out of range: " + juce::String (raw));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::startJuceInTemporaryHome();
    processor = new TarnProcessor();
    processor->prepareToPlay (48000.0, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = *processor;
    resetToDefaults (p);
    p.setStateInformation (data, (int) size);
    checkRanges (p);

    juce::AudioBuffer<float> block (2, 64);
    for (int i = 0; i < 64; ++i)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, i, i == 0 ? 1.0f : 0.0f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (block.getSample (ch, i)))
                fuzz_support::fault ("non-finite output after restoring the state");

    const auto restored = rawValues (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    resetToDefaults (p);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    // The framework passes every value through its normalised form, which may move a value
    // that is no fixed point of that round trip by a unit in the last place; no more.
    const auto again = rawValues (p);
    juce::String diff;
    for (int i = 0; i < restored.size(); ++i)
        if (! (std::abs (again[i] - restored[i]) <= 1.0e-5f * std::max (1.0f, std::abs (restored[i]))))
            diff << " " << p.getParameters()[i]->getName (20) << " " << restored[i] << " -> " << again[i];
    if (diff.isNotEmpty())
        fuzz_support::fault ("a saved state does not restore to the values it was saved from:" + diff);
    return 0;
}
