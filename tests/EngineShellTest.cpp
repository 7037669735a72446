#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (EngineShell, FixedAnswers)
{
    TarnProcessor p;
    EXPECT_EQ (p.getName(), "Q-TARN");
    EXPECT_EQ (p.getTailLengthSeconds(), 20.0);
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

TEST (EngineShell, PrepareSizesTheNetworkForTheRate)
{
    TarnProcessor p;
    p.prepareToPlay (44100.0, 512);

    EXPECT_EQ (p.preLines[0].buffer.size(), 11474u);
    EXPECT_EQ (p.preLines[1].buffer.size(), 11474u);
    EXPECT_EQ (p.erLines[0].buffer.size(), 4594u);
    EXPECT_EQ (p.tank[0].buffer.size(), 3600u);
    EXPECT_EQ (p.tank[7].buffer.size(), 8791u);
    EXPECT_EQ (p.diffusers[0][0].buffer.size(), 344u);
    EXPECT_EQ (p.diffusers[1][0].buffer.size(), 344u);
    EXPECT_EQ (p.diffusers[0][0].delay, 210.0f);
    EXPECT_EQ (p.diffusers[1][0].delay, 225.0f);
    EXPECT_FLOAT_EQ (p.lfoPhase[7], 5.495f);
    EXPECT_EQ (p.lastLowCut, -1.0f);

    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.preLines[0].buffer.size(), (size_t) (0.26 * 48000) + 8);
    EXPECT_EQ (p.erLines[1].buffer.size(), (size_t) (0.104 * 48000) + 8);
    EXPECT_EQ (p.tank[0].buffer.size(), (size_t) (48000 * 2.7 * 29.7f / 1000.0) + 64);
    EXPECT_EQ (p.diffusers[0][2].delay, (float) (int) (12.73f * 0.001 * 48000));
    EXPECT_EQ (p.sampleRate, 48000.0);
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
