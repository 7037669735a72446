#pragma once

#include <juce_core/juce_core.h>

/** Prints the decay time and spectral centroid of an impulse response file (`ir FILE`) or the
    level of the wet part of a render and its peak (`level DRY OUT NAME`); returns the exit
    status. */
int measureImpulseResponse (const juce::StringArray& args);
int measureLevel (const juce::StringArray& args);
