#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the component's window can be seen at all: it shows, is not minimised and, on X,
    is mapped with every window above it in the tree (the framework ignores unmapping). */
bool windowCanBeSeen (const juce::Component& component);
