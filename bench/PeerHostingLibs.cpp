// The LV2 support libraries (lilv and its companions) that the hosting in PeerHosting.cpp uses.
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
