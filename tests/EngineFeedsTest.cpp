#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (EngineFeeds, PeaksAreBlockMagnitudesBeforeAndAfter)
{
    TarnProcessor p;
    setParam (p, "mix", 0.0f);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 10, -0.75f);
    block.setSample (1, 20, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);

    EXPECT_EQ (p.inPeakL.load(), 0.75f);
    EXPECT_EQ (p.inPeakR.load(), 0.25f);
    // mix 0: the output is the input, so are the peaks.
    EXPECT_EQ (p.outPeakL.load(), 0.75f);
    EXPECT_EQ (p.outPeakR.load(), 0.25f);
}

TEST (EngineFeeds, HistoryRingHoldsTheMonoWetSignalAndWraps)
{
    TarnProcessor p;
    setParam (p, "mix", 0.0f); // the ring is independent of the mix
    p.prepareToPlay (48000.0, 512);

    const auto input = noise (2, 4800, 0.5f);
    juce::AudioBuffer<float> block (input);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (p.historyWrite.load(), 4800);

    // With mix 100 the stereo output is the wet signal (plus a -4.4e-8 dry term), so a
    // fresh processor fed the same block shows that the ring holds 0.5 (wetL + wetR).
    TarnProcessor wet;
    setParam (wet, "mix", 100.0f);
    wet.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> wetBlock (input);
    wet.processBlock (wetBlock, midi);
    for (int i = 0; i < 4800; i += 13)
        EXPECT_NEAR (p.historyRing[(size_t) i].load(), 0.5f * (wetBlock.getSample (0, i) + wetBlock.getSample (1, i)), 1e-6f) << i;

    // 8192 more samples bring the write position back to where it was.
    auto more = noise (2, 8192, 0.5f, 99);
    p.processBlock (more, midi);
    EXPECT_EQ (p.historyWrite.load(), 4800);
}

TEST (EngineFeeds, SilenceAfterSoundKeepsFeedingTheTail)
{
    TarnProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto sound = noise (2, 9600, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (sound, midi);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    p.processBlock (silence, midi);
    EXPECT_EQ (p.inPeakL.load(), 0.0f);
    EXPECT_EQ (p.inPeakR.load(), 0.0f);
    EXPECT_GT (p.outPeakL.load(), 1e-4f);
    const auto last = (size_t) ((p.historyWrite.load() + 8191) % 8192);
    EXPECT_NE (p.historyRing[last].load(), 0.0f);
}

TEST (EngineFeeds, ZeroLengthOrChannelLessBlocksChangeNothing)
{
    TarnProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto sound = noise (2, 1000, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (sound, midi);
    const auto write = p.historyWrite.load();
    const auto peaks = std::array { p.inPeakL.load(), p.inPeakR.load(), p.outPeakL.load(), p.outPeakR.load() };

    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    p.processBlock (empty, midi);
    p.processBlock (noChannels, midi);
    EXPECT_EQ (p.historyWrite.load(), write);
    EXPECT_EQ (peaks, (std::array { p.inPeakL.load(), p.inPeakR.load(), p.outPeakL.load(), p.outPeakR.load() }));
}
