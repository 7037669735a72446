// qtarn-render's input path on arbitrary files: the tool's own Source class (compiled in from
// its source, its main renamed away) opens the file and reads it to the end, block by block,
// as a render would. A file it cannot take must end in the tool's error, never in a fault.
#include "FuzzSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <unistd.h>

#define main qtarnRenderMain
#include "RenderMain.cpp"
#undef main

namespace
{
juce::AudioFormatManager* formats = nullptr;
juce::File folder;

/** The format readers are chosen by extension, so the file is named after its magic. */
const char* extensionFor (const uint8_t* data, size_t size)
{
    const auto startsWith = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    if (startsWith ("FORM"))
        return ".aiff";
    if (startsWith ("fLaC"))
        return ".flac";
    if (startsWith ("OggS"))
        return ".ogg";
    return ".wav";
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::startJuceInTemporaryHome();
    formats = new juce::AudioFormatManager();
    formats->registerBasicFormats();
    folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    RenderOptions o;
    o.input = folder.getChildFile (juce::String ("input") + extensionFor (data, size));
    if (! o.input.replaceWithData (data, size))
        fuzz_support::fault ("cannot write the input file under the temporary HOME");

    try
    {
        Source source (o, *formats);
        juce::AudioBuffer<float> block (source.channels, o.block);
        for (juce::int64 start = 0; start < source.length; start += o.block)
        {
            const auto n = (int) std::min<juce::int64> (o.block, source.length - start);
            block.setSize (source.channels, n, false, false, true);
            source.read (block, start, n);
        }
    }
    catch (const RenderError&)
    {
    }
    o.input.deleteFile();
    return 0;
}
