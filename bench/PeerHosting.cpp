// The framework's LV2 hosting, for loading the peer reverb. It is compiled here, beside the
// shared code's copy of the processors module (built without hosting), so that the shipped
// plug-in, app and tools carry none of it; the format's classes exist only in this unit.

// The plug-in's editor window is embedded through X, as in the module's own unit.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The format's source uses the flag cache without including it.
#include <juce_audio_processors/utilities/juce_FlagCache.h>

#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
