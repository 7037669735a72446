/*
 * Two measurements for tuning presets, each printing one line to stdout and returning 1 with a
 * message on stderr on bad input. measureImpulseResponse gives a reverb time from the energy decay
 * and the spectral centroid of a response. measureLevel removes the known dry part from a render
 * and reports the weighted wet level and the peak. Both read files through readAudio.
 */
#include "PresetMeasure.h"
#include "engine/FactoryPresets.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>

namespace
{
bool readAudio (const juce::String& path, juce::AudioBuffer<float>& audio, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A relative path is resolved against the current working directory. Files longer than 2^28
    // samples are refused.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path)));
    if (reader == nullptr || reader->lengthInSamples > (1 << 28))
        return false;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

// The 1e-30 floor caps silence at −300 dB instead of taking the log of zero.
double decibels (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

/** The power-weighted mean frequency of a signal, from Hann-windowed frames of 4096 samples:
    one figure for how bright a tail sounds. */
double spectralCentroid (const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2 + 1, 0.0);
    // Twice the FFT size, because the frequency-only transform needs 2·size floats of working
    // space.
    std::vector<float> frame (2 * size);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int start = 0; start < audio.getNumSamples(); start += size)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            // The last frame is zero-padded to the full 4096 samples.
            const auto n = std::min (size, audio.getNumSamples() - start);
            std::copy_n (audio.getReadPointer (ch, start), n, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * frame[k];
        }

    double weighted = 0.0, total = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        // Bin k lies at k·rate/4096 Hz, which is 11.72 Hz per bin at 48 kHz. Power is summed over
        // all channels and frames before weighting.
        weighted += power[k] * (double) k * rate / size;
        total += power[k];
    }
    // A silent file gives 0 Hz.
    return total > 0.0 ? weighted / total : 0.0;
}
} // namespace

int measureImpulseResponse (const juce::StringArray& args)
{
    juce::AudioBuffer<float> ir;
    double rate = 0.0;
    if (args.size() != 1 || ! readAudio (args[0], ir, &rate))
    {
        std::cerr << "qtarn-presets: ir needs a readable impulse response" << std::endl;
        return 1;
    }

    // Schroeder's backward integral of the energy of all channels; the decay rate is the
    // straight line fitted from -5 to -25 dB, extended to 60 dB.
    std::vector<double> remaining ((size_t) ir.getNumSamples() + 1, 0.0);
    for (auto i = ir.getNumSamples(); --i >= 0;)
    {
        double energy = 0.0;
        for (int ch = 0; ch < ir.getNumChannels(); ++ch)
            energy += (double) ir.getSample (ch, i) * ir.getSample (ch, i);
        // remaining[i] holds the energy from sample i to the end, and the extra trailing zero
        // starts the sum, so remaining[0] is the total.
        remaining[(size_t) i] = remaining[(size_t) i + 1] + energy;
    }

    double n = 0, st = 0, sd = 0, stt = 0, std_ = 0;
    for (size_t i = 0; i < remaining.size() - 1; ++i)
    {
        const auto level = decibels (remaining[i] / remaining[0]);
        // Samples before the curve reaches −5 dB are skipped, and the fit stops at the first
        // sample below −25 dB.
        if (level > -5.0)
            continue;
        if (level < -25.0)
            break;
        const auto t = (double) i / rate;
        n += 1;
        st += t;
        sd += level;
        stt += t * t;
        std_ += t * level;
    }
    // Least-squares slope in dB per second. For example, −30 dB/s prints a decay time of 2.00 s.
    const auto slope = (n * std_ - st * sd) / (n * stt - st * st);
    // The negated test also rejects a NaN slope, which a fit of fewer than two points gives (0/0),
    // as does a silent response.
    if (n < 2 || ! (slope < 0.0))
    {
        std::cerr << "qtarn-presets: the response does not fall by 25 dB" << std::endl;
        return 1;
    }
    // Output: the 60 dB decay time with two decimals, then the centroid in whole hertz.
    std::cout << juce::String (-60.0 / slope, 2) << ' ' << juce::roundToInt (spectralCentroid (ir, rate)) << std::endl;
    return 0;
}

int measureLevel (const juce::StringArray& args)
{
    juce::AudioBuffer<float> dry, out;
    double rate = 0.0;
    const auto* preset = args.size() == 3 ? factory_presets::find (args[2]) : nullptr;
    if (preset == nullptr || ! readAudio (args[0], dry) || ! readAudio (args[1], out, &rate) || dry.getNumChannels() != out.getNumChannels())
    {
        std::cerr << "qtarn-presets: level needs a dry file, its render with the same channels and a preset name" << std::endl;
        return 1;
    }

    // The processor's equal-power law: the dry part is the input times cos, the rest is wet.
    // Its level is weighted as loudness meters weight it (ITU-R BS.1770's K filter: a shelf
    // up 4 dB above about 1.7 kHz, a high-pass at 38 Hz), so that a kick drum's lows do not
    // outweigh what a listener hears; the sum of the channels' mean squares, ungated.
    const auto dryGain = std::cos (preset->values[9] * 0.01f * 1.57079637f);
    const auto shelf = [rate] {
        const auto k = std::tan (juce::MathConstants<double>::pi * 1681.974450955533 / rate), q = 0.7071752369554196;
        const auto vh = std::pow (10.0, 3.999843853973347 / 20.0), vb = std::pow (vh, 0.4996667741545416);
        const auto a0 = 1.0 + k / q + k * k;
        return juce::IIRCoefficients ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                                      1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
    }();
    const auto highPass = [rate] {
        const auto k = std::tan (juce::MathConstants<double>::pi * 38.13547087602444 / rate), q = 0.5003270373238773;
        const auto a0 = 1.0 + k / q + k * k;
        return juce::IIRCoefficients (1.0, -2.0, 1.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
    }();

    double wetPower = 0.0, peak = 0.0;
    std::vector<float> wet ((size_t) out.getNumSamples());
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto x = out.getSample (ch, i);
            // Past the end of the dry file, the whole render counts as wet. The peak is taken from
            // the render itself, not from the wet part.
            wet[(size_t) i] = x - (i < dry.getNumSamples() ? dryGain * dry.getSample (ch, i) : 0.0f);
            peak = std::max (peak, (double) std::abs (x));
        }
        // New filters for each channel, so no filter state carries from one channel into the next.
        juce::IIRFilter first, second;
        first.setCoefficients (shelf);
        second.setCoefficients (highPass);
        first.processSamples (wet.data(), (int) wet.size());
        second.processSamples (wet.data(), (int) wet.size());
        double power = 0.0;
        for (auto w : wet)
            power += (double) w * w;
        // The mean square of each channel is added, giving the sum over channels.
        wetPower += power / (double) wet.size();
    }
    std::cout << juce::String (decibels (wetPower), 1) << ' ' << juce::String (decibels (peak * peak), 1) << std::endl;
    return 0;
}
