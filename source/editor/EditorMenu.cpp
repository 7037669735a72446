#include "editor/TarnEditor.h"

void TarnEditor::LogoButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void TarnEditor::LogoButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void TarnEditor::LogoButton::mouseDown (const juce::MouseEvent&)
{
    // On the press of any button, so a right-click opens the same menu.
    if (onClick)
        onClick();
}

juce::PopupMenu TarnEditor::buildLogoMenu()
{
    juce::PopupMenu menu;
    menu.addItem (settingsItem, "Settings...");
    menu.addSeparator();
    menu.addItem (resetItem, "Reset all parameters");
    menu.addSeparator();
    menu.addItem (aboutItem, "About Q-TARN...");
    return menu;
}

void TarnEditor::showLogoMenu()
{
    // Without any display the framework cannot place a menu (and would crash trying).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    // Drawn inside the editor, so it is scaled with it and wears the editor's look.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&logoButton)
                             .withParentComponent (this);

    // A menu window takes its look when it is made, before it joins the editor, so the
    // editor's look has to be named here.
    auto menu = buildLogoMenu();
    menu.setLookAndFeel (&panelLook);

    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<TarnEditor> (this)] (int result) {
                            if (safe != nullptr)
                                safe->menuItemChosen (result); });
}

void TarnEditor::menuItemChosen (int itemId)
{
    switch (itemId)
    {
        case settingsItem:
            openSettings();
            break;
        case resetItem:
            resetAllParameters();
            break;
        case aboutItem:
            openAbout();
            break;
        default:
            break;
    }
}

void TarnEditor::showPanel (tarnui::OverlayPanel& panel)
{
    panel.setVisible (true);
    panel.setBounds (getLocalBounds());
    panel.toFront (false);
    // Escape reaches the page only when it holds the focus.
    panel.grabKeyboardFocus();
}

void TarnEditor::openSettings()
{
    settingsPanel.refresh();
    aboutPanel.setVisible (false);
    showPanel (settingsPanel);
}

void TarnEditor::openAbout()
{
    settingsPanel.setVisible (false);
    showPanel (aboutPanel);
}

void TarnEditor::closePanels()
{
    settingsPanel.setVisible (false);
    aboutPanel.setVisible (false);
    repaint();
}

void TarnEditor::resetAllParameters()
{
    // One complete gesture per parameter, even for one already at its default, so the host
    // records the reset as the user made it.
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ranged->beginChangeGesture();
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
            ranged->endChangeGesture();
        }
    }

    repaint();
}
