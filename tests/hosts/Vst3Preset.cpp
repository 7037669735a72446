// qtarn-vst3preset: loads a .vstpreset file into the VST3 bundle through the framework's own
// VST3 hosting (which reads the file with the VST3 SDK's preset reader, class id check
// included), then writes the component state the plug-in reports afterwards.
// Usage: qtarn-vst3preset BUNDLE PRESET_FILE OUT_FILE
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "qtarn-vst3preset: " << message << std::endl;
    return 1;
}

/** Hands the file to the VST3 instance's own preset loader. */
struct PresetLoader : juce::ExtensionsVisitor
{
    explicit PresetLoader (const juce::MemoryBlock& fileData) : data (fileData) {}
    void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }

    const juce::MemoryBlock& data;
    bool loaded = false;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
        return fail ("usage: qtarn-vst3preset BUNDLE PRESET_FILE OUT_FILE");
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundle = cwd.getChildFile (juce::String (argv[1]));
    const auto presetFile = cwd.getChildFile (juce::String (argv[2]));
    const auto out = cwd.getChildFile (juce::String (argv[3]));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return fail ("no plug-in in " + bundle.getFullPathName());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (instance == nullptr)
        return fail ("cannot instantiate " + found[0]->name + ": " + error);

    juce::MemoryBlock preset;
    if (! presetFile.loadFileAsData (preset))
        return fail ("cannot read " + presetFile.getFullPathName());
    PresetLoader loader (preset);
    instance->getExtensions (loader);
    if (! loader.loaded)
        return fail ("the host refuses the preset file " + presetFile.getFullPathName());

    // The framework keeps a VST3 instance's state as XML holding the component's own state.
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock state;
    if (component == nullptr || ! state.fromBase64Encoding (component->getAllSubText()))
        return fail ("the plug-in reports no component state");
    instance.reset();
    return out.replaceWithData (state.getData(), state.getSize()) ? 0 : fail ("cannot write " + out.getFullPathName());
}
