#include "engine/MachineSettings.h"
#include "engine/TarnProcessor.h"
#include "engine/UntrustedXml.h"

#include <cstring>
#include <unistd.h>

juce::File settingsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Hesk")
                            .getChildFile ("Q-Tarn");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile ("settings.xml");
}

namespace machine_settings
{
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

float clampScale (float scale) noexcept
{
    if (scale > maxScale)
        scale = maxScale;
    if (! (scale >= minScale)) // also catches a NaN
        scale = minScale;
    return scale;
}

Values read()
{
    Values values;
    const auto text = readWholeFile (settingsFile());
    const auto xml = parseUntrustedXml (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8()));

    if (xml == nullptr)
        return values;

    // The root's tag is not checked: only the two attributes matter.
    if (xml->hasAttribute ("uiScale"))
        values.uiScale = (float) parseUntrustedNumber (xml->getStringAttribute ("uiScale"));
    values.uiScale = clampScale (values.uiScale);

    if (xml->hasAttribute ("showTooltips"))
    {
        const auto flag = xml->getStringAttribute ("showTooltips").trimStart();
        values.showTooltips = flag.isNotEmpty() && juce::String ("1tyTY").containsChar (flag[0]);
    }

    return values;
}

void write (const Values& values)
{
    juce::XmlElement settings ("QTARNSETTINGS");
    settings.setAttribute ("uiScale", (double) values.uiScale);
    settings.setAttribute ("showTooltips", values.showTooltips ? 1 : 0);

    // Written beside the target and then renamed over it, so a failed write leaves the old
    // file whole and a reader only ever finds a whole file. The temporary file is named after
    // this process: the framework's own random temporary names can coincide between instances
    // saving at the same moment, and two writers appending to one temporary file leave a mixed
    // or cut-off file behind.
    const auto target = settingsFile();
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + "." + juce::String ((int) getpid()) + ".tmp");
    temporary.deleteFile();
    auto written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            settings.writeTo (out, {});
            out.flush();
            written = ! out.getStatus().failed();
        }
    }
    if (! (written && temporary.replaceFileIn (target)))
        temporary.deleteFile();
}
} // namespace machine_settings

void TarnProcessor::loadMachineSettings()
{
    const auto values = machine_settings::read();
    uiScale = values.uiScale;
    showTooltips = values.showTooltips;
}
