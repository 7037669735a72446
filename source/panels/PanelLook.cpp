#include "panels/PanelLook.h"

#include "look/Fonts.h"
#include "look/Painters.h"
#include "look/Palette.h"

namespace tarnui
{
namespace
{
    float max0 (float v)
    {
        return juce::jmax (0.0f, v);
    }

    int max0 (int v)
    {
        return juce::jmax (0, v);
    }

    juce::Font menuItemFont()
    {
        return suite::font (13.0f, true, 0.1f);
    }
} // namespace

PanelLook::PanelLook()
{
    struct ColourEntry
    {
        int id;
        juce::Colour colour;
    };

    const ColourEntry colourTable[] {
        { juce::ResizableWindow::backgroundColourId, juce::Colours::black },
        { juce::TextButton::buttonColourId, juce::Colour (0xff1c1c1f) },
        { juce::TextButton::textColourOffId, suite::text },
        { juce::TextButton::textColourOnId, suite::text },
        { juce::ComboBox::backgroundColourId, fieldBg },
        { juce::ComboBox::outlineColourId, fieldEdge },
        { juce::ComboBox::textColourId, suite::text },
        { juce::ComboBox::arrowColourId, suite::red },
        { juce::ComboBox::focusedOutlineColourId, suite::red },
        { juce::TextEditor::backgroundColourId, fieldBg },
        { juce::TextEditor::outlineColourId, fieldEdge },
        { juce::TextEditor::focusedOutlineColourId, suite::red },
        { juce::TextEditor::textColourId, suite::text },
        { juce::TextEditor::highlightColourId, suite::red.withAlpha ((juce::uint8) 0x73) },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::white },
        { juce::CaretComponent::caretColourId, suite::red },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xf2111113) },
        { juce::PopupMenu::textColourId, suite::text },
        { juce::PopupMenu::headerTextColourId, suite::dim },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff8a0c15) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::TooltipWindow::backgroundColourId, juce::Colour (0xf0101012) },
        { juce::TooltipWindow::textColourId, suite::text },
        { juce::TooltipWindow::outlineColourId, fieldEdge },
    };

    for (const auto& c : colourTable)
        setColour (c.id, c.colour);
}

void PanelLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto primary = (bool) button.getProperties().getWithDefault ("primary", false);
    const auto enabled = button.isEnabled();
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    auto top = primary ? juce::Colour (0xffc20812) : juce::Colour (0xff222226);
    auto bottom = primary ? juce::Colour (0xff6a050b) : juce::Colour (0xff131315);

    if (shouldDrawButtonAsDown)
    {
        top = top.darker (0.25f);
        bottom = bottom.darker (0.25f);
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        top = top.brighter (0.15f);
        bottom = bottom.brighter (0.1f);
    }

    const juce::Rectangle<float> r { 0.5f, 0.5f, max0 (w - 1.0f), max0 (h - 1.0f) };
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, h - 0.5f));
    g.fillRoundedRectangle (r, 4.0f);

    if (shouldDrawButtonAsHighlighted && primary && enabled)
    {
        g.setColour (suite::red.withAlpha ((juce::uint8) 0x40));
        g.drawRoundedRectangle (r.expanded (1.0f), 5.0f, 2.0f);
        suite::chromeEdge (g, r, 4.0f, 1.0f);
        return;
    }

    suite::chromeEdge (g, r, 4.0f, 1.0f);

    if (! enabled)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRoundedRectangle (r, 4.0f);
    }
}

juce::Font PanelLook::getTextButtonFont (juce::TextButton&, int)
{
    return suite::font (12.0f, true, 0.12f);
}

void PanelLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                  bool shouldDrawButtonAsHighlighted, bool)
{
    const auto on = button.getToggleState();
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (shouldDrawButtonAsHighlighted ? juce::Colours::white : suite::text);
    g.setFont (suite::font (13.5f, false, 0.0f));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (0.0f, 0.0f, max0 (w - 56.0f), h),
                juce::Justification::centredLeft, true);

    const juce::Rectangle<float> track { w - 44.0f, h / 2.0f - 10.0f, 40.0f, 20.0f };
    g.setColour (on ? suite::red.withAlpha ((juce::uint8) 0xe6) : juce::Colour (0xff26262a));
    g.fillRoundedRectangle (track, 10.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (track, 10.0f, 1.0f);

    g.setColour (on ? juce::Colours::white : juce::Colour (0xff9b9b9d));
    g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ on ? w - 15.0f : w - 33.0f, h / 2.0f }));
}

void PanelLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu window is not opaque (its background colour has alpha), so the framework
    // hands it over cleared and the rounded corners show what lies behind.
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Rectangle<float> body { 0.5f, 0.5f, max0 (w - 1.0f), max0 (h - 1.0f) };

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfa1a1a1d), 0.0f, juce::Colour (0xfa0b0b0c), h));
    g.fillRoundedRectangle (body, 7.0f);
    suite::chromeEdge (g, body, 7.0f, 1.2f);

    g.setGradientFill (juce::ColourGradient::horizontal (suite::red, 12.0f, suite::red.withAlpha ((juce::uint8) 0), w - 12.0f));
    g.fillRect (juce::Rectangle<float> (12.0f, 1.0f, max0 (w - 24.0f), 1.5f));
}

void PanelLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                   bool isSeparator, bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                   const juce::String& text, const juce::String&,
                                   const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        suite::chromeRule (g, (float) area.getX() + 14.0f, (float) area.getRight() - 14.0f,
                           (float) (area.getY() + area.getHeight() / 2), 0.5f);
        return;
    }

    const juce::Rectangle<int> r { area.getX() + 4, area.getY() + 1, max0 (area.getWidth() - 8), max0 (area.getHeight() - 2) };
    const auto rf = r.toFloat();
    const auto lit = isActive && isHighlighted;

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (0xff6a0710), rf.getX(), juce::Colour (0x00200306), rf.getRight()));
        g.fillRoundedRectangle (rf, 4.0f);
        g.setColour (suite::red);
        g.fillRoundedRectangle ({ rf.getX() + 2.5f, rf.getY() + 6.0f, 3.0f, max0 (rf.getHeight() - 12.0f) }, 1.5f);
    }

    // Ticks, shortcuts, icons and per-item colours are deliberately not drawn.
    g.setColour (! isActive ? suite::faint : (lit ? juce::Colours::white : suite::text));
    g.setFont (menuItemFont());
    g.drawText (text, juce::Rectangle<int> (r.getX() + 22, r.getY(), max0 (max0 (r.getWidth() - 22) - 12), r.getHeight()),
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
        g.drawText (">", r.withWidth (max0 (r.getWidth() - 10)), juce::Justification::centredRight, true);
}

juce::Font PanelLook::getPopupMenuFont()
{
    return suite::font (14.0f, false, 0.0f);
}

void PanelLook::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                           int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 10;
        idealHeight = 12;
        return;
    }

    idealWidth = (int) suite::textWidth (menuItemFont(), text) + 64;
    idealHeight = 32;
}

int PanelLook::getPopupMenuBorderSize()
{
    return 6;
}

juce::Font PanelLook::getComboBoxFont (juce::ComboBox&)
{
    return suite::font (13.0f, false, 0.0f);
}
} // namespace tarnui
