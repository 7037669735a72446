// Saved state that lasts: a state block written by version 1.0.0 is committed, and every later
// build must restore it to the same ten values. A state carrying values outside the ranges is
// clamped into them, never refused.
//
// QTARN_WRITE_FIXTURES=1 rewrites the fixture from the table below; do that only when the
// table itself changes, never to make a failing restore pass.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace testing_support;

namespace
{
// Every value off its default, and not a round number where the range allows.
constexpr std::pair<const char*, float> savedValues[] {
    { "type", 3.0f },
    { "predelay", 33.3f },
    { "decay", 7.77f },
    { "size", 42.5f },
    { "early", 61.0f },
    { "lowcut", 87.5f },
    { "highcut", 12345.0f },
    { "mod", 12.5f },
    { "width", 73.0f },
    { "mix", 47.5f },
};

juce::File fixture() { return juce::File (QTARN_SOURCE_DIR).getChildFile ("tests/fixtures/state-1.0.0.bin"); }

float raw (TarnProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

juce::MemoryBlock wrap (const juce::String& params)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<QTARN>" + params + "</QTARN>"), block);
    return block;
}
} // namespace

TEST (StateFixture, VersionOneStateRestoresTheSameTenValues)
{
    if (std::getenv ("QTARN_WRITE_FIXTURES") != nullptr)
    {
        TarnProcessor writer;
        for (auto [id, value] : savedValues)
            setParam (writer, id, value);
        juce::MemoryBlock block;
        writer.getStateInformation (block);
        ASSERT_TRUE (fixture().replaceWithData (block.getData(), block.getSize()));
    }

    juce::MemoryBlock block;
    ASSERT_TRUE (fixture().loadFileAsData (block)) << fixture().getFullPathName();

    TarnProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    for (auto [id, value] : savedValues)
        EXPECT_NEAR (raw (p, id), value, std::abs (value) * 1.0e-6f) << id;

    // Restoring twice, or over other values, lands on the same place.
    TarnProcessor other;
    setParam (other, "mix", 5.0f);
    setParam (other, "type", 0.0f);
    other.setStateInformation (block.getData(), (int) block.getSize());
    other.setStateInformation (block.getData(), (int) block.getSize());
    for (auto [id, value] : savedValues)
        EXPECT_EQ (raw (other, id), raw (p, id)) << id;
}

TEST (StateFixture, OutOfRangeValuesAreClampedNeverRefused)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    static constexpr Case cases[] {
        { "mix", "250", 100.0f },
        { "mix", "-0.5", 0.0f },
        { "decay", "1e30", 20.0f },
        { "decay", "-1e30", 0.2f },
        { "predelay", "1e999", 250.0f },
        { "predelay", "-1e999", 0.0f },
        { "lowcut", "0", 20.0f },
        { "highcut", "99999", 20000.0f },
        { "size", "100.0001", 100.0f },
        { "type", "17", 5.0f },
        { "type", "-3", 0.0f },
        { "type", "2.6", 3.0f },
        { "width", "abc", 0.0f },
        { "early", "", 0.0f },
        { "mod", " 40", 40.0f },
    };

    for (const auto& c : cases)
    {
        TarnProcessor p;
        // The other parameters of the same state still arrive.
        const auto block = wrap (juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>"
                                 + (juce::String (c.id) == "size" ? "" : "<PARAM id=\"size\" value=\"12.0\"/>"));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (raw (p, c.id), c.expected) << c.id << "=\"" << c.text << "\"";
        if (juce::String (c.id) != "size")
            EXPECT_EQ (raw (p, "size"), 12.0f) << c.id << "=\"" << c.text << "\"";
    }
}

TEST (StateFixture, NotANumberKeepsTheCurrentValue)
{
    // NaN is on neither side of a range, so there is nothing to clamp it to: the parameter
    // keeps what it had, as it would with the entry missing, and the rest still arrives.
    for (const auto* text : { "nan", "NaN", "-nan" })
    {
        for (auto [id, value] : savedValues)
        {
            TarnProcessor p;
            setParam (p, id, value);
            const auto before = raw (p, id);
            const auto block = wrap (juce::String ("<PARAM id=\"") + id + "\" value=\"" + text + "\"/>"
                                     + (juce::String (id) == "size" ? "" : "<PARAM id=\"size\" value=\"12.0\"/>"));
            p.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (raw (p, id), before) << id << "=\"" << text << "\"";
            if (juce::String (id) != "size")
                EXPECT_EQ (raw (p, "size"), 12.0f) << id << "=\"" << text << "\"";

            // And the engine keeps making finite sound from it.
            p.prepareToPlay (48000.0, 256);
            auto out = render (p, impulse (2, 2048), 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << id << "=\"" << text << "\"";
        }
    }
}
