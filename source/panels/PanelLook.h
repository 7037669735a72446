#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarnui
{
/** Top colour of an overlay card's gradient. */
inline const juce::Colour panelTop { 0xff17171a };
/** Bottom colour of an overlay card's gradient. */
inline const juce::Colour panelBottom { 0xff09090a };
/** Background of combo boxes and text fields. */
inline const juce::Colour fieldBg { 0xff0b0b0d };
/** Outline of combo boxes, text fields and tooltips. */
inline const juce::Colour fieldEdge { 0xff3a3a3e };

/** The dark stone-and-chrome look of every standard control outside the knobs and the
    plaque: buttons, the tooltip switch, combo boxes, popup menus and tooltips.

    A button whose property "primary" converts to true is drawn red as the main action.
*/
class PanelLook : public juce::LookAndFeel_V4
{
public:
    PanelLook();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
};
} // namespace tarnui
