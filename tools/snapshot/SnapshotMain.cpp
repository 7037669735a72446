// qtarn-snapshot: draws the real editor, fed by the real processor, into a PNG without a display.

#include "editor/TarnEditor.h"
#include "engine/TarnProcessor.h"
#include "SnapshotOptions.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
constexpr double feedRate = 48000.0;
constexpr int samplesPerTick = 1600; // 1/30 s at 48 kHz

int fail (const juce::String& message)
{
    std::cerr << "qtarn-snapshot: " << message << std::endl;
    return 2;
}

/** A private settings folder for this run: the machine settings follow HOME, and the
    processor reads them as it is constructed, so this comes first. */
struct TemporaryHome
{
    TemporaryHome()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "qtarn-snapshot-XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            return;
        path = pattern;
        setenv ("HOME", path.c_str(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }

    std::string path;
};

/** Fills one tick's block with the feed; the impulse is a single 1.0 at the very start. */
void fillFeed (juce::AudioBuffer<float>& block, SnapshotOptions::Feed feed, int tickIndex, juce::Random& random)
{
    block.clear();

    if (feed == SnapshotOptions::Feed::noise)
    {
        const auto level = juce::Decibels::decibelsToGain (-12.0f);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    }
    else if (feed == SnapshotOptions::Feed::impulse && tickIndex == 0)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, 0, 1.0f);
    }
}

int run (const SnapshotOptions& options)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TarnProcessor processor;

    if (options.state != juce::File())
    {
        juce::MemoryBlock data;
        if (! options.state.existsAsFile() || ! options.state.loadFileAsData (data))
            return fail ("cannot read state file '" + options.state.getFullPathName() + "'");
        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    command_line::setParameters (processor.apvts, options.params);

    processor.uiScale = options.scale;
    processor.setRateAndBufferSizeDetails (feedRate, samplesPerTick);
    processor.prepareToPlay (feedRate, samplesPerTick);

    std::unique_ptr<TarnEditor> editor (dynamic_cast<TarnEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return fail ("the processor did not create its editor");
    editor->setVisible (true);

    if (options.panel == SnapshotOptions::Panel::settings)
        editor->menuItemChosen (TarnEditor::settingsItem);
    else if (options.panel == SnapshotOptions::Panel::about)
        editor->menuItemChosen (TarnEditor::aboutItem);

    juce::AudioBuffer<float> block (2, samplesPerTick);
    juce::MidiBuffer midi;
    juce::Random random (20240611);

    for (int t = 0; t < options.ticks; ++t)
    {
        fillFeed (block, options.feed, t, random);
        processor.processBlock (block, midi);
        editor->tick (1.0f / 30.0f);
    }

    // The editor applied and clamped the scale; the picture is its on-screen size.
    const auto scale = editor->getTransform().mat00;
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor.reset();
    processor.releaseResources();

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        return fail ("could not encode the picture");

    const auto& out = options.output;
    if (! out.getParentDirectory().isDirectory())
        return fail ("cannot write '" + out.getFullPathName() + "': no such folder");
    if (! out.replaceWithData (png.getData(), png.getDataSize()))
        return fail ("cannot write '" + out.getFullPathName() + "'");

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String error;
    const auto options = parseSnapshotOptions (command_line::arguments (argc, argv), error);
    if (! options)
        return fail (error);

    if (options->help)
    {
        std::cout << snapshotUsage();
        return 0;
    }

    TemporaryHome home;
    if (home.path.empty())
        return fail ("could not make a temporary settings folder");

    return run (*options);
}
