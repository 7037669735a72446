// Automation soak: every type at 44.1, 48 and 96 kHz, blocks of 1 to 4096 samples, every
// parameter jumping at random block boundaries, and hostile input (full-scale squares, DC, 1e6,
// denormals, bursts of NaN and infinity). After every block the output is finite, stays under
// the peak bound and nothing was allocated; whenever the input stops the tail dies away.
//
// The suite runs a short soak. scripts/soak.sh runs the long one by setting
// QTARN_SOAK_SECONDS (seconds of active input, tails come on top) and QTARN_SOAK_SEED.
#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>

using namespace testing_support;

namespace
{
/** The wet signal never exceeds this many times the largest finite input magnitude fed since
    the last prepareToPlay. For a linear system the most an input bounded by P can produce is P
    times the sum of the absolute impulse response (the input that follows the response's signs
    backwards reaches it); that sum is largest at the longest decay, where it measures 760 at
    most over all types, sizes and early levels (WetGainOfTheLongestVoicings below). Twice the
    allowance leaves room for the modulation and the parameter jumps, which make the network
    time-varying. */
constexpr float wetGainBound = 1600.0f;

/** A tail starts at most wetGainBound times the input peak (+64 dB) and falls 60 dB per decay
    time, so it is below -120 dB of the input peak after (120 + 64) / 60 decay times; one more
    second covers the pre-delay, the gate's hold and the cut filters. */
constexpr float tailDb = -120.0f;
double tailDeadlineSeconds (float decay)
{
    return (double) decay * (-tailDb + 20.0 * std::log10 (wetGainBound)) / 60.0 + 1.0;
}

constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
constexpr int maxBlock = 4096;

/** What the soak feeds, switched at random block boundaries. */
enum class Feed
{
    noise,
    square,
    dc,
    huge,
    denormal,
    nonFiniteBursts,
    silence,
    count
};

struct Figures
{
    double audioSeconds = 0;
    long blocks = 0;
    double worstBlockMicros = 0;
    int worstBlockSize = 0;
    double worstBlockRate = 0;
    float largestWetRatio = 0; // largest |wet| seen over the input peak feeding it
    double longestTailSeconds = 0;
    long blocksOverRealTime = 0;
};

class Soak
{
public:
    explicit Soak (juce::int64 seed) : random (seed)
    {
        input.setSize (2, maxBlock);
        block.setSize (2, maxBlock);
    }

    /** One prepared stretch at a fixed rate and channel count: active input, then silence
        until the tail is gone. Stops at the first broken promise and reports it. */
    void runSegment (double rate, int type, int channels, double activeSeconds)
    {
        processor.prepareToPlay (rate, maxBlock);
        setNormalised ("type", processor.apvts.getParameter ("type")->convertTo0to1 ((float) type));
        inputPeak = 0.0f;
        phase = 0;
        pickFeed();

        const auto activeSamples = (juce::int64) (activeSeconds * rate);
        for (juce::int64 done = 0; done < activeSamples && failure.isEmpty();)
        {
            const auto n = nextBlockSize();
            if (random.nextFloat() < 0.1f)
                pickFeed();
            for (auto* param : processor.getParameters())
                if (random.nextFloat() < 0.05f)
                    param->setValueNotifyingHost (random.nextFloat() < 0.2f ? (float) random.nextBool() : random.nextFloat());
            fill (channels, n);
            processChecked (channels, n, rate);
            done += n;
        }

        if (failure.isEmpty())
            checkTail (channels, rate);
    }

    juce::String failure;
    Figures figures;

private:
    void setNormalised (const juce::String& id, float value) { processor.apvts.getParameter (id)->setValueNotifyingHost (value); }

    int nextBlockSize()
    {
        // Half uniform, half log-uniform, so tiny blocks are as common as big ones.
        if (random.nextBool())
            return 1 + random.nextInt (maxBlock);
        return juce::jlimit (1, maxBlock, (int) std::exp (random.nextDouble() * std::log ((double) maxBlock)));
    }

    void pickFeed()
    {
        feed = (Feed) random.nextInt ((int) Feed::count);
        period = 2 + random.nextInt (2000);
        sign = random.nextBool() ? 1.0f : -1.0f;
    }

    float nonFinite()
    {
        static constexpr float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity() };
        return values[random.nextInt (3)];
    }

    void fill (int channels, int n)
    {
        input.setSize (channels, n, false, false, true);
        const auto burstStart = random.nextInt (n);
        const auto burstLength = 1 + random.nextInt (64);

        for (int i = 0; i < n; ++i, ++phase)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto noiseSample = random.nextFloat() * 2.0f - 1.0f;
                const auto squareSample = (phase / (period / 2)) % 2 == 0 ? 1.0f : -1.0f;
                float x = 0.0f;
                switch (feed)
                {
                    case Feed::noise: x = 0.5f * noiseSample; break;
                    case Feed::square: x = squareSample; break;
                    case Feed::dc: x = sign; break;
                    case Feed::huge: x = 1.0e6f * (random.nextBool() ? squareSample : noiseSample); break;
                    case Feed::denormal: x = noiseSample * 1.0e-39f; break;
                    case Feed::nonFiniteBursts:
                        x = (i >= burstStart && i < burstStart + burstLength) ? nonFinite() : 0.5f * noiseSample;
                        break;
                    case Feed::silence:
                    case Feed::count: break;
                }
                input.setSample (ch, i, x);
            }
        }
    }

    /** Processes the prepared input and checks the block. */
    void processChecked (int channels, int n, double rate)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                if (const auto x = std::abs (input.getSample (ch, i)); std::isfinite (x))
                    inputPeak = std::max (inputPeak, x);

        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, n);

        const auto ringStart = processor.historyWrite.load();
        long allocations = 0;
        const auto started = std::chrono::steady_clock::now();
        {
            allocation_counter::Armed guard;
            processor.processBlock (block, midi);
            allocations = guard.count();
        }
        const auto micros = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - started).count();

        ++figures.blocks;
        figures.audioSeconds += n / rate;
        if (micros > 1.0e6 * n / rate)
            ++figures.blocksOverRealTime;
        if (micros > figures.worstBlockMicros)
        {
            figures.worstBlockMicros = micros;
            figures.worstBlockSize = n;
            figures.worstBlockRate = rate;
        }

        if (QTARN_COUNTS_ALLOCATIONS && allocations != 0)
            return fail (juce::String (allocations) + " allocations in a block of " + juce::String (n));

        const auto wetLimit = wetGainBound * inputPeak;

        // A non-finite input sample is kept by the dry path at its own position; anywhere
        // else the output must be finite and within the bound.
        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto in = input.getSample (ch, i);
                const auto out = block.getSample (ch, i);
                if (! std::isfinite (in))
                    continue;
                if (! std::isfinite (out))
                    return fail ("non-finite output where the input was finite, channel " + juce::String (ch));
                if (std::abs (out) > std::abs (in) + wetLimit)
                    return fail ("output " + juce::String (out) + " above the bound " + juce::String (std::abs (in) + wetLimit));
            }
        }

        blockWetPeak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto wet = processor.historyRing[(size_t) ((ringStart + i) % TarnProcessor::historySize)].load();
            if (! std::isfinite (wet))
                return fail ("non-finite wet signal");
            blockWetPeak = std::max (blockWetPeak, std::abs (wet));
        }
        if (blockWetPeak > wetLimit)
            return fail ("wet signal " + juce::String (blockWetPeak) + " above the bound " + juce::String (wetLimit));
        if (inputPeak > 0.0f)
            figures.largestWetRatio = std::max (figures.largestWetRatio, blockWetPeak / inputPeak);
    }

    /** Silence in, parameters held: wet and output must fall below tailDb of the input peak
        before the deadline the decay allows. */
    void checkTail (int channels, double rate)
    {
        const auto decay = processor.decayParam->load();
        const auto deadline = (juce::int64) (tailDeadlineSeconds (decay) * rate);
        const auto threshold = inputPeak * std::pow (10.0f, tailDb / 20.0f);
        feed = Feed::silence;

        for (juce::int64 done = 0; failure.isEmpty();)
        {
            const auto n = nextBlockSize();
            fill (channels, n);
            processChecked (channels, n, rate);
            done += n;

            if (blockWetPeak <= threshold && block.getMagnitude (0, n) <= threshold)
            {
                figures.longestTailSeconds = std::max (figures.longestTailSeconds, done / rate);
                return;
            }
            if (done > deadline)
                return fail ("tail still at " + juce::String (std::max (blockWetPeak, block.getMagnitude (0, n)) / inputPeak) + " of the input peak after "
                             + juce::String (done / rate, 1) + " s of silence (decay " + juce::String (decay) + " s)");
        }
    }

    void fail (const juce::String& what)
    {
        if (failure.isEmpty())
            failure = what;
    }

    juce::Random random;
    TarnProcessor processor;
    juce::AudioBuffer<float> input, block;
    juce::MidiBuffer midi;
    Feed feed = Feed::silence;
    int period = 100;
    float sign = 1.0f;
    juce::int64 phase = 0;
    float inputPeak = 0.0f, blockWetPeak = 0.0f;
};

double environmentNumber (const char* name, double fallback)
{
    const auto* text = std::getenv (name);
    return text != nullptr ? std::atof (text) : fallback;
}
} // namespace

TEST (Soak, EveryTypeAndRateUnderRandomAutomationAndHostileInput)
{
    // Seconds of active input over the whole run; each stretch adds its tail on top.
    const auto activeSeconds = environmentNumber ("QTARN_SOAK_SECONDS", 18.0);
    const auto seed = (juce::int64) environmentNumber ("QTARN_SOAK_SEED", 8);
    const auto stretches = (int) std::size (rates) * TarnProcessor::numTypes;

    Soak soak (seed);
    for (int round = 0; soak.failure.isEmpty() && round < 2; ++round) // mono, then stereo
        for (int s = 0; soak.failure.isEmpty() && s < stretches; ++s)
            soak.runSegment (rates[s % 3], s / 3, round + 1, activeSeconds / (2 * stretches));

    EXPECT_TRUE (soak.failure.isEmpty()) << soak.failure << " (seed " << seed << ")";

    const auto& f = soak.figures;
    std::cout << "soak: seed " << seed << ", " << f.audioSeconds << " s of audio (" << f.audioSeconds / 3600.0 << " h) in "
              << f.blocks << " blocks; worst block " << f.worstBlockMicros << " us for " << f.worstBlockSize
              << " samples at " << f.worstBlockRate << " Hz (real time allows "
              << 1.0e6 * f.worstBlockSize / f.worstBlockRate << " us), " << f.blocksOverRealTime << " blocks over their real time; largest wet/input-peak ratio "
              << f.largestWetRatio << " (bound " << wetGainBound << "); longest tail " << f.longestTailSeconds << " s"
              << std::endl;
    EXPECT_GE (f.audioSeconds, activeSeconds);
}

TEST (Soak, WetGainOfTheLongestVoicings)
{
    // The sum of the absolute impulse response from both inputs to each output, at the longest
    // decay, with the cut filters wide open and no modulation: the factor the peak bound rests on.
    struct Case
    {
        float size, early;
    };
    static constexpr Case cases[] { { 0.0f, 0.0f }, { 0.0f, 100.0f }, { 100.0f, 0.0f }, { 100.0f, 100.0f } };

    const auto seconds = environmentNumber ("QTARN_SOAK_SECONDS", 0.0) > 0.0 ? 30.0 : 4.0;
    float largest = 0.0f;
    for (int type = 0; type < TarnProcessor::numTypes; ++type)
    {
        for (const auto& c : cases)
        {
            float sum[2] {};
            for (int from = 0; from < 2; ++from)
            {
                TarnProcessor p;
                for (auto [id, value] : { std::pair { "type", (float) type }, { "decay", 20.0f }, { "size", c.size }, { "early", c.early }, { "mod", 0.0f }, { "mix", 100.0f }, { "width", 100.0f }, { "lowcut", 20.0f }, { "highcut", 20000.0f } })
                    setParam (p, id, value);
                p.prepareToPlay (48000.0, 4096);
                juce::AudioBuffer<float> in (2, (int) (seconds * 48000.0));
                in.clear();
                in.setSample (from, 0, 1.0f);
                const auto out = render (p, in, 4096);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        sum[ch] += std::abs (out.getSample (ch, i));
            }
            largest = std::max ({ largest, sum[0], sum[1] });
            EXPECT_LT (std::max (sum[0], sum[1]), wetGainBound / 2)
                << TarnProcessor::typeNames[type] << " size " << c.size << " early " << c.early;
        }
    }
    std::cout << "largest impulse response sum over " << seconds << " s: " << largest << std::endl;
}
