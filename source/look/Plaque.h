#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct TestAccess;

namespace suite
{
/** A dark plate divided into equal cells, one per name; the current choice is lit red and
    a click on a cell picks it. The owner decides what is current and what a pick does. */
class Plaque : public juce::Component,
               public juce::SettableTooltipClient
{
public:
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::StringArray names;
    std::function<bool (int)> isSelected;
    std::function<void (int)> onPick;

private:
    friend struct ::TestAccess;

    /** The cell under a local x position, clamped to the first and last cells. */
    int indexAt (float x) const;

    /** The cell under the mouse, or -1. */
    int hover = -1;
};

/** True when the choice parameter's plain value, rounded, is index. */
bool isChoice (const juce::RangedAudioParameter& parameter, int index);

/** Sets a choice parameter to index as one host-visible change gesture, even when it
    already holds that value. */
void pickChoice (juce::RangedAudioParameter& parameter, int index);
} // namespace suite
