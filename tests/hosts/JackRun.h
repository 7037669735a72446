#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** One stereo recording taken from two JACK output ports. */
struct JackRecording
{
    juce::StringArray sources;
    juce::AudioBuffer<float> audio;
};

/** Plays a buffer into JACK input ports and records other ports over the same frames.

    The player and the recorder are two JACK clients, so the graph runs player -> host under
    test -> recorder within one cycle and nothing has to be resampled or buffered: the
    recording's frame 0 is the cycle in which the first input frame was played. Returns an
    empty string on success, else what went wrong. */
juce::String runThroughJack (const juce::AudioBuffer<float>& input,
                             const std::vector<juce::StringArray>& destinations,
                             std::vector<JackRecording>& recordings,
                             double timeoutSeconds);
