#pragma once

#include <juce_core/juce_core.h>

/** Ends the render: main prints the message as the one error line and exits with status 2. */
struct RenderError
{
    juce::String message;
};

[[noreturn]] inline void fail (const juce::String& message) { throw RenderError { message }; }

/** The reason for the last failed system call, as the system words it. */
inline juce::String systemReason (int error) { return juce::String (std::strerror (error)); }
