#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** How a host's recording lines up with, and differs from, the reference render. */
struct AudioMatch
{
    bool aligned = false;
    int lag = 0;                // captured sample index of the reference's sample 0
    float maxDifference = 0.0f; // largest |captured - reference| over the reference's length
    float referencePeak = 0.0f;
    double residualDb = 0.0; // rms of the difference relative to the reference's rms
    juce::String problem;    // why it could not be aligned or compared
};

/** Finds where the reference starts inside the captured audio (a host recording starts at
    an arbitrary moment before the signal), first by the onset of each, then exactly by the
    cross-correlation peak around that onset, and measures the difference after alignment. */
AudioMatch matchAudio (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& captured);
