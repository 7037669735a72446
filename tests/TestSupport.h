#pragma once

#include "engine/TarnProcessor.h"

#include <map>
#include <vector>

namespace testing_support
{
/** Sets a parameter by its plain value, as a host would. */
void setParam (TarnProcessor& p, const juce::String& id, float plainValue);

/** Runs a whole signal through the processor in blocks; returns the processed copy. */
juce::AudioBuffer<float> render (TarnProcessor& p, const juce::AudioBuffer<float>& input, int blockSize);

/** A buffer holding one 1.0 sample at the start of every channel. */
juce::AudioBuffer<float> impulse (int channels, int length);

/** Deterministic white noise at the given peak level. */
juce::AudioBuffer<float> noise (int channels, int length, float level, juce::int64 seed = 1234);

/** The machine settings file's folder under the temporary HOME. */
juce::File settingsFolder();

/** What a program started by runProgram did. */
struct ProgramRun
{
    int exitCode = -1;   // -1 when it could not be started
    juce::String output; // stdout and stderr together
};

/** Runs command (the program, then its arguments) and waits up to timeoutMs for it to end. */
ProgramRun runProgram (const juce::StringArray& command, int timeoutMs);

/** A new folder under the system's temporary folder, removed with its contents at the end. */
struct TempFolder
{
    explicit TempFolder (const juce::String& prefix);
    ~TempFolder();
    juce::File operator/ (const char* name) const { return dir.getChildFile (name); }

    const juce::File dir;
};
} // namespace testing_support
