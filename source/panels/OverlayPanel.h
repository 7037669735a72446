#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct TestAccess;

namespace tarnui
{
/** The base of the editor's modal pages: a veil over the whole editor, a centred card with
    a title and a "CLOSE" button. Subclasses fill the card's content area.

    The panel never hides itself: the close button, a click outside the card and Escape all
    call onClose, and the owner hides it.
*/
class OverlayPanel : public juce::Component
{
public:
    OverlayPanel (const juce::String& title, int width, int height);
    ~OverlayPanel() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The card, centred, at its requested size but at least 20 px inside every edge. */
    juce::Rectangle<int> cardBounds() const;
    /** The part of the card between the title rule and the close button. */
    juce::Rectangle<int> contentBounds() const;

    std::function<void()> onClose;

protected:
    /** Places the subclass's controls inside content. */
    virtual void layoutContent (juce::Rectangle<int> content);
    /** Paints the subclass's content inside content. */
    virtual void paintContent (juce::Graphics& g, juce::Rectangle<int> content);

    const juce::String title;
    /** The requested card size; a small panel gets a smaller card. */
    const int width;
    const int height;

private:
    friend struct ::TestAccess;

    juce::Rectangle<int> closeButtonBounds() const;
    juce::Rectangle<int> titleRowBounds() const;
    void close();

    juce::TextButton closeButton { "CLOSE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayPanel)
};
} // namespace tarnui
