#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz_support
{
/** Points HOME at a fresh temporary folder (so nothing touches the real user's files) and
    starts JUCE for the rest of the process. Call once, from LLVMFuzzerInitialize. */
inline void startJuceInTemporaryHome()
{
    auto pattern = (std::filesystem::temp_directory_path() / "qtarn-fuzz-home-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    // Never destroyed: libFuzzer exits from wherever it stops, and a static initialiser
    // would shut JUCE down after JUCE's own statics are gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** Stops the run with a message that names the broken promise; libFuzzer keeps the input. */
[[noreturn]] inline void fault (const juce::String& what)
{
    std::fprintf (stderr, "qtarn fuzz fault: %s\n", what.toRawUTF8());
    std::abort();
}
} // namespace fuzz_support
