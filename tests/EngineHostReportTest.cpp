// What the processor tells a plug-in wrapper about its parameter values, heard the way JUCE's
// LV2 wrapper hears it: as a listener of the processor, whose every report becomes a patch:Set
// message to the host at the next run.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace
{
struct Heard : juce::AudioProcessorListener
{
    std::map<int, float> values;
    int reports = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        values[index] = value;
        ++reports;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

/** A processor made as the given wrapper makes it. */
std::unique_ptr<TarnProcessor> madeBy (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto p = std::make_unique<TarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

void expectAllTen (const Heard& heard, TarnProcessor& p)
{
    ASSERT_EQ (heard.values.size(), 10u);
    for (auto* param : p.getParameters())
        EXPECT_EQ (heard.values.at (param->getParameterIndex()), param->getValue())
            << param->getName (32);
}
} // namespace

// An LV2 host learns values only from these reports: when the wrapper prepares the processor
// (right after instantiation) and when a saved state is restored, every value is reported,
// including those equal to the defaults or to what was there before.
TEST (HostReport, AnLv2HostHearsEveryValueWhenPreparedAndWhenStateIsRestored)
{
    auto p = madeBy (juce::AudioProcessor::wrapperType_LV2);
    setParam (*p, "type", 3.0f);
    setParam (*p, "decay", 5.0f);

    Heard heard;
    p->addListener (&heard);
    p->prepareToPlay (48000.0, 256);
    expectAllTen (heard, *p);

    juce::MemoryBlock state;
    p->getStateInformation (state);
    heard.values.clear();
    heard.reports = 0;
    p->setStateInformation (state.getData(), (int) state.getSize());
    expectAllTen (heard, *p);
    EXPECT_EQ (heard.reports, 10);
    p->removeListener (&heard);
}

// Other wrappers tell their hosts the values themselves; a report there would reach the host
// as an edit nobody made.
TEST (HostReport, OtherFormatsHearNoUnaskedReports)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone,
                                juce::AudioProcessor::wrapperType_Undefined })
    {
        auto p = madeBy (wrapper);
        Heard heard;
        p->addListener (&heard);
        p->prepareToPlay (48000.0, 256);
        juce::MemoryBlock state;
        p->getStateInformation (state);
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (heard.reports, 0) << juce::AudioProcessor::getWrapperTypeDescription (wrapper);
        p->removeListener (&heard);
    }
}
