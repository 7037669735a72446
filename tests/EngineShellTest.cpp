#include "EngineProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
double rms (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    double sum = 0;
    for (int i = start; i < start + length; ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / length);
}

int firstAbove (const juce::AudioBuffer<float>& b, int ch, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (ch, i)) > threshold)
            return i;
    return -1;
}
} // namespace

// What hosts see and rely on: the name sessions record, a stereo effect without MIDI, and no
// programs of its own (presets go through the state).
TEST (EngineShell, FixedAnswers)
{
    TarnProcessor p;
    EXPECT_EQ (p.getName(), "Q-TARN");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

// A host may stop processing once the reported tail has passed after the input: by then the
// longest, biggest reverb must have fallen by 60 dB.
TEST (EngineShell, TailLengthCoversTheLongestDecay)
{
    const double rate = 22050.0;
    TarnProcessor p;
    for (auto [id, value] : { std::pair { "type", 1.0f }, { "decay", 20.0f }, { "size", 100.0f }, { "mix", 100.0f }, { "early", 0.0f }, { "lowcut", 20.0f }, { "highcut", 20000.0f } })
        setParam (p, id, value);
    p.prepareToPlay (rate, 512);

    const auto tail = p.getTailLengthSeconds();
    ASSERT_GT (tail, 0.0);

    // A quarter second of noise; the tail counts from its end.
    const auto window = (int) (0.25 * rate);
    auto input = noise (2, window + (int) (tail * rate), 0.5f);
    input.clear (window, input.getNumSamples() - window);
    const auto response = render (p, input, 512);

    const auto start = rms (response, 0, window, window);
    const auto end = rms (response, 0, response.getNumSamples() - window, window);
    EXPECT_GT (start, 1e-3);
    EXPECT_LT (end, start * 1e-3) << 20.0 * std::log10 (end / start) << " dB after " << tail << " s";
}

TEST (EngineShell, AcceptsMatchingMonoOrStereoOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    TarnProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Every line must hold the longest delay its readers can ask for at the rate it was prepared
// for: the longest pre-delay arrives on time, and the biggest type's tank reads (with the
// deepest modulation) and early taps fit their lines without being clamped.
TEST (EngineShell, PrepareSizesTheNetworkForTheRate)
{
    for (auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");

        const auto arrival = [rate] (float predelay) {
            TarnProcessor p;
            for (auto [id, value] : { std::pair { "type", 0.0f }, { "predelay", predelay }, { "early", 100.0f }, { "mix", 100.0f }, { "lowcut", 20.0f }, { "highcut", 20000.0f } })
                setParam (p, id, value);
            p.prepareToPlay (rate, 512);
            // The impulse comes once the pre-delay has settled on its one-sample floor.
            const auto at = (int) (0.2 * rate);
            juce::AudioBuffer<float> input (2, at + (int) (0.3 * rate));
            input.clear();
            input.setSample (0, at, 1.0f);
            input.setSample (1, at, 1.0f);
            return firstAbove (render (p, input, 512), 0, 1e-4f) - at;
        };
        // The pre-delay never goes below one sample.
        EXPECT_NEAR (arrival (250.0f) - arrival (0.0f), 0.25 * rate - 1.0, 1.5);

        TarnProcessor p;
        p.prepareToPlay (rate, 512);
        TarnProcessor::TestProbe in (p);
        const auto erSize = (int) in.erLines[0].buffer.size();
        for (int type = 0; type < TarnProcessor::numTypes; ++type)
        {
            const auto biggest = TarnProcessor::voice (TarnProcessor::spec (type), (float) rate, 100.0f, 20.0f, 100.0f,
                                                       100.0f, 100.0f, erSize);
            const auto uncapped = TarnProcessor::voice (TarnProcessor::spec (type), (float) rate, 100.0f, 20.0f, 100.0f,
                                                        100.0f, 100.0f, 1 << 30);
            EXPECT_EQ (biggest.tapDelay, uncapped.tapDelay) << TarnProcessor::typeNames[type];
            for (size_t b = 0; b < 8; ++b)
                EXPECT_LE (biggest.tankLength[b] + biggest.modDepth, (float) in.tank[b].buffer.size() - 8.0f)
                    << TarnProcessor::typeNames[type] << " line " << b;
        }
    }
}

TEST (EngineShell, SecondPrepareLeavesNoTraceOfTheFirst)
{
    const auto input = noise (2, 24000, 0.5f);

    TarnProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    const auto expected = render (fresh, input, 512);

    TarnProcessor reused;
    reused.prepareToPlay (44100.0, 512);
    render (reused, input, 512);
    setParam (reused, "lowcut", 300.0f); // a filter design made at the old rate
    render (reused, noise (2, 4096, 0.5f, 7), 512);
    setParam (reused, "lowcut", 120.0f);
    reused.prepareToPlay (48000.0, 512);
    const auto actual = render (reused, input, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "ch " << ch << " sample " << i;
}
