#include "TestSupport.h"

namespace testing_support
{
void setParam (TarnProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

juce::AudioBuffer<float> render (TarnProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out (input);
    juce::AudioBuffer<float> block (out.getNumChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, out.getNumSamples() - start);
        block.setSize (out.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, out, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

juce::AudioBuffer<float> impulse (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, 0, 1.0f);
    return b;
}

juce::AudioBuffer<float> noise (int channels, int length, float level, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}

juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Hesk").getChildFile ("Q-Tarn");
}
ProgramRun runProgram (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return { (int) process.getExitCode(), text };
}

TempFolder::TempFolder (const juce::String& prefix)
    : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, ""))
{
    dir.createDirectory();
}

TempFolder::~TempFolder()
{
    dir.deleteRecursively();
}
} // namespace testing_support
