#include "panels/SettingsPanel.h"

#include "engine/MachineSettings.h"
#include "engine/TarnProcessor.h"
#include "look/Fonts.h"
#include "look/Palette.h"

#include <cmath>

namespace tarnui
{
namespace
{
    // Window sizes in percent; each is also its item's id.
    static constexpr int windowSizes[] { 75, 90, 100, 115, 130, 150 };

    juce::String percentText (int percent)
    {
        return juce::String (percent) + " %";
    }

    float scaleOf (int percent)
    {
        return (float) percent * 0.01f;
    }
} // namespace

SettingsPanel::SettingsPanel (TarnProcessor& processorToEdit)
    : OverlayPanel ("SETTINGS", 520, 290),
      processor (processorToEdit)
{
    addAndMakeVisible (scaleBox);
    addAndMakeVisible (tooltipsToggle);
    scaleBox.onChange = [this] { apply(); };
    tooltipsToggle.onClick = [this] { apply(); };

    refresh();
}

void SettingsPanel::refresh()
{
    const juce::ScopedValueSetter<bool> quiet (refreshing, true);

    scaleBox.clear (juce::dontSendNotification);

    for (auto percent : windowSizes)
        scaleBox.addItem (percentText (percent), percent);

    // Only a scale read from the settings file can miss the list, e.g. 80 %. The page shows the
    // scale the editor applies, whatever a caller stored.
    const auto current = (int) std::nearbyint (machine_settings::clampScale (processor.uiScale) * 100.0f);

    if (scaleBox.indexOfItemId (current) < 0)
        scaleBox.addItem (percentText (current), current);

    scaleBox.setSelectedId (current, juce::dontSendNotification);
    tooltipsToggle.setToggleState (processor.showTooltips, juce::dontSendNotification);
}

void SettingsPanel::apply()
{
    if (refreshing)
        return;

    if (scaleBox.getSelectedId() > 0)
        processor.uiScale = scaleOf (scaleBox.getSelectedId());

    processor.showTooltips = tooltipsToggle.getToggleState();

    machine_settings::write ({ processor.uiScale, processor.showTooltips });

    if (onChanged)
        onChanged();

    keepKeyboardFocus();
}

void SettingsPanel::keepKeyboardFocus()
{
    // A size picked from the list rescales the window while the list's menu goes away, and
    // the keyboard focus goes with them; the page takes it back, so Escape still closes it.
    // Later, once the menu has gone.
    juce::MessageManager::callAsync ([page = juce::Component::SafePointer<SettingsPanel> (this)] {
        if (page == nullptr || ! page->isShowing())
            return;
        auto* peer = page->getPeer();
        if (! page->hasKeyboardFocus (true) || (peer != nullptr && ! peer->isFocused()))
            page->grabKeyboardFocus();
    });
}

void SettingsPanel::layoutContent (juce::Rectangle<int> content)
{
    auto sizeRow = content.removeFromTop (34);
    scaleBox.setBounds (sizeRow.removeFromRight (juce::jmin (140, sizeRow.getWidth())));
    content.removeFromTop (14);
    tooltipsToggle.setBounds (content.removeFromTop (34));
}

void SettingsPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> content)
{
    g.setColour (suite::text);
    g.setFont (suite::font (13.5f, false, 0.0f));
    g.drawText ("Window size", content.withHeight (34), juce::Justification::centredLeft, true);

    g.setColour (suite::faint.brighter (0.4f));
    g.setFont (suite::font (12.5f, false, 0.0f));
    g.drawFittedText ("These settings belong to this computer: they are saved outside your DAW project "
                      "and apply to every instance of Q-TARN.",
                      content.getX(), content.getY() + 96, content.getWidth(), 60,
                      juce::Justification::topLeft, 6, 0.0f);
}
} // namespace tarnui
