#include "EngineProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct Prepared
{
    explicit Prepared (double rate = 48000.0, std::initializer_list<std::pair<const char*, float>> params = {})
    {
        for (auto [id, value] : params)
            setParam (p, id, value);
        p.prepareToPlay (rate, 512);
    }
    TarnProcessor p;
};

int firstNonZero (const juce::AudioBuffer<float>& b, int ch, float threshold = 1e-9f)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (ch, i)) > threshold)
            return i;
    return -1;
}

double rms (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    double sum = 0;
    for (int i = start; i < start + length; ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / length);
}

bool allFinite (const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (EngineSignalFlow, MixZeroPassesTheInputBitForBit)
{
    Prepared s (48000.0, { { "mix", 0.0f } });
    const auto input = noise (2, 9600, 0.9f);
    const auto out = render (s.p, input, 333);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i));
}

TEST (EngineSignalFlow, MixFullIsTheWetSignalOnly)
{
    // At mix 100 every output sample is the wet signal, which the history ring also holds (as
    // the mean of the two channels), plus the dry input times cos(pi/2) in single precision,
    // about -4.4e-8: nothing more of the dry signal.
    Prepared s (48000.0, { { "mix", 100.0f } });
    const auto input = noise (2, 6000, 0.9f);
    const auto out = render (s.p, input, 512);

    const auto leak = std::abs (std::cos (1.57079637f));
    double wetEnergy = 0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto wet = s.p.historyRing[(size_t) i].load();
        wetEnergy += (double) wet * wet;
        const auto mean = 0.5f * (out.getSample (0, i) + out.getSample (1, i));
        const auto dryBound = 0.5f * (std::abs (input.getSample (0, i)) + std::abs (input.getSample (1, i))) * leak;
        ASSERT_NEAR (mean, wet, dryBound + 1e-6f * std::abs (wet) + 1e-7f) << "sample " << i;
    }
    EXPECT_GT (wetEnergy / input.getNumSamples(), 1e-4); // and the wet signal is there
}

TEST (EngineSignalFlow, MonoBufferFeedsBothChannelsAndGetsTheirMean)
{
    Prepared mono (48000.0, { { "mix", 100.0f }, { "width", 100.0f } });
    Prepared stereo (48000.0, { { "mix", 100.0f }, { "width", 100.0f } });
    const auto in1 = noise (1, 12000, 0.5f);
    juce::AudioBuffer<float> in2 (2, 12000);
    in2.copyFrom (0, 0, in1, 0, 0, 12000);
    in2.copyFrom (1, 0, in1, 0, 0, 12000);

    const auto out1 = render (mono.p, in1, 256);
    const auto out2 = render (stereo.p, in2, 256);
    const auto k = std::cos (1.57079637f), sGain = std::sin (1.57079637f);
    for (int i = 0; i < 12000; i += 37)
    {
        // Stereo out is x*K + wet*S per channel; mono is x*K + mean(wet)*S.
        const auto wetL = (out2.getSample (0, i) - in1.getSample (0, i) * k) / sGain;
        const auto wetR = (out2.getSample (1, i) - in1.getSample (0, i) * k) / sGain;
        EXPECT_NEAR (out1.getSample (0, i), in1.getSample (0, i) * k + 0.5f * (wetL + wetR) * sGain, 1e-6f) << i;
    }
    EXPECT_EQ (mono.p.inPeakL.load(), mono.p.inPeakR.load());
    EXPECT_EQ (mono.p.outPeakL.load(), mono.p.outPeakR.load());
}

TEST (EngineSignalFlow, FourChannelsLeaveTheExtraOnesSilent)
{
    Prepared quad;
    Prepared stereo;
    const auto in4 = noise (4, 4800, 0.5f);
    juce::AudioBuffer<float> in2 (2, 4800);
    in2.copyFrom (0, 0, in4, 0, 0, 4800);
    in2.copyFrom (1, 0, in4, 1, 0, 4800);

    const auto out4 = render (quad.p, in4, 512);
    const auto out2 = render (stereo.p, in2, 512);
    for (int i = 0; i < 4800; ++i)
    {
        ASSERT_EQ (out4.getSample (2, i), 0.0f);
        ASSERT_EQ (out4.getSample (3, i), 0.0f);
        ASSERT_EQ (out4.getSample (0, i), out2.getSample (0, i));
        ASSERT_EQ (out4.getSample (1, i), out2.getSample (1, i));
    }
}

TEST (EngineSignalFlow, FirstEarlyReflectionArrivesOnTime)
{
    const double rate = 48000.0;
    Prepared s (rate, { { "type", 0.0f }, { "predelay", 0.0f }, { "early", 100.0f }, { "mix", 100.0f }, { "lowcut", 20.0f }, { "highcut", 20000.0f } });
    // Start after the pre-delay smoother has settled on its one-sample floor.
    auto input = impulse (2, 9600 + 4800);
    input.clear();
    input.setSample (0, 9600, 1.0f);
    input.setSample (1, 9600, 1.0f);
    const auto out = render (s.p, input, 512);

    const auto sizeScale = (1.3f * 60.0f) * 0.01f + 0.35f;
    const auto tapMs = 4.3f * 0.55f * (0.6f + 0.4f * sizeScale);
    const auto leftTap = tapMs * 0.001f * (float) rate;
    // Pre-delay of one sample, then the tap; nothing before it (the tank is far longer).
    const auto firstLeft = firstNonZero (out, 0, 1e-4f) - 9600;
    const auto firstRight = firstNonZero (out, 1, 1e-4f) - 9600;
    EXPECT_NEAR (firstLeft, leftTap, 2.0f);
    EXPECT_NEAR (firstRight, leftTap * 1.13f, 2.0f);
}

TEST (EngineSignalFlow, WidthZeroMakesTheWetSignalMono)
{
    Prepared s (48000.0, { { "width", 0.0f }, { "mix", 100.0f } });
    const auto out = render (s.p, noise (2, 9600, 0.5f), 512);
    for (int i = 0; i < 9600; ++i)
        ASSERT_NEAR (out.getSample (0, i), out.getSample (1, i), 1e-6f) << i;
}

namespace
{
/** Gain in dB of the coefficients' filter for a steady sine at f, measured by running one. */
double measuredGainDb (const juce::dsp::IIR::Coefficients<float>::Ptr& coefficients, double rate, double f)
{
    juce::dsp::IIR::Filter<float> filter (coefficients);
    // A whole number of periods, so the correlation below holds no stray part of one.
    const auto periods = std::max (1.0, std::floor (0.5 * f));
    const auto settle = (int) rate, measure = (int) std::lround (periods * rate / f);
    double sinSum = 0, cosSum = 0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * f * i / rate;
        const auto y = filter.processSample ((float) std::sin (phase));
        if (i >= settle)
        {
            sinSum += y * std::sin (phase);
            cosSum += y * std::cos (phase);
        }
    }
    const auto amplitude = 2.0 * std::sqrt (sinSum * sinSum + cosSum * cosSum) / measure;
    return 20.0 * std::log10 (amplitude);
}
} // namespace

// Each cut filter is about 3 dB down at its frequency (Q 0.7: 20 log10 0.7 = -3.1 dB), at every
// rate; the high cut sits at 0.45 of the rate where the knob asks for more.
TEST (EngineSignalFlow, FiltersAreThreeDecibelsDownAtTheirCutOff)
{
    struct Case
    {
        double rate;
        float lowcut, highcut;
        double highAt;
    };
    const Case cases[] {
        { 44100.0, 20.0f, 1000.0f, 1000.0 },
        { 44100.0, 120.0f, 20000.0f, 19845.0 },
        { 48000.0, 1000.0f, 8000.0f, 8000.0 },
        { 48000.0, 250.0f, 20000.0f, 20000.0 },
        { 96000.0, 20.0f, 20000.0f, 20000.0 },
        { 96000.0, 700.0f, 3000.0f, 3000.0 },
        { 22050.0, 80.0f, 15000.0f, 9922.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz rate, cuts " + juce::String (c.lowcut) + " / " + juce::String (c.highcut));
        Prepared s (c.rate, { { "lowcut", c.lowcut }, { "highcut", c.highcut } });
        auto block = noise (2, 64, 0.1f);
        juce::MidiBuffer midi;
        s.p.processBlock (block, midi);
        TarnProcessor::TestProbe in (s.p);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (measuredGainDb (in.lowCut[(size_t) ch].coefficients, c.rate, c.lowcut), -3.1, 0.15) << ch;
            EXPECT_NEAR (measuredGainDb (in.highCut[(size_t) ch].coefficients, c.rate, c.highAt), -3.1, 0.15) << ch;
            // Well inside the band both pass the signal; well outside they cut it.
            const auto middle = std::sqrt ((double) c.lowcut * c.highAt);
            EXPECT_NEAR (measuredGainDb (in.lowCut[(size_t) ch].coefficients, c.rate, middle), 0.0, 0.5) << ch;
            EXPECT_NEAR (measuredGainDb (in.highCut[(size_t) ch].coefficients, c.rate, middle), 0.0, 0.5) << ch;
            EXPECT_LT (measuredGainDb (in.lowCut[(size_t) ch].coefficients, c.rate, c.lowcut / 8.0), -20.0) << ch;
        }
    }
}

TEST (EngineSignalFlow, FilterRedesignThreshold)
{
    // A move of 0.01 Hz or less keeps the filters as they are; anything more designs them anew.
    Prepared s;
    auto block = noise (2, 64, 0.1f);
    juce::MidiBuffer midi;
    s.p.processBlock (block, midi);
    TarnProcessor::TestProbe in (s.p);
    const auto base = s.p.lowcutParam->load();
    EXPECT_EQ (in.lastLowCut, base);

    const auto before = in.lowCut[1].coefficients->coefficients;
    s.p.lowcutParam->store (base + 0.009f);
    s.p.processBlock (block, midi);
    EXPECT_EQ (in.lastLowCut, base);
    EXPECT_EQ (in.lowCut[1].coefficients->coefficients, before);

    s.p.lowcutParam->store (base + 0.02f);
    s.p.processBlock (block, midi);
    EXPECT_EQ (in.lastLowCut, base + 0.02f);
    EXPECT_NE (in.lowCut[1].coefficients->coefficients, before);
    // Left and right alike.
    EXPECT_EQ (in.lowCut[0].coefficients->coefficients, in.lowCut[1].coefficients->coefficients);
    EXPECT_EQ (in.highCut[0].coefficients->coefficients, in.highCut[1].coefficients->coefficients);
}

TEST (EngineSignalFlow, GateOpensHoldsAndCloses)
{
    const double rate = 48000.0;
    const float decay = 1.0f;
    Prepared s (rate, { { "type", 5.0f }, { "decay", decay }, { "predelay", 0.0f } });
    TarnProcessor::TestProbe gate (s.p);

    juce::AudioBuffer<float> burst (2, 4800);
    burst.clear();
    for (int i = 0; i < 2400; ++i)
        burst.setSample (0, i, 0.5f), burst.setSample (1, i, 0.5f);
    juce::MidiBuffer midi;

    // Open while the envelope is high (the first few samples dip before it crosses 0.02).
    s.p.processBlock (burst, midi);
    EXPECT_GT (gate.gateEnv, 0.02f);
    EXPECT_NEAR (gate.gateGain, 1.0f, 1e-5f);

    // After the burst the envelope falls below 0.02; the hold then counts down one per sample.
    const auto hold = (int) (std::min (decay * 0.25f, 0.6f) * (float) rate);
    juce::AudioBuffer<float> silence (2, 1);
    int samplesUntilClosing = 0;
    while (gate.gateHold == hold || gate.gateEnv > 0.02f)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
        ASSERT_LT (++samplesUntilClosing, 48000);
    }
    EXPECT_EQ (gate.gateHold, hold - 1);
    for (int i = 0; i < hold - 2; ++i)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
    }
    EXPECT_EQ (gate.gateHold, 1);
    EXPECT_NEAR (gate.gateGain, 1.0f, 1e-5f);

    // Closing: once the hold runs out, each step takes 0.15 % of the remaining distance.
    const auto open = gate.gateGain;
    silence.clear();
    s.p.processBlock (silence, midi);
    EXPECT_EQ (gate.gateHold, 0);
    EXPECT_EQ (gate.gateGain, open + (0.0f - open) * 0.0015f);
    for (int i = 0; i < 20000; ++i)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
    }
    EXPECT_LT (gate.gateGain, 1e-6f);

    // Re-opening steps 2 % of the distance per sample, from the sample the envelope crosses 0.02.
    juce::AudioBuffer<float> loud (2, 1);
    float gainBefore = 0;
    for (int i = 0; i < 100 && gate.gateHold == 0; ++i)
    {
        loud.setSample (0, 0, 0.5f);
        loud.setSample (1, 0, 0.5f);
        gainBefore = gate.gateGain;
        s.p.processBlock (loud, midi);
    }
    EXPECT_EQ (gate.gateHold, hold);
    EXPECT_FLOAT_EQ (gate.gateGain, gainBefore + (1.0f - gainBefore) * 0.02f);
}

TEST (EngineSignalFlow, EveryTypeHasAFiniteDecayingTail)
{
    const double rate = 48000.0;
    for (int type = 0; type < 6; ++type)
    {
        SCOPED_TRACE (TarnProcessor::typeNames[type]);
        Prepared s (rate, { { "type", (float) type }, { "mix", 100.0f }, { "decay", 1.5f } });
        auto input = noise (2, (int) rate * 6, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            input.clear (ch, (int) rate / 2, input.getNumSamples() - (int) rate / 2);
        const auto out = render (s.p, input, 512);

        ASSERT_TRUE (allFinite (out));
        const auto early = rms (out, 0, (int) (rate * 0.6), (int) (rate * 0.2));
        const auto late = rms (out, 0, (int) (rate * 5.5), (int) (rate * 0.5));
        EXPECT_GT (early, 1e-3);
        EXPECT_LT (late, early * 1e-3); // at least 60 dB down five seconds later
    }
}

TEST (EngineSignalFlow, DecayTimeGrowsWithTheDecaySetting)
{
    // Time for the impulse response's energy envelope to fall by 30 dB from its early level.
    auto t30 = [] (float decay) {
        const double rate = 48000.0;
        Prepared s (rate, { { "type", 1.0f }, { "decay", decay }, { "mix", 100.0f }, { "early", 0.0f } });
        const auto out = render (s.p, impulse (2, (int) rate * 8), 512);
        const int window = 2400;
        const auto reference = rms (out, 0, 4800, window);
        for (int start = 4800; start + window < out.getNumSamples(); start += window)
            if (rms (out, 0, start, window) < reference * 0.0316)
                return (start - 4800) / rate;
        return 8.0;
    };

    const auto shortTail = t30 (0.5f), mediumTail = t30 (1.5f), longTail = t30 (3.0f);
    EXPECT_LT (shortTail, mediumTail);
    EXPECT_LT (mediumTail, longTail);
    EXPECT_NEAR (mediumTail, 0.75, 0.35); // -30 dB is half of the -60 dB decay time
}

TEST (EngineSignalFlow, NonFiniteInputDoesNotPoisonTheTail)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        Prepared s;
        auto input = noise (2, 48000, 0.3f);
        input.setSample (0, 10000, bad);
        const auto out = render (s.p, input, 512);

        // The dry term carries the bad sample at its own position only.
        EXPECT_FALSE (std::isfinite (out.getSample (0, 10000)));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                if (! (ch == 0 && i == 10000))
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << ch << " " << i;

        EXPECT_GT (rms (out, 0, 40000, 8000), 1e-3); // the reverb keeps working
        EXPECT_TRUE (std::isfinite (s.p.historyRing[(size_t) (s.p.historyWrite.load() + 8191) % 8192].load()));
    }
}
