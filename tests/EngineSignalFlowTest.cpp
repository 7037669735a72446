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
    // The same network with two different dry signals that share the wet input: with mix 100
    // the dry term is cos(pi/2) in single precision, about -4.4e-8 of the input.
    Prepared s (48000.0, { { "mix", 100.0f } });
    auto input = impulse (2, 4800);
    const auto out = render (s.p, input, 512);
    EXPECT_NEAR (out.getSample (0, 0), std::cos (1.57079637f), 1e-9f); // nothing wet arrives at sample 0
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

TEST (EngineSignalFlow, FilterRedesignThreshold)
{
    Prepared s;
    auto block = noise (2, 64, 0.1f);
    juce::MidiBuffer midi;
    s.p.processBlock (block, midi);
    const auto base = s.p.lowcutParam->load();
    EXPECT_EQ (s.p.lastLowCut, base);
    EXPECT_NEAR (base, 120.0f, 1e-3f);

    const auto before = s.p.lowCut[1].coefficients->coefficients;
    s.p.lowcutParam->store (base + 0.009f);
    s.p.processBlock (block, midi);
    EXPECT_EQ (s.p.lastLowCut, base);
    EXPECT_EQ (s.p.lowCut[1].coefficients->coefficients, before);

    s.p.lowcutParam->store (base + 0.02f);
    s.p.processBlock (block, midi);
    EXPECT_EQ (s.p.lastLowCut, base + 0.02f);
    EXPECT_NE (s.p.lowCut[1].coefficients->coefficients, before);

    // Same values as the framework's own designs, left and right alike.
    const auto expectedLow = juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, base + 0.02f, 0.7f);
    const auto expectedHigh = juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, s.p.lastHighCut, 0.7f);
    EXPECT_EQ (s.p.lowCut[0].coefficients->coefficients, expectedLow->coefficients);
    EXPECT_EQ (s.p.lowCut[1].coefficients->coefficients, expectedLow->coefficients);
    EXPECT_EQ (s.p.highCut[0].coefficients->coefficients, expectedHigh->coefficients);
    EXPECT_EQ (s.p.highCut[1].coefficients->coefficients, expectedHigh->coefficients);
}

TEST (EngineSignalFlow, HighCutDesignIsCappedBelowNyquist)
{
    for (auto [rate, designed] : { std::pair { 44100.0, 19845.0f }, std::pair { 48000.0, 20000.0f } })
    {
        Prepared s (rate, { { "highcut", 20000.0f } });
        auto block = noise (2, 16, 0.1f);
        juce::MidiBuffer midi;
        s.p.processBlock (block, midi);
        const auto expected = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, designed, 0.7f);
        EXPECT_EQ (s.p.highCut[0].coefficients->coefficients, expected->coefficients) << rate;
    }
}

TEST (EngineSignalFlow, GateOpensHoldsAndCloses)
{
    const double rate = 48000.0;
    const float decay = 1.0f;
    Prepared s (rate, { { "type", 5.0f }, { "decay", decay }, { "predelay", 0.0f } });

    juce::AudioBuffer<float> burst (2, 4800);
    burst.clear();
    for (int i = 0; i < 2400; ++i)
        burst.setSample (0, i, 0.5f), burst.setSample (1, i, 0.5f);
    juce::MidiBuffer midi;

    // Open while the envelope is high (the first few samples dip before it crosses 0.02).
    s.p.processBlock (burst, midi);
    EXPECT_GT (s.p.gateEnv, 0.02f);
    EXPECT_NEAR (s.p.gateGain, 1.0f, 1e-5f);

    // After the burst the envelope falls below 0.02; the hold then counts down one per sample.
    const auto hold = (int) (std::min (decay * 0.25f, 0.6f) * (float) rate);
    juce::AudioBuffer<float> silence (2, 1);
    int samplesUntilClosing = 0;
    while (s.p.gateHold == hold || s.p.gateEnv > 0.02f)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
        ASSERT_LT (++samplesUntilClosing, 48000);
    }
    EXPECT_EQ (s.p.gateHold, hold - 1);
    for (int i = 0; i < hold - 2; ++i)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
    }
    EXPECT_EQ (s.p.gateHold, 1);
    EXPECT_NEAR (s.p.gateGain, 1.0f, 1e-5f);

    // Closing: once the hold runs out, each step takes 0.15 % of the remaining distance.
    const auto open = s.p.gateGain;
    silence.clear();
    s.p.processBlock (silence, midi);
    EXPECT_EQ (s.p.gateHold, 0);
    EXPECT_EQ (s.p.gateGain, open + (0.0f - open) * 0.0015f);
    for (int i = 0; i < 20000; ++i)
    {
        silence.clear();
        s.p.processBlock (silence, midi);
    }
    EXPECT_LT (s.p.gateGain, 1e-6f);

    // Re-opening steps 2 % of the distance per sample, from the sample the envelope crosses 0.02.
    juce::AudioBuffer<float> loud (2, 1);
    float gainBefore = 0;
    for (int i = 0; i < 100 && s.p.gateHold == 0; ++i)
    {
        loud.setSample (0, 0, 0.5f);
        loud.setSample (1, 0, 0.5f);
        gainBefore = s.p.gateGain;
        s.p.processBlock (loud, midi);
    }
    EXPECT_EQ (s.p.gateHold, hold);
    EXPECT_FLOAT_EQ (s.p.gateGain, gainBefore + (1.0f - gainBefore) * 0.02f);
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
    auto t30 = [] (float decay)
    {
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
