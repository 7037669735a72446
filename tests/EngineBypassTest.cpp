// The host's bypass, as VST3's Bypass and LV2's lv2:enabled reach the processor through JUCE's
// wrappers: the bypassed path instead of processBlock.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

/** One stretch of a run: so many samples, through the bypassed path or the normal one. */
struct Stretch
{
    int samples;
    bool bypassed;
};

/** Feeds input through the processor block by block, switching path at each stretch. */
juce::AudioBuffer<float> run (TarnProcessor& p, const juce::AudioBuffer<float>& input, int blockSize,
                              std::initializer_list<Stretch> stretches)
{
    juce::AudioBuffer<float> out (input);
    juce::AudioBuffer<float> block (out.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    int start = 0;

    for (const auto& s : stretches)
    {
        for (int done = 0; done < s.samples; done += blockSize)
        {
            const auto n = std::min (blockSize, s.samples - done);
            block.setSize (out.getNumChannels(), n, false, false, true);
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, out, ch, start, n);
            if (s.bypassed)
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
            start += n;
        }
    }
    return out;
}

juce::AudioBuffer<float> sine (int length, float freq, float level)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto x = level * (float) std::sin (juce::MathConstants<double>::twoPi * freq * i / rate);
        b.setSample (0, i, x);
        b.setSample (1, i, 0.8f * x);
    }
    return b;
}

/** The largest jump between neighbouring samples of either channel within [from, to). */
float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
{
    float step = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = std::max (1, from); i < to; ++i)
            step = std::max (step, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
    return step;
}

float peak (const juce::AudioBuffer<float>& b, int from, int to)
{
    float level = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        level = std::max (level, b.getMagnitude (ch, from, to - from));
    return level;
}
} // namespace

// A steady low sine in and out of bypass: a fade shows as no larger a sample-to-sample jump
// than the signal makes by itself, where a hard switch between wet+dry and dry jumps by the
// wet level. While bypassed (after the fade and the block that ends it) the input passes bit
// for bit. The table covers blocks shorter and longer than the fade, and a bypass released
// mid-fade.
TEST (EngineBypass, NoStepEnteringOrLeavingAndDryPassesWhileBypassed)
{
    struct Case
    {
        int blockSize;
        int bypassSamples;
    };
    for (const auto c : { Case { 32, 24000 }, Case { 256, 24000 }, Case { 1024, 24000 }, Case { 64, 128 } })
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << ", bypassed for " << c.bypassSamples);
        TarnProcessor p;
        setParam (p, "mix", 60.0f);
        p.prepareToPlay (rate, c.blockSize);

        const auto before = 48000, after = 24000;
        const auto input = sine (before + c.bypassSamples + after, 110.0f, 0.5f);
        const auto out = run (p, input, c.blockSize,
                              { { before, false }, { c.bypassSamples, true }, { after, false } });

        const auto steady = largestStep (out, before / 2, before);
        const auto dryStep = largestStep (input, 0, input.getNumSamples());
        const auto enter = largestStep (out, before - 480, before + 960);
        const auto leaveAt = before + c.bypassSamples;
        const auto leave = largestStep (out, leaveAt - 480, leaveAt + 2400);

        EXPECT_LE (enter, std::max (steady, dryStep) * 1.25f) << "steady " << steady;
        EXPECT_LE (leave, std::max (steady, dryStep) * 1.25f) << "steady " << steady;

        // The wet signal was there to be faded: a hard switch would have jumped by about this.
        float wetBeforeBypass = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = before - 2400; i < before; ++i)
                wetBeforeBypass = std::max (wetBeforeBypass, std::abs (out.getSample (ch, i) - input.getSample (ch, i)));
        EXPECT_GT (wetBeforeBypass, 10.0f * std::max (steady, dryStep));

        const auto fadeDone = before + (int) (rate * TarnProcessor::bypassFadeSeconds) + c.blockSize;
        if (fadeDone + 480 < leaveAt)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = fadeDone; i < leaveAt; ++i)
                    ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

// Loud noise builds a tail; bypass is switched on while it rings and off after a while with
// silence going in. Nothing of the old tail may come back: the network starts clean.
TEST (EngineBypass, LeavingBypassReplaysNoTail)
{
    for (const auto type : { 1, 5 })
    {
        SCOPED_TRACE (TarnProcessor::typeNames[type]);
        TarnProcessor p;
        setParam (p, "type", (float) type);
        setParam (p, "mix", 100.0f);
        setParam (p, "decay", 10.0f);
        p.prepareToPlay (rate, 256);

        const auto burst = 24000, ringing = 4800, bypassed = 9600, afterwards = 48000;
        juce::AudioBuffer<float> input (2, burst + ringing + bypassed + afterwards);
        input.clear();
        const auto loud = noise (2, burst, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, 0, loud, ch, 0, burst);

        const auto out = run (p, input, 256, { { burst + ringing, false }, { bypassed, true }, { afterwards, false } });

        const auto leaveAt = burst + ringing + bypassed;
        if (type == 1)
        {
            EXPECT_GT (peak (out, burst, burst + ringing), 0.05f) << "no tail rang before bypass";
        }
        EXPECT_EQ (peak (out, burst + ringing + 480, leaveAt), 0.0f) << "bypassed silence is not silent";
        EXPECT_EQ (peak (out, leaveAt, out.getNumSamples()), 0.0f) << "a tail came back after bypass";
    }
}

// After bypass the reverb is the one a freshly prepared processor makes of the same input.
TEST (EngineBypass, AfterBypassTheReverbIsAFreshOne)
{
    TarnProcessor used, fresh;
    setParam (used, "mod", 0.0f);
    setParam (fresh, "mod", 0.0f);
    used.prepareToPlay (rate, 128);
    fresh.prepareToPlay (rate, 128);

    run (used, noise (2, 12800, 0.5f, 7), 128, { { 6400, false }, { 3200, true } });
    // Moved while bypassed: the fresh reverb starts with these as one prepared with them does.
    for (auto* p : { &used, &fresh })
    {
        setParam (*p, "predelay", 80.0f);
        setParam (*p, "mix", 70.0f);
    }
    fresh.prepareToPlay (rate, 128);
    run (used, noise (2, 3200, 0.5f, 8), 128, { { 3200, true } });

    const auto input = noise (2, 24000, 0.3f, 99);
    const auto a = run (used, input, 128, { { 24000, false } });
    const auto b = run (fresh, input, 128, { { 24000, false } });

    // The first 5 ms differ by the fade back in; after it the two agree up to the rounding of
    // fractional delay reads, which depends on where the lines' write positions stand (as
    // between a host and qtarn-render, README "Host tests").
    const auto fade = (int) (rate * TarnProcessor::bypassFadeSeconds) + 128;
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = fade; i < 24000; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    EXPECT_LT (worst, 1e-4f);
}
