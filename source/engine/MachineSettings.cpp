#include "engine/TarnProcessor.h"

juce::File settingsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Hesk")
                            .getChildFile ("Q-Tarn");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile ("settings.xml");
}

void TarnProcessor::loadMachineSettings()
{
    const auto xml = juce::XmlDocument::parse (settingsFile());

    if (xml == nullptr)
        return;

    // The root's tag is not checked: only the two attributes matter.
    auto scale = xml->hasAttribute ("uiScale") ? (float) xml->getStringAttribute ("uiScale").getDoubleValue() : 1.0f;
    if (scale > 2.0f)
        scale = 2.0f;
    if (! (scale >= 0.5f)) // also catches a NaN
        scale = 0.5f;
    uiScale = scale;

    if (xml->hasAttribute ("showTooltips"))
    {
        const auto text = xml->getStringAttribute ("showTooltips").trimStart();
        showTooltips = text.isNotEmpty() && juce::String ("1tyTY").containsChar (text[0]);
    }
    else
    {
        showTooltips = true;
    }
}
