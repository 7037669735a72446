// The machine settings reader on arbitrary files: the processor always comes up, with a scale
// inside 0.5 to 2.0 whatever the file holds.
#include "engine/TarnProcessor.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::startJuceInTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! settingsFile().replaceWithData (data, size))
        fuzz_support::fault ("cannot write the settings file under the temporary HOME");

    TarnProcessor p;
    if (! (p.uiScale >= 0.5f && p.uiScale <= 2.0f))
        fuzz_support::fault ("uiScale read as " + juce::String (p.uiScale));
    return 0;
}
