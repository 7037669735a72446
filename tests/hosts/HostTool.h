#pragma once

#include <juce_core/juce_core.h>

/** The commands of qtarn-hosttool; each takes the arguments after its name and returns the
    exit status. */
namespace hosttool
{
/** The rate of every test signal and of the JACK server the scripts start. */
constexpr double rate = 48000.0;

/** Prints "qtarn-hosttool: MESSAGE" on standard error and returns the usage-error status. */
int fail (const juce::String& message);
juce::String usage();

// Audio: test signals, JACK runs and comparisons (HostAudio.cpp).
int makeSignal (const juce::StringArray& args);
int jackRun (const juce::StringArray& args);
int compare (const juce::StringArray& args);
int level (const juce::StringArray& args);
int bypassCheck (const juce::StringArray& args);

// The files hosts keep the plug-in's state in (HostState.cpp).
int state (const juce::StringArray& args);
int params (const juce::StringArray& args);
int sameState (const juce::StringArray& args);
int lv2State (const juce::StringArray& args);
int lv2Decode (const juce::StringArray& args);
int ardourRegion (const juce::StringArray& args);
int settings (const juce::StringArray& args);
int filterState (const juce::StringArray& args);
} // namespace hosttool
