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
} // namespace testing_support
