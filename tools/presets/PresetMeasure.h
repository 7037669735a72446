#pragma once

#include <juce_core/juce_core.h>

/** Prints the decay time of an impulse response file (`rt60 FILE`) or the level of the wet part
    of a render and its peak (`level DRY OUT MIX`); returns the exit status. */
int measureRt60 (const juce::StringArray& args);
int measureLevel (const juce::StringArray& args);
