// The processor as a plug-in host drives it: through juce::AudioProcessor and
// juce::AudioProcessorParameter only, the way the LV2, VST3 and standalone wrappers do.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace testing_support;

TEST (PluginHost, EmptyBlocksChangeNothing)
{
    const auto input = noise (2, 8 * 512, 0.5f);

    TarnProcessor steady;
    steady.prepareToPlay (48000.0, 512);
    const auto expected = render (steady, input, 512);

    // Hosts send zero-length blocks (a transport jump, a flush) and blocks with no channels.
    TarnProcessor host;
    host.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> out (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, 512);
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        host.processBlock (noSamples, midi);
        host.processBlock (noChannels, midi);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 512);
        host.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, 512);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "ch " << ch << " sample " << i;
}

TEST (PluginHost, LayoutsAHostCanSet)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool applied;
        int channels; // on both sides afterwards
    };
    // Each case starts from the default stereo layout; a refused layout leaves it in place.
    const Case cases[] {
        { Set::mono(), Set::mono(), true, 1 },
        { Set::stereo(), Set::stereo(), true, 2 },
        { Set::mono(), Set::stereo(), false, 2 },
        { Set::stereo(), Set::mono(), false, 2 },
        { Set::create5point1(), Set::create5point1(), false, 2 },
    };

    for (const auto& c : cases)
    {
        TarnProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        const auto what = c.in.getDescription() + " -> " + c.out.getDescription();

        EXPECT_EQ (p.setBusesLayout (layout), c.applied) << what;
        EXPECT_EQ (p.getTotalNumInputChannels(), c.channels) << what;
        EXPECT_EQ (p.getTotalNumOutputChannels(), c.channels) << what;

        // The host then runs the processor at that width and hears a tail.
        p.prepareToPlay (48000.0, 512);
        const auto out = render (p, impulse (c.channels, 48000), 512);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_GT (out.getRMSLevel (ch, 4800, 24000), 1.0e-4f) << what << " ch " << ch;
            EXPECT_TRUE (std::isfinite (out.getMagnitude (ch, 0, out.getNumSamples()))) << what;
        }
    }
}

TEST (PluginHost, ParametersAsAHostSeesThem)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* label;
        int steps; // 0: continuous
    };
    const Case cases[] {
        { "type", "Type", "", 6 },
        { "predelay", "Pre-Delay", "ms", 0 },
        { "decay", "Decay", "s", 0 },
        { "size", "Size", "%", 0 },
        { "early", "Early", "%", 0 },
        { "lowcut", "Low Cut", "Hz", 0 },
        { "highcut", "High Cut", "Hz", 0 },
        { "mod", "Mod", "%", 0 },
        { "width", "Width", "%", 0 },
        { "mix", "Mix", "%", 0 },
    };

    TarnProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (cases));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& c = cases[i];
        auto* param = params[i];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        ASSERT_NE (withId, nullptr) << c.id;

        // Hosts key saved automation on the id and its version hint: neither may drift.
        EXPECT_EQ (withId->getParameterID(), c.id);
        EXPECT_EQ (withId->getVersionHint(), 1) << c.id;
        EXPECT_EQ (param->getParameterIndex(), i) << c.id;
        EXPECT_EQ (param->getName (64), c.name);
        EXPECT_EQ (param->getLabel(), c.label) << c.id;
        EXPECT_TRUE (param->isAutomatable()) << c.id;
        EXPECT_FALSE (param->isMetaParameter()) << c.id;
        EXPECT_EQ (param->isDiscrete(), c.steps > 0) << c.id;
        if (c.steps > 0)
        {
            EXPECT_EQ (param->getNumSteps(), c.steps) << c.id;
        }

        // What a host prints for a value, typed back in, is that value again (for the type:
        // the same choice).
        for (const auto v : { 0.0f, 0.2f, 0.5f, 0.77f, 1.0f })
        {
            const auto text = param->getText (v, 64);
            if (c.steps > 0)
                EXPECT_EQ (param->getText (param->getValueForText (text), 64), text) << c.id << " at " << v;
            else
                EXPECT_NEAR (param->getValueForText (text), v, 1.0e-4f) << c.id << " at " << v << " shown as '" << text << "'";
        }
    }

    auto* type = params[0];
    EXPECT_EQ (type->getAllValueStrings(), TarnProcessor::typeNames);
    EXPECT_EQ (type->getText (0.6f, 64), "PLATE");
    EXPECT_FLOAT_EQ (type->getValueForText ("GATED"), 1.0f);
}

TEST (PluginHost, AutomationReachesTheNextBlock)
{
    TarnProcessor p;
    p.prepareToPlay (48000.0, 512);
    render (p, noise (2, 2048, 0.5f), 512);

    // A host writes automation through the normalised value, between blocks.
    auto* mix = p.getParameters()[9];
    mix->beginChangeGesture();
    mix->setValueNotifyingHost (0.0f);
    mix->endChangeGesture();
    EXPECT_EQ (p.mixParam->load(), 0.0f);

    // Mix is ramped over 30 ms; after that the block is the dry input bit for bit.
    render (p, noise (2, 4800, 0.5f, 3), 512);
    const auto input = noise (2, 2048, 0.5f, 4);
    const auto out = render (p, input, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "ch " << ch << " sample " << i;
}

TEST (PluginHost, EditorOpensAndClosesRepeatedlyWithoutLeaking)
{
    TarnProcessor p;
    p.prepareToPlay (48000.0, 512);

    auto cycle = [&p] {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (p.getActiveEditor(), editor.get());
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        // Audio keeps running while the editor is open, as in any host.
        render (p, noise (2, 1024, 0.5f), 512);
        editor.reset();
        EXPECT_EQ (p.getActiveEditor(), nullptr);
        // Let whatever the editor posted on its way out be delivered, as a host's loop would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };

    // The first editors fill process-wide caches (fonts, glyphs, artwork) that keep growing
    // for a few dozen cycles; after that each open and close must give back what it took.
    constexpr int cycles = 40;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const auto grown = (long) mallinfo2().uordblks - (long) before;

    // An editor left behind, with its children and images, costs kilobytes per cycle; the
    // caches still settling add well under this (about 100 bytes a cycle here).
    EXPECT_LT (grown, cycles * 512L) << "heap grew by " << grown << " bytes over " << cycles << " editors";

    // The processor outlives its editors in working order.
    const auto out = render (p, impulse (2, 4800), 512);
    EXPECT_TRUE (std::isfinite (out.getMagnitude (0, 0, out.getNumSamples())));
}
