/*
 * A full-window dimmed overlay with a centred card that holds a title row, a chrome rule, a
 * content area and a close button. Subclasses fill the content through layoutContent and
 * paintContent, which receive the same contentBounds. Closing only calls onClose, and the owner
 * decides what closing does. The panel starts hidden, stays on top and takes keyboard focus so
 * Escape can reach keyPressed.
 */
#include "panels/OverlayPanel.h"

#include "look/Fonts.h"
#include "look/Painters.h"
#include "look/Palette.h"
#include "panels/PanelLook.h"

namespace tarnui
{
OverlayPanel::OverlayPanel (const juce::String& titleToShow, int cardWidth, int cardHeight)
    : title (titleToShow), width (cardWidth), height (cardHeight)
{
    addAndMakeVisible (closeButton);
    // The close button goes through close, so it acts only when onClose is set.
    closeButton.onClick = [this] { close(); };

    setVisible (false);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

void OverlayPanel::close()
{
    if (onClose)
        onClose();
}

juce::Rectangle<int> OverlayPanel::cardBounds() const
{
    // The card keeps a 20 px margin on each side. For example, a 500 × 450 card in a 480 × 400
    // overlay becomes 440 × 360, centred.
    const auto cw = juce::jmin (width, getWidth() - 40);
    const auto ch = juce::jmin (height, getHeight() - 40);
    return { (getWidth() - cw) / 2, (getHeight() - ch) / 2, cw, ch };
}

juce::Rectangle<int> OverlayPanel::contentBounds() const
{
    const auto card = cardBounds();
    // The content area is inset 30 px at the sides and 60 px from the top, below the rule at 56.
    // 68 px are left at the bottom for the close button.
    return { card.getX() + 30, card.getY() + 60, juce::jmax (0, card.getWidth() - 60), juce::jmax (0, card.getHeight() - 128) };
}

juce::Rectangle<int> OverlayPanel::closeButtonBounds() const
{
    const auto card = cardBounds();
    // The button is 110 × 28, centred horizontally, and its bottom sits 16 px above the card's
    // bottom.
    return { card.getX() + card.getWidth() / 2 - 55, card.getY() + card.getHeight() - 44, 110, 28 };
}

juce::Rectangle<int> OverlayPanel::titleRowBounds() const
{
    const auto card = cardBounds();
    return { card.getX() + 30, card.getY() + 22, juce::jmax (0, card.getWidth() - 60),
             juce::jmin (24, juce::jmax (0, card.getHeight() - 44)) };
}

void OverlayPanel::resized()
{
    closeButton.setBounds (closeButtonBounds());
    layoutContent (contentBounds());
}

void OverlayPanel::paint (juce::Graphics& g)
{
    // A translucent dark fill covers everything behind the card.
    g.fillAll (juce::Colour (0xdb050506));

    const auto card = cardBounds().toFloat();
    const auto x0 = card.getX(), y0 = card.getY(), cw = card.getWidth(), ch = card.getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // The shadow is 10 px wider than the card, starts 1 px above it and reaches 9 px below it.
    g.fillRoundedRectangle ({ x0 - 5.0f, y0 - 1.0f, juce::jmax (0.0f, cw + 10.0f), juce::jmax (0.0f, ch + 10.0f) }, 11.0f);

    g.setGradientFill (juce::ColourGradient::vertical (panelTop, y0, panelBottom, y0 + ch));
    g.fillRoundedRectangle (card, 8.0f);
    suite::chromeEdge (g, card, 8.0f, 1.2f);

    auto row = titleRowBounds();
    const auto accentWidth = juce::jmin (3, row.getWidth());
    g.setColour (suite::red);
    // The red accent bar is 16 px tall and centred on the title row's middle.
    g.fillRoundedRectangle ({ (float) row.getX(), (float) row.getY() + (float) row.getHeight() / 2.0f - 8.0f, (float) accentWidth, 16.0f }, 1.5f);

    row.removeFromLeft (accentWidth);
    // The title text starts after the bar and an 11 px gap, each clipped to the row's width.
    row.removeFromLeft (juce::jmin (11, row.getWidth()));
    g.setColour (suite::text);
    g.setFont (suite::font (15.0f, true, 0.16f));
    g.drawText (title, row, juce::Justification::centredLeft, true);

    suite::chromeRule (g, x0 + 30.0f, x0 + cw - 30.0f, y0 + 56.0f, 0.55f);

    paintContent (g, contentBounds());
}

void OverlayPanel::mouseDown (const juce::MouseEvent& e)
{
    // A click outside the card closes the panel. The close button is a child component, so it
    // receives its own clicks.
    if (! cardBounds().contains (e.getPosition()))
        close();
}

bool OverlayPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape counts only without modifiers and only when onClose is set. Otherwise the method
    // returns false so that the key passes on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown() && onClose)
    {
        onClose();
        return true;
    }

    return false;
}

// By default these hooks do nothing, leaving the content area empty.
void OverlayPanel::layoutContent (juce::Rectangle<int>) {}

void OverlayPanel::paintContent (juce::Graphics&, juce::Rectangle<int>) {}
} // namespace tarnui
