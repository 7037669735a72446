// qtarn-hosttool: the small jobs the host scripts need done with the real processor and real
// audio files: test signals, state blocks, the standalone app's settings file, parameter
// values as hosts see them, and the comparison of a host's recording with qtarn-render's.

#include "HostTool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace hosttool
{
int fail (const juce::String& message)
{
    std::cerr << "qtarn-hosttool: " << message << std::endl;
    return 2;
}

juce::String usage()
{
    return "usage:\n"
           "  qtarn-hosttool signal impulse|noise|sine OUT.wav SECONDS [TAIL_SECONDS]\n"
           "  qtarn-hosttool jack-run IN.wav --play PORT,PORT... --record OUT.wav=PORT,PORT... [--timeout S]\n"
           "  qtarn-hosttool compare REFERENCE.wav CAPTURED.wav TOLERANCE\n"
           "  qtarn-hosttool level FILE.wav FROM_S TO_S\n"
           "  qtarn-hosttool bypass-check IN.wav OUT.wav ENTER_S LEAVE_S\n"
           "  qtarn-hosttool state OUT [--load FILE] [ID=VALUE...]\n"
           "  qtarn-hosttool params [ID=VALUE...]\n"
           "  qtarn-hosttool same-state EXPECTED_STATE FILE_HOLDING_A_STATE\n"
           "  qtarn-hosttool lv2state DIR STATE_FILE URI\n"
           "  qtarn-hosttool lv2decode BASE64_TEXT_FILE OUT\n"
           "  qtarn-hosttool ardour-region SESSION.ardour AUDIO_FILE_NAME FRAMES\n"
           "  qtarn-hosttool settings OUT --state FILE --last-state-file PATH\n"
           "  qtarn-hosttool filterstate SETTINGS OUT\n";
}
} // namespace hosttool

int main (int argc, char** argv)
{
    using namespace hosttool;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));
    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "signal")
        return makeSignal (args);
    if (command == "jack-run")
        return jackRun (args);
    if (command == "lv2state")
        return lv2State (args);
    if (command == "lv2decode")
        return lv2Decode (args);
    if (command == "ardour-region")
        return ardourRegion (args);
    if (command == "same-state")
        return sameState (args);
    if (command == "compare")
        return compare (args);
    if (command == "level")
        return level (args);
    if (command == "bypass-check")
        return bypassCheck (args);
    if (command == "state")
        return state (args);
    if (command == "params")
        return params (args);
    if (command == "settings")
        return settings (args);
    if (command == "filterstate")
        return filterState (args);
    std::cerr << usage();
    return 2;
}
