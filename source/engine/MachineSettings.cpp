#include "engine/TarnProcessor.h"
#include "engine/UntrustedXml.h"

#include <cstring>

juce::File settingsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Hesk")
                            .getChildFile ("Q-Tarn");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile ("settings.xml");
}

namespace
{
/** The whole file as text, read to the end of the file that was opened. The framework's
    loadFileAsString stops at the size the path has by then, which is another file's size when
    another instance has just replaced it, and so hands back a cut-off document. */
juce::String readWholeFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryOutputStream data;
    char buffer[4096];
    for (int n; (n = in.read (buffer, (int) sizeof (buffer))) > 0;)
        data.write (buffer, (size_t) n);
    return juce::String::createStringFromData (data.getData(), (int) data.getDataSize());
}
} // namespace

void TarnProcessor::loadMachineSettings()
{
    const auto text = readWholeFile (settingsFile());
    const auto xml = parseUntrustedXml (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8()));

    if (xml == nullptr)
        return;

    // The root's tag is not checked: only the two attributes matter.
    auto scale = xml->hasAttribute ("uiScale") ? (float) parseUntrustedNumber (xml->getStringAttribute ("uiScale")) : 1.0f;
    if (scale > 2.0f)
        scale = 2.0f;
    if (! (scale >= 0.5f)) // also catches a NaN
        scale = 0.5f;
    uiScale = scale;

    if (xml->hasAttribute ("showTooltips"))
    {
        const auto flag = xml->getStringAttribute ("showTooltips").trimStart();
        showTooltips = flag.isNotEmpty() && juce::String ("1tyTY").containsChar (flag[0]);
    }
    else
    {
        showTooltips = true;
    }
}
