#include "AudioMatch.h"
#include "HostTool.h"
#include "JackRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace hosttool
{
namespace
{
    std::optional<juce::AudioBuffer<float>> readAudio (const juce::File& file, juce::String& error)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
        {
            error = "cannot read audio file " + file.getFullPathName();
            return std::nullopt;
        }
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& b)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, (unsigned int) b.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
} // namespace

int makeSignal (const juce::StringArray& args)
{
    if (args.size() < 3 || (args[0] != "impulse" && args[0] != "noise" && args[0] != "sine"))
        return fail (usage());
    // The signal starts after a quarter second of silence: by then the processor's pre-delay
    // and mix ramps, which begin at prepareToPlay, have settled, so a host that has been
    // running for a while and a render that starts with the file are in the same state.
    constexpr int lead = (int) (0.25 * rate);
    const auto length = (int) std::lround (args[2].getDoubleValue() * rate);
    const auto tail = args.size() > 3 ? (int) std::lround (args[3].getDoubleValue() * rate) : 0;
    juce::AudioBuffer<float> b (2, lead + length + tail);
    b.clear();
    juce::Random random (20260101);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // Noise and sine at -12 dBFS peak keep the reverberated sum well clear of clipping.
            // The sine (220 Hz) moves by little from one sample to the next, so a step shows.
            const auto sine = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate);
            b.setSample (ch, lead + i, args[0] == "impulse" ? (i == 0 ? 1.0f : 0.0f) : args[0] == "sine" ? sine
                                                                                                         : 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        }
    return writeFloatWav (juce::File (args[1]), b) ? 0 : fail ("cannot write " + args[1]);
}

int jackRun (const juce::StringArray& args)
{
    if (args.isEmpty())
        return fail (usage());
    juce::String error;
    auto input = readAudio (juce::File (args[0]), error);
    if (! input)
        return fail (error);

    std::vector<juce::StringArray> destinations;
    std::vector<JackRecording> recordings;
    juce::StringArray outputs;
    double timeout = 60.0;
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--play")
            destinations.push_back (juce::StringArray::fromTokens (args[i + 1], ",", {}));
        else if (args[i] == "--record")
        {
            outputs.add (args[i + 1].upToFirstOccurrenceOf ("=", false, false));
            recordings.push_back ({ juce::StringArray::fromTokens (args[i + 1].fromFirstOccurrenceOf ("=", false, false), ",", {}), {} });
        }
        else if (args[i] == "--timeout")
            timeout = args[i + 1].getDoubleValue();
        else
            return fail ("unknown jack-run option " + args[i]);
    }
    if (destinations.empty() || recordings.empty())
        return fail (usage());

    error = runThroughJack (*input, destinations, recordings, timeout);
    if (error.isNotEmpty())
        return fail (error);
    for (size_t r = 0; r < recordings.size(); ++r)
        if (! writeFloatWav (juce::File (outputs[(int) r]), recordings[r].audio))
            return fail ("cannot write " + outputs[(int) r]);
    return 0;
}

int compare (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    juce::String error;
    auto reference = readAudio (juce::File (args[0]), error);
    auto captured = readAudio (juce::File (args[1]), error);
    if (! reference || ! captured)
        return fail (error);

    const auto tolerance = args[2].getFloatValue();
    const auto m = matchAudio (*reference, *captured);
    if (! m.aligned)
    {
        std::cout << "NOT ALIGNED: " << m.problem << std::endl;
        return 1;
    }
    const auto ok = m.maxDifference <= tolerance;
    std::cout << (ok ? "MATCH" : "MISMATCH") << ": lag " << m.lag << " samples, max difference "
              << m.maxDifference << " (tolerance " << tolerance << ", reference peak " << m.referencePeak
              << "), residual " << juce::String (m.residualDb, 1) << " dB" << std::endl;
    return ok ? 0 : 1;
}

int level (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    juce::String error;
    auto b = readAudio (juce::File (args[0]), error);
    if (! b)
        return fail (error);
    const auto from = juce::jlimit (0, b->getNumSamples(), (int) (args[1].getDoubleValue() * rate));
    const auto to = juce::jlimit (from, b->getNumSamples(), (int) (args[2].getDoubleValue() * rate));
    double energy = 0.0;
    for (int ch = 0; ch < b->getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            energy += (double) b->getSample (ch, i) * b->getSample (ch, i);
    const auto count = std::max (1, (to - from) * b->getNumChannels());
    std::cout << juce::String (10.0 * std::log10 (energy / count + 1.0e-30), 1) << std::endl;
    return 0;
}

int bypassCheck (const juce::StringArray& args)
{
    if (args.size() != 4)
        return fail (usage());
    juce::String error;
    auto in = readAudio (juce::File (args[0]), error);
    auto out = readAudio (juce::File (args[1]), error);
    if (! in || ! out)
        return fail (error);
    const auto enter = (int) (args[2].getDoubleValue() * rate);
    const auto leave = (int) (args[3].getDoubleValue() * rate);
    const auto length = std::min (in->getNumSamples(), out->getNumSamples());
    const auto channels = std::min (in->getNumChannels(), out->getNumChannels());
    if (enter < (int) rate || leave <= enter + (int) (0.1 * rate) || leave + (int) (0.5 * rate) > length)
        return fail ("the bypass times do not fit the files");

    const auto over = [&] (int from, int to, auto&& measure) {
        float m = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = std::max (1, from); i < std::min (to, length); ++i)
                m = std::max (m, measure (ch, i));
        return m;
    };
    const auto step = [&] (int ch, int i) { return std::abs (out->getSample (ch, i) - out->getSample (ch, i - 1)); };
    const auto wet = [&] (int ch, int i) { return std::abs (out->getSample (ch, i) - in->getSample (ch, i)); };
    const auto peak = [&] (int ch, int i) { return std::abs (out->getSample (ch, i)); };
    const auto db = [] (float x) { return juce::String (juce::Decibels::gainToDecibels (x, -200.0f), 1); };

    // A fade lasts a few milliseconds; a host may apply the switch only at the start of its
    // next block (Ardour does, for the enabled port), so 50 ms are allowed for both.
    const auto settle = (int) (0.05 * rate);
    const auto steady = over (enter - (int) (0.5 * rate), enter - settle, step);
    const auto entering = over (enter - settle, enter + settle, step);
    const auto wetBefore = over (enter - (int) (0.5 * rate), enter - settle, wet);
    const auto bypassedWet = over (enter + settle, leave, wet);
    const auto after = over (leave, length, peak);

    std::cout << "wet before bypass " << db (wetBefore) << " dB; largest step entering " << entering
              << " (steady signal " << steady << "); wet while bypassed " << db (bypassedWet)
              << " dB; peak after leaving " << db (after) << " dB" << std::endl;

    auto ok = true;
    const auto problem = [&ok] (const char* text) {
        std::cout << text << std::endl;
        ok = false;
    };
    if (wetBefore < 0.05f)
        problem ("NO REVERB before bypass: the check would prove nothing");
    if (entering > 1.25f * steady)
        problem ("STEP entering bypass");
    if (bypassedWet > 1.0e-4f)
        problem ("WET SIGNAL while bypassed");
    if (after > 1.0e-5f)
        problem ("TAIL after leaving bypass");
    return ok ? 0 : 1;
}
} // namespace hosttool
