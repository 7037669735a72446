// qtarn-render: offline rendering through the real processor, driven exactly as a host would.
#include "RenderOptions.h"
#include "engine/FactoryPresets.h"
#include "engine/TarnProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <unistd.h>

namespace
{
struct RenderError
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message) { throw RenderError { message }; }

/** Where the samples come from: a file, or an impulse followed by silence. */
class Source
{
public:
    Source (const RenderOptions& o, juce::AudioFormatManager& formats)
    {
        if (o.impulse)
        {
            rate = o.rate;
            channels = o.channels;
            length = std::max<juce::int64> (1, (juce::int64) std::llround (o.length * o.rate));
            return;
        }

        if (! o.input.existsAsFile())
            fail ("input file not found: " + o.input.getFullPathName());

        reader.reset (formats.createReaderFor (o.input));
        if (reader == nullptr)
            fail ("cannot read input file (not a WAV, AIFF, FLAC or Ogg file?): " + o.input.getFullPathName());
        if (reader->numChannels < 1 || reader->numChannels > 64 || reader->sampleRate < 1000.0 || reader->sampleRate > 768000.0)
            fail ("input file has an unsupported layout (" + juce::String (reader->numChannels) + " channels at "
                  + juce::String (reader->sampleRate) + " Hz): " + o.input.getFullPathName());

        // The readers convert at most 32 bits a sample, and loop forever on a frame wider than
        // their buffer, which a damaged header's sample size can ask for.
        if (reader->bitsPerSample < 1 || reader->bitsPerSample > 32)
            fail ("input file has an unsupported sample size (" + juce::String (reader->bitsPerSample)
                  + " bits): " + o.input.getFullPathName());

        rate = reader->sampleRate;
        channels = (int) reader->numChannels;
        length = reader->lengthInSamples;

        // A header can claim any length, and the readers pad the missing samples with silence:
        // a few damaged bytes could ask for days of rendering. An uncompressed file renders
        // the frames it really holds; a compressed one claiming more than any encoding could
        // pack into its size is refused.
        auto* format = formats.findFormatForFileExtension (o.input.getFileExtension());
        const auto fileSize = o.input.getSize();
        if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
        {
            const auto bytesPerFrame = (juce::int64) std::max (1, channels * (int) reader->bitsPerSample / 8);
            length = std::min (length, fileSize / bytesPerFrame);
        }
        else if (length / maxSamplesPerCompressedByte > fileSize)
        {
            fail ("input file is damaged: its header claims " + juce::String (length) + " samples, more than its "
                  + juce::String (fileSize) + " bytes can hold: " + o.input.getFullPathName());
        }
        length = std::max<juce::int64> (0, length);
    }

    /** More samples per channel than FLAC (65535 per frame of at least about ten bytes) or Ogg
        Vorbis (255 packets of 4096 per page of about 540 bytes) can pack into one byte. */
    static constexpr juce::int64 maxSamplesPerCompressedByte = 8192;

    /** Fills the first n samples of block with input from position start (silence after the end). */
    void read (juce::AudioBuffer<float>& block, juce::int64 start, int n)
    {
        block.clear();
        const auto available = (int) juce::jlimit<juce::int64> (0, n, length - start);
        if (available <= 0)
            return;

        if (reader == nullptr)
        {
            if (start == 0)
                for (int ch = 0; ch < channels; ++ch)
                    block.setSample (ch, 0, 1.0f);
            return;
        }

        if (! reader->read (&block, 0, available, start, true, true))
            fail ("error while reading the input file");
    }

    double rate = 48000.0;
    int channels = 2;
    juce::int64 length = 0;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
};

void applyParameters (TarnProcessor& processor, const RenderOptions& o)
{
    if (const auto* preset = factory_presets::find (o.preset))
    {
        const auto block = preset->stateBlock();
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    if (o.state != juce::File())
    {
        juce::MemoryBlock data;
        if (! o.state.existsAsFile() || ! o.state.loadFileAsData (data))
            fail ("cannot read state file: " + o.state.getFullPathName());
        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    for (const auto& [id, value] : o.params)
    {
        auto* param = processor.apvts.getParameter (id);
        const auto& range = param->getNormalisableRange();
        param->beginChangeGesture();
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        param->endChangeGesture();
    }
}

std::unique_ptr<juce::AudioFormatWriter> openWriter (const RenderOptions& o, const juce::File& temporary,
                                                     double rate, int channels, juce::AudioFormatManager& formats)
{
    auto* format = formats.findFormatForFileExtension (o.output.getFileExtension());
    if (format == nullptr || o.output.getFileExtension().isEmpty())
        format = formats.findFormatForFileExtension (".wav");
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (format) != nullptr)
        fail ("cannot write Ogg Vorbis; use .wav, .aif, .aiff or .flac for the output");

    const auto floatCapable = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
    auto bits = o.bits;
    if (bits == 32 && ! floatCapable)
    {
        if (o.bitsGiven)
            fail (format->getFormatName() + " cannot hold 32-bit float samples; use --bits 16 or 24");
        bits = 24;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (temporary);
    if (! stream->openedOk())
        fail ("cannot write output file: " + o.output.getFullPathName() + " (" + stream->getStatus().getErrorMessage() + ")");

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        fail ("cannot write " + juce::String (channels) + " channels of " + juce::String (bits) + "-bit audio at "
              + juce::String (rate) + " Hz as " + format->getFormatName());
    stream.release(); // the writer owns it now
    return writer;
}

void showProgress (double fraction)
{
    const int width = 40;
    const auto filled = (int) std::round (fraction * width);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
              << (int) std::round (fraction * 100.0) << "%" << std::flush;
}

int run (const RenderOptions& o)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    TarnProcessor processor;
    applyParameters (processor, o);

    Source source (o, formats);
    const auto tailSamples = (juce::int64) std::llround (o.tail * source.rate);
    const auto total = source.length + tailSamples;

    if (o.output.isDirectory())
        fail ("output is a folder: " + o.output.getFullPathName());
    if (! o.output.getParentDirectory().isDirectory())
        fail ("output folder does not exist: " + o.output.getParentDirectory().getFullPathName());

    // Written beside the target and moved into place only when complete, so a failure never
    // leaves a partial file behind.
    juce::TemporaryFile temporary (o.output);
    {
        auto writer = openWriter (o, temporary.getFile(), source.rate, source.channels, formats);

        processor.prepareToPlay (source.rate, o.block);
        juce::AudioBuffer<float> block (source.channels, o.block);
        juce::MidiBuffer midi;
        const auto progress = ! o.quiet && isatty (STDERR_FILENO);

        for (juce::int64 start = 0; start < total; start += o.block)
        {
            const auto n = (int) std::min<juce::int64> (o.block, total - start);
            block.setSize (source.channels, n, false, false, true);
            source.read (block, start, n);
            processor.processBlock (block, midi);

            if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                fail ("error while writing the output file (disk full?): " + o.output.getFullPathName());

            if (progress && (start / o.block) % 64 == 0)
                showProgress ((double) start / (double) total);
        }

        processor.releaseResources();
        writer.reset(); // finishes the file's header
        if (temporary.getFile().getSize() == 0)
            fail ("error while writing the output file (disk full?): " + o.output.getFullPathName());

        if (progress)
        {
            showProgress (1.0);
            std::cerr << "\n";
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot write output file: " + o.output.getFullPathName());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // the processor's parameter tree needs the message manager

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderOptions (args, error);
    if (! options)
    {
        std::cerr << "qtarn-render: " << error << std::endl;
        return 2;
    }
    if (options->help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (options->listPresets)
    {
        for (const auto& name : factory_presets::names())
            std::cout << name << "\n";
        return 0;
    }

    try
    {
        return run (*options);
    }
    catch (const RenderError& e)
    {
        std::cerr << "qtarn-render: " << e.message << std::endl;
        return 2;
    }
}
