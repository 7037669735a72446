// qtarn-render driven as a user would: through its command line, checking the files it writes.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace testing_support;

namespace
{
struct Result
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

Result runRender (const juce::StringArray& args)
{
    juce::StringArray command { QTARN_RENDER_BIN };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

struct TempDir
{
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return dir.getChildFile (name); }
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qtarn-render-test", "");
};

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // By content, not by extension: an output without one is still a WAV file.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::make_unique<juce::FileInputStream> (file)));
}

juce::AudioBuffer<float> readAll (const juce::File& file)
{
    auto reader = open (file);
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

void write (const juce::File& file, const juce::AudioBuffer<float>& b, double rate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) b.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}
} // namespace

TEST (RenderTool, ImpulseDefaultsMatchTheProcessorInProcess)
{
    TempDir tmp;
    const auto out = tmp / "ir.wav";
    const auto r = runRender ({ "--impulse", "--quiet", out.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.isEmpty()) << r.output; // no progress bar when not a terminal

    auto reader = open (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 48000);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    TarnProcessor p;
    p.prepareToPlay (48000.0, 512);
    const auto expected = render (p, impulse (2, 48000), 512);
    const auto actual = readAll (out);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
}

TEST (RenderTool, OptionsReachTheProcessor)
{
    TempDir tmp;
    const auto out = tmp / "gated.wav";
    const auto r = runRender ({ "--impulse", "--type", "gated", "--decay", "3.5", "--predelay", "0", "--size", "80", "--early", "100",
                                "--lowcut", "50", "--highcut", "99999", "--mod", "0", "--width", "20", "--mix", "100",
                                "--block", "7", "--tail", "0.5", "--rate", "44100", "--channels", "1", "--length", "0.25",
                                "--bits", "24", out.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    auto reader = open (out);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, 11025 + 22050);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    TarnProcessor p;
    for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "type", 5 }, { "decay", 3.5f }, { "predelay", 0 }, { "size", 80 }, { "early", 100 }, { "lowcut", 50 },
             { "highcut", 20000 }, { "mod", 0 }, { "width", 20 }, { "mix", 100 } })
        setParam (p, id, value);
    p.prepareToPlay (44100.0, 7);
    const auto expected = render (p, impulse (1, 11025 + 22050), 7);
    const auto actual = readAll (out);
    for (int i = 0; i < actual.getNumSamples(); ++i)
        ASSERT_NEAR (actual.getSample (0, i), expected.getSample (0, i), 1.0f / (1 << 22)) << i;
}

TEST (RenderTool, StateFileLoadsFirstAndOptionsOverrideIt)
{
    TempDir tmp;
    TarnProcessor saved;
    setParam (saved, "mix", 0.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    const auto stateFile = tmp / "dry.state";
    stateFile.replaceWithData (state.getData(), state.getSize());

    const auto in = tmp / "in.wav";
    write (in, noise (2, 9600, 0.5f), 48000.0, 32);

    const auto dry = tmp / "dry.wav";
    ASSERT_EQ (runRender ({ "--state", stateFile.getFullPathName(), in.getFullPathName(), dry.getFullPathName() }).exitCode, 0);
    const auto input = readAll (in), dryOut = readAll (dry);
    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (dryOut.getSample (0, i), input.getSample (0, i)) << i; // mix 0 passes the input exactly

    const auto wet = tmp / "wet.wav";
    ASSERT_EQ (runRender ({ "--state", stateFile.getFullPathName(), "--mix", "100", in.getFullPathName(), wet.getFullPathName() }).exitCode, 0);
    const auto wetOut = readAll (wet);
    EXPECT_NE (wetOut.getSample (0, 4000), input.getSample (0, 4000));
}

TEST (RenderTool, ReadsWavAiffAndFlacAndWritesByExtension)
{
    TempDir tmp;
    const auto source = noise (2, 4410, 0.5f);
    struct Case
    {
        const char* input;
        int inputBits;
        const char* output;
        unsigned outputBits;
        bool floatOut;
    };
    const Case cases[] {
        { "a.wav", 16, "a-out.flac", 24, false }, // FLAC cannot hold floats: 24 bits by default
        { "b.aiff", 24, "b-out.wav", 32, true },
        { "c.flac", 16, "c-out.aif", 24, false },
        { "d.wav", 32, "d-out", 32, true }, // no extension: WAV
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        write (tmp / c.input, source, 44100.0, c.inputBits);
        const auto r = runRender ({ "--tail", "0.1", (tmp / c.input).getFullPathName(), (tmp / c.output).getFullPathName() });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        auto reader = open (tmp / c.output);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 4410 + 4410);
        EXPECT_EQ (reader->bitsPerSample, c.outputBits);
        EXPECT_EQ (reader->usesFloatingPointData, c.floatOut);
    }
}

TEST (RenderTool, ErrorsExitTwoWithOneLineAndNoOutputFile)
{
    TempDir tmp;
    const auto in = tmp / "in.wav";
    write (in, noise (2, 480, 0.5f), 48000.0, 16);
    const auto garbage = tmp / "garbage.wav";
    garbage.replaceWithText ("RIFF but not really a wave file");
    const auto out = (tmp / "out.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* mentions;
    };
    const std::vector<Case> cases {
        { { (tmp / "missing.wav").getFullPathName(), out }, "not found" },
        { { garbage.getFullPathName(), out }, "cannot read" },
        { { "--frobnicate", in.getFullPathName(), out }, "--frobnicate" },
        { { "--block", "0", in.getFullPathName(), out }, "--block" },
        { { "--block", "65537", in.getFullPathName(), out }, "--block" },
        { { "--bits", "20", in.getFullPathName(), out }, "--bits" },
        { { "--type", "cathedral", in.getFullPathName(), out }, "--type" },
        { { "--type", "6", in.getFullPathName(), out }, "--type" },
        { { "--mix", "loud", in.getFullPathName(), out }, "--mix" },
        { { "--decay", "nan", in.getFullPathName(), out }, "--decay" },
        { { "--tail", "-1", in.getFullPathName(), out }, "--tail" },
        { { "--impulse", "--rate", "0", out }, "--rate" },
        { { "--impulse", "--channels", "0", out }, "--channels" },
        { { in.getFullPathName(), out, "--mix" }, "needs a value" },
        { { in.getFullPathName() }, "INPUT and OUTPUT" },
        { { "--impulse", in.getFullPathName(), out }, "--impulse" },
        { { "--state", (tmp / "nostate").getFullPathName(), in.getFullPathName(), out }, "state" },
        { { "--bits", "32", in.getFullPathName(), (tmp / "out.flac").getFullPathName() }, "32-bit" },
        { { in.getFullPathName(), (tmp / "no-such-folder").getChildFile ("out.wav").getFullPathName() }, "folder" },
        { { in.getFullPathName(), tmp.dir.getFullPathName() }, "folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto r = runRender (c.args);
        EXPECT_EQ (r.exitCode, 2);
        EXPECT_TRUE (r.output.startsWith ("qtarn-render: ")) << r.output;
        EXPECT_EQ (r.output.trimEnd().indexOfChar ('\n'), -1) << r.output;
        EXPECT_TRUE (r.output.contains (c.mentions)) << r.output;
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_EQ (tmp.dir.getNumberOfChildFiles (juce::File::findFiles), 2); // only in.wav and garbage.wav
    }
}

TEST (RenderTool, HelpPrintsUsage)
{
    const auto r = runRender ({ "--help" });
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("usage: qtarn-render"));
    for (auto option : { "--type", "--state", "--block", "--tail", "--impulse", "--rate", "--channels", "--length", "--bits", "--quiet" })
        EXPECT_TRUE (r.output.contains (option)) << option;
}
