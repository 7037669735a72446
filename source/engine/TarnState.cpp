#include "engine/TarnProcessor.h"

void TarnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not our own parameter tree leaves the current values alone.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    // The framework would reset a parameter whose entry is missing to its default; a state
    // saved by an older or partial writer should leave it as it is instead.
    for (auto* param : getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
        const auto& id = ranged->getParameterID();

        if (! newState.getChildWithProperty ("id", id).isValid())
            newState.appendChild (juce::ValueTree ("PARAM", { { "id", id },
                                                              { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);
    }

    apvts.replaceState (newState);
}
