#include "TestSupport.h"

#include <gtest/gtest.h>

TEST (EngineParameters, OrderIdsDefaultsRangesAndLabels)
{
    struct Row
    {
        const char* id;
        const char* name;
        float low, high, defaultValue;
        const char* label;
    };
    static constexpr Row rows[] {
        { "type", "Type", 0, 5, 1, "" },
        { "predelay", "Pre-Delay", 0, 250, 12, "ms" },
        { "decay", "Decay", 0.2f, 20, 2.2f, "s" },
        { "size", "Size", 0, 100, 60, "%" },
        { "early", "Early", 0, 100, 35, "%" },
        { "lowcut", "Low Cut", 20, 1000, 120, "Hz" },
        { "highcut", "High Cut", 1000, 20000, 9000, "Hz" },
        { "mod", "Mod", 0, 100, 30, "%" },
        { "width", "Width", 0, 100, 100, "%" },
        { "mix", "Mix", 0, 100, 30, "%" },
    };

    TarnProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (rows[i].id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), rows[i].id);
        EXPECT_EQ (ranged->getName (64), rows[i].name);
        EXPECT_EQ (ranged->getLabel(), rows[i].label);
        EXPECT_EQ (ranged->getNormalisableRange().start, rows[i].low);
        EXPECT_EQ (ranged->getNormalisableRange().end, rows[i].high);
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), rows[i].defaultValue, 1e-4f);
        EXPECT_NEAR (p.apvts.getRawParameterValue (rows[i].id)->load(), rows[i].defaultValue, 1e-4f);
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
}

TEST (EngineParameters, SkewsPutTheirValueAtMidTravel)
{
    TarnProcessor p;
    const std::pair<const char*, float> cases[] { { "predelay", 40.0f }, { "decay", 2.5f }, { "lowcut", 150.0f }, { "highcut", 6000.0f }, { "size", 50.0f } };

    for (auto [id, mid] : cases)
        EXPECT_NEAR (p.apvts.getParameterRange (id).convertFrom0to1 (0.5f), mid, mid * 2e-5f) << id;
}

TEST (EngineParameters, TypeIsAChoiceOfSixNames)
{
    TarnProcessor p;
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("type"));
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->choices, juce::StringArray ({ "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" }));
    EXPECT_EQ (type->getIndex(), 1);
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (type)->getNumSteps(), 6);

    for (float norm : { 0.0f, 0.1f, 0.37f, 0.5f, 0.77f, 0.99f, 1.0f })
        EXPECT_TRUE (type->choices.contains (static_cast<juce::AudioProcessorParameter*> (type)->getText (norm, 64))) << norm;
}
