// qtarn-render's input path on arbitrary files: the tool's own InputFile class opens the file
// and reads it to the end, block by block, as a render would. A file it cannot take must end in
// the tool's error, never in a fault.
#include "FuzzSupport.h"
#include "RenderError.h"
#include "RenderInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
juce::AudioFormatManager* formats = nullptr;
juce::File folder;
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
    // The tool recognises the format by content, so the name says nothing.
    const auto file = folder.getChildFile ("input");
    if (! file.replaceWithData (data, size))
        fuzz_support::fault ("cannot write the input file under the temporary HOME");

    try
    {
        InputFile input (file.getFullPathName(), *formats);
        const int blockSize = 512;
        juce::AudioBuffer<float> block (input.channels(), blockSize);
        for (juce::int64 start = 0; start < input.frames(); start += blockSize)
        {
            const auto n = (int) std::min<juce::int64> (blockSize, input.frames() - start);
            block.setSize (input.channels(), n, false, false, true);
            input.read (block, start, n);
        }
    }
    catch (const RenderError&)
    {
    }
    file.deleteFile();
    return 0;
}
