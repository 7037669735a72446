#pragma once

#include "panels/OverlayPanel.h"

class TarnProcessor;

namespace tarnui
{
/** The page of the two machine settings: the window size and the tooltip switch. Every
    change is stored in the processor and written to the settings file at once. */
class SettingsPanel : public OverlayPanel
{
public:
    explicit SettingsPanel (TarnProcessor& processorToEdit);
    ~SettingsPanel() override = default;

    /** Reloads both controls from the processor, writing nothing. */
    void refresh();
    /** Stores both controls' values in the processor, writes the settings file and then
        calls onChanged, even when the file could not be written. */
    void apply();

    std::function<void()> onChanged;
    juce::ComboBox scaleBox;
    juce::ToggleButton tooltipsToggle { "Show tooltips" };

protected:
    void layoutContent (juce::Rectangle<int> content) override;
    void paintContent (juce::Graphics& g, juce::Rectangle<int> content) override;

private:
    friend struct ::TestAccess;

    void keepKeyboardFocus();
    TarnProcessor& processor;
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace tarnui
