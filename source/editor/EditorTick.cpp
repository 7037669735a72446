#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
using editorLayout::band;

// The bands run log-spaced from 30 Hz to 16 kHz; 533.3333 is 16000 / 30 as a 32-bit float.
constexpr float lowestBand = 30.0f;
constexpr float bandRatio = 533.3333f;

/** The FFT bin of a frequency: 24 kHz is taken as the top of the 1024 useful bins at any rate. */
int binOf (float f)
{
    return (int) (f / 24000.0f * 1024.0f);
}

float bandEdge (int k)
{
    return lowestBand * std::pow (bandRatio, (float) k / 72.0f);
}
} // namespace

TarnEditor::Waterfall::Waterfall (TarnProcessor& processorToRead)
    : processor (processorToRead)
{
    // A Hann window scaled so that its samples sum to 2048: a full-scale sine reads the same
    // whatever the window.
    double sum = 0.0;
    for (int i = 0; i < windowSize; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (windowSize - 1)));
        sum += window[(size_t) i];
    }
    const auto norm = (float) (windowSize / sum);
    for (auto& w : window)
        w *= norm;

    for (int k = 0; k < numBands; ++k)
    {
        bandLo[(size_t) k] = juce::jlimit (1, 1023, binOf (bandEdge (k)));
        bandHi[(size_t) k] = juce::jlimit (bandLo[(size_t) k], 1023, binOf (bandEdge (k + 1)));
    }
}

const std::array<float, TarnEditor::Waterfall::numBands>& TarnEditor::Waterfall::row (int age) const noexcept
{
    return rows[(size_t) ((head - age + numRows) % numRows)];
}

double TarnEditor::Waterfall::addRow() noexcept
{
    constexpr int ringSize = TarnProcessor::historySize;
    std::array<float, 2 * windowSize> buffer {};

    // Oldest first, so the window sits on the newest 2048 samples the audio thread published.
    const auto w = processor.historyWrite.load();
    double sumOfSquares = 0.0;
    float loudest = 0.0f;

    for (int j = 0; j < windowSize; ++j)
    {
        const auto x = processor.historyRing[(size_t) ((w - windowSize + j + ringSize) % ringSize)].load (std::memory_order_relaxed);
        sumOfSquares += (double) x * x;
        loudest = std::max (loudest, std::abs (x));
        buffer[(size_t) j] = x * window[(size_t) j];
    }

    // No bin can exceed the loudest sample times the window's sum (2048), so below this every
    // band reads -84 dB or less, that is 0, and the transform is not needed: a dying tail
    // and silence cost no transform.
    constexpr float quietest = 1.5e-5f;
    const auto audible = loudest >= quietest;

    if (audible)
        fft.performFrequencyOnlyForwardTransform (buffer.data());

    std::array<float, numBands> level {};

    for (int k = 0; audible && k < numBands; ++k)
    {
        float peak = 0.0f;
        for (int bin = bandLo[(size_t) k]; bin <= bandHi[(size_t) k]; ++bin)
            peak = std::max (peak, buffer[(size_t) bin]);

        // -84 dB and below reads 0, 0 dB and above reads 1.
        const auto m = peak * (1.0f / 2048.0f) * 4.0f;
        level[(size_t) k] = m > 0.0f ? juce::jlimit (0.0f, 1.0f, (std::max (20.0f * std::log10 (m), -100.0f) + 84.0f) / 84.0f)
                                     : 0.0f;
    }

    head = (head + 1) % numRows;
    auto& r = rows[(size_t) head];

    for (int k = 0; k < numBands; ++k)
    {
        const auto s = (k == 0 || k == numBands - 1)
                           ? level[(size_t) k]
                           : 0.25f * level[(size_t) k - 1] + 0.5f * level[(size_t) k] + 0.25f * level[(size_t) k + 1];
        // The highest bands are damped so the landscape does not end in a wall of hiss.
        r[(size_t) k] = std::pow (s, 2.2f) * (1.0f - 0.3f * (float) k / 72.0f);
    }

    return sumOfSquares;
}

void TarnEditor::tick (float dt)
{
    clock += (double) dt;

    const auto sumOfSquares = waterfall->addRow();

    // Activity: -54 dBFS and below is 0, -12 dBFS and above is 1.
    const auto rms = (float) std::sqrt (sumOfSquares / Waterfall::windowSize);
    const auto loudness = rms > 0.0f ? std::max (20.0f * std::log10 (rms), -100.0f) + 54.0f : -46.0f;
    const auto activity = juce::jlimit (0.0f, 1.0f, loudness / 42.0f);

    // The glow jumps up at once and dies away with the tail, whatever the decay time is set to.
    if (activity > glow)
        glow += (activity - glow) * 0.5f;
    else
    {
        const auto decay = processor.decayParam != nullptr ? processor.decayParam->load() : 2.2f;
        glow += (activity - glow) * (1.0f - std::exp (-2.5f * dt / std::max (decay, 0.2f)));
    }

    auto& rng = motes.rng;

    for (auto budget = glow * 26.0f * dt; budget > 0.0f; budget -= 1.0f)
    {
        const auto r0 = rng.nextFloat();

        if (budget > r0 && (int) motes.list.size() < maxMotes)
        {
            suite::Motes::Mote m {};
            const auto r1 = rng.nextFloat(), r2 = rng.nextFloat(), r3 = rng.nextFloat();
            const auto r4 = rng.nextFloat(), r5 = rng.nextFloat(), r6 = rng.nextFloat();
            m.x = band.getX() + 40.0f + r1 * std::max (0.0f, band.getWidth() - 80.0f);
            m.y = band.getY() + 90.0f + r2 * std::max (0.0f, std::max (0.0f, band.getHeight() - 60.0f) - 60.0f);
            m.vx = (r3 - 0.5f) * 14.0f;
            m.vy = -(r4 + 0.4f) * 14.0f;
            m.life = m.maxLife = r5 * 3.0f + 1.5f;
            m.size = (r6 * 0.9f + 0.6f) * 0.9f;
            motes.list.push_back (m);
        }
    }

    for (auto& m : motes.list)
    {
        m.life -= dt;
        m.vx += (rng.nextFloat() - 0.5f) * 40.0f * dt;
        m.x += m.vx * dt;
        m.y += m.vy * dt;
    }

    const auto ceiling = band.getY() + 6.0f;
    motes.list.erase (std::remove_if (motes.list.begin(), motes.list.end(),
                                      [ceiling] (const suite::Motes::Mote& m) { return m.life <= 0.0f || m.y < ceiling; }),
                      motes.list.end());

    // Meters rise at once and fall by 12 % of the gap per tick.
    auto follow = [] (float& level, const std::atomic<float>& peak) {
        const auto target = peak.load();
        level = level < target ? target : 0.88f * level + 0.12f * target;
    };

    follow (inLevels[0], processor.inPeakL);
    follow (inLevels[1], processor.inPeakR);
    follow (outLevels[0], processor.outPeakL);
    follow (outLevels[1], processor.outPeakR);
}
