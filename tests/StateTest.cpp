#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
const std::vector<std::pair<const char*, float>> nonDefaults {
    { "type", 4.0f },
    { "predelay", 77.5f },
    { "decay", 9.25f },
    { "size", 12.0f },
    { "early", 88.0f },
    { "lowcut", 400.0f },
    { "highcut", 3200.0f },
    { "mod", 5.0f },
    { "width", 40.0f },
    { "mix", 66.0f },
};

std::map<juce::String, float> values (TarnProcessor& p)
{
    std::map<juce::String, float> v;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            v[ranged->getParameterID()] = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
    return v;
}

juce::MemoryBlock wrap (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

/** The block layout around text the framework could not have written. */
juce::MemoryBlock wrapRaw (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (State, RoundTripsAllTenParameters)
{
    TarnProcessor source;
    for (auto [id, value] : nonDefaults)
        setParam (source, id, value);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    TarnProcessor target;
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (values (target), values (source));
    EXPECT_EQ (target.apvts.getRawParameterValue ("type")->load(), 4.0f);
}

TEST (State, BlockLayoutIsMagicLengthXmlAndZero)
{
    TarnProcessor p;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto* bytes = static_cast<const uint8_t*> (saved.getData());

    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), saved.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QTARN");
    EXPECT_EQ (xml->getNumChildElements(), 10);
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getNumAttributes(), 2);
    }
    EXPECT_EQ (xml->getChildByAttribute ("id", "type")->getStringAttribute ("value"), "1.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "highcut")->getDoubleAttribute ("value"), 9000.0);
}

TEST (State, LowerCaseRootIsAccepted)
{
    TarnProcessor p;
    const auto block = wrap (R"(<qtarn><PARAM id="mix" value="80.0"/><PARAM id="type" value="3"/></qtarn>)");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue ("mix")->load(), 80.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("type")->load(), 3.0f);
}

TEST (State, MissingParamKeepsItsValueAndUnknownIdsAreIgnored)
{
    TarnProcessor p;
    setParam (p, "mix", 55.0f);
    const auto block = wrap (R"(<QTARN><PARAM id="decay" value="7.5"/><PARAM id="bogus" value="3"/></QTARN>)");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (p.apvts.getRawParameterValue ("decay")->load(), 7.5f, 1e-5f);
    EXPECT_NEAR (p.apvts.getRawParameterValue ("mix")->load(), 55.0f, 1e-5f);
}

TEST (State, LengthBeyondTheBlockParsesWhatIsThere)
{
    TarnProcessor p;
    auto block = wrap (R"(<QTARN><PARAM id="width" value="10.0"/></QTARN>)");
    const auto bigLength = juce::ByteOrder::swapIfBigEndian ((uint32_t) 100000);
    block.copyFrom (&bigLength, 4, 4);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue ("width")->load(), 10.0f);
}

TEST (State, ForeignShortAndGarbageBlocksChangeNothing)
{
    TarnProcessor p;
    for (auto [id, value] : nonDefaults)
        setParam (p, id, value);
    const auto before = values (p);

    juce::MemoryBlock good;
    p.getStateInformation (good);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back (good.getData(), 8);                                      // exactly 8 bytes
    bad.emplace_back (good.getData(), 20);                                     // truncated XML
    bad.push_back (good), static_cast<char*> (bad.back().getData())[0] = 'X';  // another magic
    bad.push_back (good), juce::zeromem ((char*) bad.back().getData() + 4, 4); // length 0
    bad.push_back (wrap (R"(<OTHER><PARAM id="mix" value="1.0"/></OTHER>)"));  // foreign root
    bad.push_back (wrapRaw (R"(<QTARN><PARAM id="mix" value="1.0"/>&#x)"));    // reference cut short
    bad.emplace_back ("garbage garbage garbage", 23);
    juce::Random random (5);
    juce::MemoryBlock noiseBlock (200);
    random.fillBitsRandomly (noiseBlock.getData(), noiseBlock.getSize());
    bad.push_back (noiseBlock);

    for (const auto& block : bad)
        p.setStateInformation (block.getData(), (int) block.getSize());
    p.setStateInformation (nullptr, 0);

    EXPECT_EQ (values (p), before);
}

TEST (State, OutOfRangeValuesAreClamped)
{
    TarnProcessor p;
    const auto block = wrap (R"(<QTARN><PARAM id="mix" value="250"/><PARAM id="decay" value="-3"/><PARAM id="type" value="17"/></QTARN>)");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue ("mix")->load(), 100.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("decay")->load(), 0.2f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("type")->load(), 5.0f);
}

TEST (State, ExponentsBeyondAnyIntReadAsInfinityOrZero)
{
    // The framework's number reader keeps the exponent in an int, which these would overflow.
    TarnProcessor p;
    const auto block = wrap (R"(<QTARN><PARAM id="mix" value="3E200000286102294"/>)"
                             R"(<PARAM id="size" value="-2e+0000000000000000000000000000000099999999999"/>)"
                             R"(<PARAM id="decay" value="4e-99999999999999999"/><PARAM id="width" value="5e00000000002"/></QTARN>)");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue ("mix")->load(), 100.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("size")->load(), 0.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("decay")->load(), 0.2f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("width")->load(), 100.0f);
}
