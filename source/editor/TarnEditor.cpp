#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"
#include "editor/WindowVisibility.h"
#include "engine/MachineSettings.h"
#include "engine/TarnParameters.h"

using namespace editorLayout;

TarnEditor::TarnEditor (TarnProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      settingsPanel (p)
{
    // Every paint starts by filling the whole editor, so nothing behind it needs drawing.
    setOpaque (true);

    // The editor's own look reaches the tooltip window, the pages and the popup menu.
    setLookAndFeel (&panelLook);

    waterfall = std::make_unique<Waterfall> (processor);

    setUpKnobs();
    setUpPlaque();

    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.setTooltip ("Menu: settings, reset all parameters, about Q-TARN");
    logoButton.onClick = [this] { showLogoMenu(); };
    addAndMakeVisible (logoButton);

    // Added last, so that an open page lies above every other child.
    settingsPanel.onClose = [this] { closePanels(); };
    aboutPanel.onClose = [this] { closePanels(); };
    addChildComponent (settingsPanel);
    addChildComponent (aboutPanel);

    settingsPanel.onChanged = [this] { applyMachineSettings(); };

    // The tick never grows the list past its cap, so it never allocates.
    motes.list.reserve (200);

    setResizable (false, false);
    applyMachineSettings();

    // A window's peer calls back on every refresh of the display anyway; ticking from there
    // costs no wake-ups of its own, and the frame's repaint goes out in the same callback.
    vBlankAttachment = juce::VBlankAttachment (this, [this] { vBlank(); });
    followPeer();
}

TarnEditor::~TarnEditor()
{
    stopTimer();

    // No child may still point at a look when the looks are destroyed with the members.
    for (auto& knob : knobs)
        knob.slider.setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

void TarnEditor::applyMachineSettings()
{
    setScaleFactor (machine_settings::clampScale (processor.uiScale));
    setSize (width, height);

    // The window is never removed: a delay no one waits out is what "off" means.
    tooltipDelay = processor.showTooltips ? tooltipsOnDelayMs : tooltipsOffDelayMs;
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelay);
}

void TarnEditor::resized()
{
    logoButton.setBounds (roundedBounds (logoArea));
    settingsPanel.setBounds (getLocalBounds());
    aboutPanel.setBounds (getLocalBounds());
    plaque.setBounds (258, roundEven (band.getY()) - 16, 444, 32);
    layOutKnobs();
}

void TarnEditor::timerCallback()
{
    frame (visibility.check());
}

void TarnEditor::vBlank()
{
    if (frameClock.due (juce::Time::getMillisecondCounterHiRes()))
        frame (visibility.check());
}

void TarnEditor::parentHierarchyChanged()
{
    followPeer();
}

void TarnEditor::followPeer()
{
    if (getPeer() != nullptr)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void TarnEditor::setUpPlaque()
{
    plaque.names = TarnProcessor::typeNames;
    plaque.isSelected = [this] (int index) {
        auto* type = processor.apvts.getParameter (parameter_table::typeId);
        return type != nullptr && suite::isChoice (*type, index);
    };
    plaque.onPick = [this] (int index) {
        if (auto* type = processor.apvts.getParameter (parameter_table::typeId))
            suite::pickChoice (*type, index);
        repaint();
    };
    plaque.setTooltip ("Reverb type: ROOM, HALL, CHAMBER, PLATE, DARK or GATED (the tail stops dead)");
    plaque.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (plaque);
}
