#include "AudioMatch.h"

#include <cmath>

namespace
{
float peakOf (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
    return peak;
}

/** First sample at which any channel reaches the threshold, or -1. */
int onsetOf (const juce::AudioBuffer<float>& b, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (std::abs (b.getSample (ch, i)) >= threshold)
                return i;
    return -1;
}

double correlationAt (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& captured,
                      int lag, int window)
{
    double sum = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < window; ++i)
        {
            const auto j = i + lag;
            if (j >= 0 && j < captured.getNumSamples())
                sum += (double) reference.getSample (ch, i) * captured.getSample (ch, j);
        }
    return sum;
}
} // namespace

AudioMatch matchAudio (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& captured)
{
    AudioMatch m;
    if (reference.getNumChannels() != captured.getNumChannels())
    {
        m.problem = "channel counts differ: reference " + juce::String (reference.getNumChannels()) + ", captured " + juce::String (captured.getNumChannels());
        return m;
    }

    m.referencePeak = peakOf (reference);
    const auto capturedPeak = peakOf (captured);
    if (m.referencePeak <= 0.0f || capturedPeak <= 0.0f)
    {
        m.problem = m.referencePeak <= 0.0f ? "the reference is silent" : "the capture is silent";
        return m;
    }

    // A fifth of the peak finds the first loud sample in both, an impulse's or a noise burst's.
    const auto refOnset = onsetOf (reference, 0.2f * m.referencePeak);
    const auto capOnset = onsetOf (captured, 0.2f * capturedPeak);
    const auto coarse = capOnset - refOnset;

    // The onsets can pick different samples of the same attack, so the exact lag is the
    // correlation peak nearby, measured over the opening of the reference.
    constexpr int search = 256;
    const auto window = std::min (reference.getNumSamples(), refOnset + 8192);
    auto best = coarse;
    auto bestScore = -1.0e300;
    for (int lag = coarse - search; lag <= coarse + search; ++lag)
    {
        const auto score = correlationAt (reference, captured, lag, window);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    m.lag = best;

    if (m.lag < 0 || m.lag + reference.getNumSamples() > captured.getNumSamples())
    {
        m.problem = "the capture does not hold the whole reference (lag " + juce::String (m.lag) + ", captured " + juce::String (captured.getNumSamples()) + " samples, reference " + juce::String (reference.getNumSamples()) + ")";
        return m;
    }

    double diffEnergy = 0.0, refEnergy = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto r = reference.getSample (ch, i);
            const auto d = captured.getSample (ch, i + m.lag) - r;
            m.maxDifference = std::max (m.maxDifference, std::abs (d));
            diffEnergy += (double) d * d;
            refEnergy += (double) r * r;
        }
    m.residualDb = diffEnergy > 0.0 ? 10.0 * std::log10 (diffEnergy / refEnergy) : -999.0;
    m.aligned = true;
    return m;
}
