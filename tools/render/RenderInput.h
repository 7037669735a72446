#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The input audio, recognised by its content, holding exactly the frames the file really
    contains: a header claiming more is not believed, and a file that ends early is what it
    holds. Standard input ("-"), FIFOs and devices are first copied to an unnamed temporary
    file, since every reader needs to seek. Fails with the real reason. */
class InputFile
{
public:
    InputFile (const juce::String& path, juce::AudioFormatManager& formats);

    double rate() const { return reader->sampleRate; }
    int channels() const { return (int) reader->numChannels; }
    juce::int64 frames() const { return reader->lengthInSamples; }

    /** Fills the first n samples of block from position start (silence after the end). */
    void read (juce::AudioBuffer<float>& block, juce::int64 start, int n);

private:
    struct Layout;
    void probeWav (Layout&);
    void probeAiff (Layout&);
    void checkLayout (const Layout&);
    juce::int64 countFlacFrames();
    [[noreturn]] void damaged (const juce::String& kind, const juce::String& why);

    /** Closed however the constructor ends, after the reader that uses it. */
    struct Descriptor
    {
        Descriptor() = default;
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
        ~Descriptor();
        int value = -1;
    };

    juce::String name;
    Descriptor descriptor;
    int& fd = descriptor.value;
    juce::int64 size = 0;
    int error = 0;
    std::unique_ptr<juce::AudioFormatReader> reader;
};
