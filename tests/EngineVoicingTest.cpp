#include "EngineProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using Line = TarnProcessor::Line;

TEST (EngineVoicing, LineWriteThenReadAndReadThenWrite)
{
    Line line;
    line.resize (8);
    for (int k = 1; k <= 5; ++k)
        line.write ((float) k); // 1..5, latest is 5

    // Write-then-read: read(1) is the latest sample.
    EXPECT_EQ (line.read (1.0f), 5.0f);
    EXPECT_EQ (line.read (3.0f), 3.0f);
    EXPECT_EQ (line.read (1.5f), 4.5f);
    // Read-then-write: read(k) is the sample written k before the one about to be written.
    EXPECT_EQ (line.read (5.0f), 1.0f);
}

TEST (EngineVoicing, LineInterpolationWrapsToSlotZero)
{
    Line line;
    line.resize (4);
    line.buffer = { 10.0f, 20.0f, 30.0f, 40.0f };
    line.writeIndex = 0;
    // p = 0 - 0.75 + 4 = 3.25: between slot 3 and slot 0.
    EXPECT_FLOAT_EQ (line.read (0.75f), 40.0f + (10.0f - 40.0f) * 0.25f);
    // Reads further back than the buffer wrap repeatedly.
    EXPECT_FLOAT_EQ (line.read (8.0f), 10.0f);
}

TEST (EngineVoicing, AllpassWithZeroCoefficientIsAPureDelay)
{
    TarnProcessor::Allpass ap;
    ap.buffer.assign (64, 0.0f);
    ap.delay = 10.0f;
    ap.coeff = 0.0f;

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (ap.process (i == 0 ? 1.0f : 0.0f), i == 10 ? 1.0f : 0.0f) << i;
}

TEST (EngineVoicing, AllpassPreservesImpulseEnergy)
{
    for (float g : { -0.9f, -0.3f, 0.6f, 0.85f })
    {
        TarnProcessor::Allpass ap;
        ap.buffer.assign (64, 0.0f);
        ap.delay = 7.0f;
        ap.coeff = g;
        double energy = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const auto out = ap.process (i == 0 ? 1.0f : 0.0f);
            energy += (double) out * out;
        }
        EXPECT_NEAR (energy, 1.0, 1e-4) << g;
    }
}

TEST (EngineVoicing, HallAtFullSizeAndLongestDecay)
{
    const float sr = 48000.0f;
    const auto v = TarnProcessor::voice (TarnProcessor::spec (1), sr, 100.0f, 20.0f, 35.0f, 30.0f, 100.0f, 4999);
    EXPECT_NEAR (v.tankLength[0], 0.06616 * sr, 0.5);
    EXPECT_NEAR (v.feedback[0], 0.9774f, 1e-4f);
    EXPECT_NEAR (v.damping[0], 0.1947f, 1e-4f);
    EXPECT_EQ (v.diffusion, 0.72f);
    EXPECT_FALSE (v.gated);
}

TEST (EngineVoicing, DampingStaysInsideItsClampForEveryType)
{
    for (int type = 0; type < TarnProcessor::numTypes; ++type)
        for (float decay : { 0.2f, 1.0f, 20.0f })
            for (float size : { 0.0f, 100.0f })
            {
                const auto v = TarnProcessor::voice (TarnProcessor::spec (type), 44100.0f, size, decay, 0, 0, 0, 4594);
                for (auto d : v.damping)
                {
                    EXPECT_GE (d, 0.05f);
                    EXPECT_LE (d, 0.85f);
                }
                for (auto g : v.feedback)
                {
                    EXPECT_GT (g, 0.0f);
                    EXPECT_LT (g, 1.0f);
                }
            }
}

namespace
{
int impulseAt (double rate)
{
    return (int) (0.2 * rate);
}

juce::AudioBuffer<float> impulseResponse (int type, double rate, float early, float seconds)
{
    TarnProcessor p;
    for (auto [id, value] : { std::pair { "type", (float) type }, { "size", 60.0f }, { "predelay", 0.0f }, { "early", early }, { "mix", 100.0f }, { "width", 100.0f }, { "lowcut", 20.0f }, { "highcut", 4000.0f } })
        testing_support::setParam (p, id, value);
    p.prepareToPlay (rate, 512);
    // The impulse comes once the pre-delay has settled on its one-sample floor.
    juce::AudioBuffer<float> input (2, impulseAt (rate) + (int) (seconds * (float) rate));
    input.clear();
    input.setSample (0, impulseAt (rate), 1.0f);
    input.setSample (1, impulseAt (rate), 1.0f);
    auto out = testing_support::render (p, input, 512);
    // From the impulse on.
    juce::AudioBuffer<float> response (2, out.getNumSamples() - impulseAt (rate));
    for (int ch = 0; ch < 2; ++ch)
        response.copyFrom (ch, 0, out, ch, impulseAt (rate), response.getNumSamples());
    return response;
}

/** The largest magnitude within 12 samples of a position: where it is and its value. */
std::pair<double, float> peakNear (const juce::AudioBuffer<float>& b, int ch, double position)
{
    auto best = (int) position;
    for (auto i = std::max (0, (int) position - 12); i <= (int) position + 12; ++i)
        if (std::abs (b.getSample (ch, i)) > std::abs (b.getSample (ch, best)))
            best = i;
    return { (double) best, b.getSample (ch, best) };
}

double energy (const juce::AudioBuffer<float>& b, int ch, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return sum;
}
} // namespace

// The early reflections, measured in an impulse response before the tank's first echo: each
// tap arrives at its time (the right channel's 1.13 times later) with its sign, the early knob
// scales them by (1.5 e + 0.25) and the tail by (1.1 - 0.8 e).
TEST (EngineVoicing, TapsAndGainsInAnImpulseResponse)
{
    constexpr float tapMs[10] { 4.3f, 7.9f, 11.7f, 16.1f, 19.3f, 23.9f, 29.1f, 35.3f, 41.9f, 47.3f };
    const double rate = 48000.0;
    const auto sizeScale = 1.3f * 0.6f + 0.35f;

    for (int type : { 0, 3, 5 })
    {
        SCOPED_TRACE (TarnProcessor::typeNames[type]);
        const auto& s = TarnProcessor::spec (type);
        const auto full = impulseResponse (type, rate, 100.0f, 0.5f);
        const auto none = impulseResponse (type, rate, 0.0f, 0.5f);

        // Nothing comes back from the tank before its shortest line has gone round once.
        const auto firstEcho = 0.0297 * s.lengthScale * sizeScale * rate - 0.0025 * s.modScale * rate;
        int tapsSeen = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double delay = 0.0;
            for (int k = 0; k < 10; ++k)
            {
                const auto at = 1.0 + tapMs[k] * 0.001 * rate * s.earlySpread * (0.6 + 0.4 * sizeScale) * (ch == 0 ? 1.0 : 1.13);
                if (at + 2.0 >= firstEcho)
                    break;

                // The high cut turns each tap into a short bump, late by the filter's own delay,
                // which the first tap measures.
                const auto [peak, value] = peakNear (full, ch, at + delay);
                if (k == 0)
                {
                    delay = peak - at;
                    EXPECT_GE (delay, -1.0) << "channel " << ch;
                    EXPECT_LE (delay, 6.0) << "channel " << ch;
                }
                EXPECT_NEAR (peak, at + delay, 1.5) << "channel " << ch << " tap " << k;
                EXPECT_EQ (value > 0.0f, k % 2 == 0) << "channel " << ch << " tap " << k;
                ++tapsSeen;
            }
            const auto earlyEnd = (int) firstEcho - 1;
            EXPECT_NEAR (energy (full, ch, 0, earlyEnd) / energy (none, ch, 0, earlyEnd), 7.0 * 7.0, 0.01 * 49.0);
            // (An impulse is too short to open the gate, whose tail is gone by then.)
            const auto lateFrom = (int) (0.2 * rate);
            if (! s.gated)
                EXPECT_NEAR (energy (full, ch, lateFrom, full.getNumSamples()) / energy (none, ch, lateFrom, none.getNumSamples()),
                             (0.3 / 1.1) * (0.3 / 1.1), 0.01 * (0.3 / 1.1) * (0.3 / 1.1));
        }
        EXPECT_GE (tapsSeen, 2);
    }

    // A tiny early-reflection line caps the taps at its size - 4.
    const auto capped = TarnProcessor::voice (TarnProcessor::spec (1), 44100.0f, 100.0f, 2.2f, 0, 0, 0, 100);
    for (auto& channel : capped.tapDelay)
        for (auto d : channel)
            EXPECT_LE (d, 96.0f);
}

// The gate holds for a quarter of the decay time after the input falls silent, at most 0.6 s.
TEST (EngineVoicing, GateHoldFollowsTheDecayUpToItsCap)
{
    const double rate = 48000.0;
    for (auto [decay, seconds] : { std::pair { 1.0f, 0.25 }, { 2.0f, 0.5 }, { 20.0f, 0.6 } })
    {
        TarnProcessor p;
        for (auto [id, value] : { std::pair { "type", 5.0f }, { "decay", decay }, { "predelay", 0.0f } })
            testing_support::setParam (p, id, value);
        p.prepareToPlay (rate, 512);
        TarnProcessor::TestProbe gate (p);

        auto burst = testing_support::noise (2, 4800, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (burst, midi);

        // Count the samples of silence from the last one that kept the gate fully held to
        // the first with no hold left.
        juce::AudioBuffer<float> silence (2, 1);
        int held = -1, counted = 0;
        while (gate.gateHold > 0 && counted < (int) rate * 2)
        {
            const auto before = gate.gateHold;
            silence.clear();
            p.processBlock (silence, midi);
            ++counted;
            if (held < 0 && gate.gateHold < before)
                held = 0;
            if (held >= 0)
                ++held;
        }
        EXPECT_NEAR (held, seconds * rate, 2.0) << "decay " << decay;
    }
}
