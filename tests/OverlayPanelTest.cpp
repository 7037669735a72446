// The overlay base: geometry of the card, dismissal by button, click and Escape, and its painting.

#include "panels/OverlayPanel.h"
#include "look/Palette.h"
#include "panels/PanelLook.h"
#include "PixelProbe.h"
#include "TestAccess.h"

#include <gtest/gtest.h>

namespace
{
// A minimal subclass that records the rectangles the base hands to layoutContent and paintContent,
// so that tests can compare them with contentBounds.
struct Page : tarnui::OverlayPanel
{
    using OverlayPanel::OverlayPanel;

    void layoutContent (juce::Rectangle<int> content) override { laidOut = content; }
    void paintContent (juce::Graphics&, juce::Rectangle<int> content) override { painted = content; }

    juce::Rectangle<int> laidOut, painted;
};

TEST (OverlayGeometry, CardContentAndCloseButtonForBothPages)
{
    using R = juce::Rectangle<int>;
    // Worked from the first case: the card is centred, so (960 - 520) / 2 = 220 and (640 - 290) /
    // 2 = 175. The content is inset 30 px at the sides and 60 px at the top, and ends 24 px above
    // the close button. The 110 x 28 close button is centred with its top 44 px above the card's
    // bottom: 220 + 205 = 425 and 465 - 44 = 421. In the tiniest panel, content sizes stop at
    // zero, while the close button keeps its size and starts left of the panel.
    const struct
    {
        int cardW, cardH, panelW, panelH;
        R card, content, close, titleRow;
    } cases[] {
        // The settings and about pages in the 960 x 640 editor.
        { 520, 290, 960, 640, { 220, 175, 520, 290 }, { 250, 235, 460, 162 }, { 425, 421, 110, 28 }, { 250, 197, 460, 24 } },
        { 500, 450, 960, 640, { 230, 95, 500, 450 }, { 260, 155, 440, 322 }, { 425, 501, 110, 28 }, { 260, 117, 440, 24 } },
        // A panel too small for its card keeps 20 px clear on every side.
        { 520, 290, 300, 200, { 20, 20, 260, 160 }, { 50, 80, 200, 32 }, { 95, 136, 110, 28 }, { 50, 42, 200, 24 } },
        { 520, 290, 90, 100, { 20, 20, 50, 60 }, { 50, 80, 0, 0 }, { -10, 36, 110, 28 }, { 50, 42, 0, 16 } },
    };

    for (const auto& c : cases)
    {
        Page page ("PAGE", c.cardW, c.cardH);
        page.setBounds (0, 0, c.panelW, c.panelH);

        EXPECT_EQ (page.cardBounds(), c.card);
        EXPECT_EQ (page.contentBounds(), c.content);
        EXPECT_EQ (TestAccess::closeButtonBounds (page), c.close);
        EXPECT_EQ (TestAccess::titleRowBounds (page), c.titleRow);
        EXPECT_EQ (TestAccess::closeButton (page).getBounds(), c.close);
        // setBounds alone has already passed the content rectangle to layoutContent.
        EXPECT_EQ (page.laidOut, c.content);
    }
}

TEST (OverlayPanel, StartsHiddenOnTopAndFocusableWithAVisibleCloseButton)
{
    Page page ("PAGE", 520, 290);
    EXPECT_FALSE (page.isVisible());
    EXPECT_TRUE (page.isAlwaysOnTop());
    EXPECT_TRUE (page.getWantsKeyboardFocus());
    EXPECT_TRUE (TestAccess::closeButton (page).isVisible());
    EXPECT_EQ (TestAccess::closeButton (page).getButtonText(), "CLOSE");
    // With onClose left empty, the std::function tests false.
    EXPECT_FALSE (page.onClose);
}

TEST (OverlayPanel, EscapeClosesOnlyWithoutModifiers)
{
    const struct
    {
        int modifiers;
        bool closes;
    } cases[] {
        { 0, true },
        { juce::ModifierKeys::shiftModifier, false },
        { juce::ModifierKeys::ctrlModifier, false },
        { juce::ModifierKeys::altModifier, false },
        { juce::ModifierKeys::commandModifier, false },
        { juce::ModifierKeys::leftButtonModifier, true }, // a held mouse button is no key modifier
    };

    for (const auto& c : cases)
    {
        Page page ("PAGE", 520, 290);
        int closes = 0;
        page.onClose = [&] { ++closes; };

        const juce::KeyPress escape (juce::KeyPress::escapeKey, juce::ModifierKeys (c.modifiers), 0);
        // keyPressed reports true exactly when it closed the page, so an Escape it declines is
        // passed on to other components.
        EXPECT_EQ (page.keyPressed (escape), c.closes) << c.modifiers;
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.modifiers;
    }

    Page page ("PAGE", 520, 290);
    int closes = 0;
    page.onClose = [&] { ++closes; };
    // Keys other than Escape are never consumed and never close the page.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (closes, 0);
}

TEST (OverlayPanel, AClickOnTheCardsLeftOrTopEdgeIsInsideAndPastItsRightOrBottomIsOutside)
{
    // The card covers x 220 to 739 and y 175 to 464 inclusive. Every click outside it calls
    // onClose once, and a click inside does nothing.
    Page page ("SETTINGS", 520, 290); // card (220, 175, 520, 290)
    page.setBounds (0, 0, 960, 640);
    int closes = 0;
    page.onClose = [&] { ++closes; };

    const struct
    {
        float x, y;
        bool closes;
    } clicks[] {
        { 220.0f, 175.0f, false },
        { 739.0f, 464.0f, false },
        { 480.0f, 300.0f, false },
        { 739.4f, 464.4f, false },
        { 739.6f, 300.0f, true }, // the integer position is rounded
        { 740.0f, 300.0f, true },
        { 480.0f, 465.0f, true },
        { 219.0f, 300.0f, true },
        { 480.0f, 174.0f, true },
        { 5.0f, 5.0f, true },
    };

    for (const auto& c : clicks)
    {
        closes = 0;
        page.mouseDown (pixels::mouseAt (page, { c.x, c.y }));
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.x << ", " << c.y;
    }
}

TEST (OverlayPanel, CloseButtonCallsOnClose)
{
    Page page ("PAGE", 520, 290);
    page.setBounds (0, 0, 960, 640);
    int closes = 0;
    page.onClose = [&] { ++closes; };

    TestAccess::closeButton (page).triggerClick();
    // triggerClick delivers the click through the message loop, so the loop runs for 50 ms before
    // the count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (page.isVisible()); // the owner hides it, never the panel itself
}

TEST (OverlayPanel, WithoutOnCloseNothingDismissesAndEscapeIsPassedOn)
{
    Page page ("PAGE", 520, 290);
    page.setBounds (0, 0, 960, 640);
    page.setVisible (true);

    // Without onClose, Escape returns false so that a parent can handle it, and neither the
    // outside click nor the button hides the page.
    EXPECT_FALSE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    page.mouseDown (pixels::mouseAt (page, { 5.0f, 5.0f }));
    TestAccess::closeButton (page).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (page.isVisible());
}

struct PaintedPage : ::testing::Test
{
    // The look is attached before any snapshot is taken, so painting goes through PanelLook. The
    // destructor detaches it again.
    PaintedPage()
    {
        page.setLookAndFeel (&look);
        page.setBounds (0, 0, 960, 640);
        page.setVisible (true);
    }

    ~PaintedPage() override { page.setLookAndFeel (nullptr); }

    tarnui::PanelLook look;
    Page page { "SETTINGS", 520, 290 };
};

TEST_F (PaintedPage, DrawsVeilCardTitleAccentAndRuleThenTheContent)
{
    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);

    // The veil is a nearly opaque dark colour. A tolerance of 1 allows for rounding in
    // compositing.
    const juce::Colour veil { 0xdb050506 };
    EXPECT_TRUE (pixels::near (pixels::at (image, 5, 5), veil, 1)) << pixels::describe (pixels::at (image, 5, 5));
    EXPECT_EQ (page.painted, page.contentBounds());

    // Card (220, 175, 520, 290): gradient from panelTop to panelBottom; rows are uniform inside the rim.
    const auto body = pixels::at (image, 480, 300);
    // Row 300 lies 125 px below the card's top at 175. Sampling the pixel centre adds 0.5, so the
    // gradient is at 125.5 / 290 of the way from panelTop to panelBottom.
    EXPECT_TRUE (pixels::near (body, tarnui::panelTop.interpolatedWith (tarnui::panelBottom, 125.5f / 290.0f), 2)) << pixels::describe (body);
    // The range 225 to 735 starts and ends 5 px inside the card's side edges, which avoids the
    // rim.
    EXPECT_TRUE (pixels::rowIsUniform (image, 300, 225, 735));

    // Accent (250, 201, 3, 16) in red; the title starts 14 px later.
    EXPECT_TRUE (pixels::near (pixels::at (image, 251, 209), suite::red, 2));
    // Between the accent's right edge at 253 and the title's start at 264, every row of the title
    // band is a single colour.
    for (int y = 197; y < 221; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (image, y, 253, 264)) << "row " << y;
    // The tolerance of 12 allows for antialiasing of the title glyphs.
    EXPECT_TRUE (pixels::near (pixels::brightest (image, { 264, 197, 200, 24 }), suite::text, 12));

    // The rule at y = 231 from x = 250 to 710, brightest in the middle.
    EXPECT_GT (pixels::at (image, 480, 231).getRed(), pixels::at (image, 480, 229).getRed() + 60);
    // Row 226 is uniform, which shows that the rule's brightening is confined to rows near 231.
    EXPECT_TRUE (pixels::rowIsUniform (image, 226, 225, 735));

    // The card's shadow reaches 5 px beyond the card and 9 px below it.
    EXPECT_NE (pixels::at (image, 480, 472).getARGB(), pixels::at (image, 5, 5).getARGB());
    // The card ends at 465, so row 472 is still shaded and row 476 is plain veil.
    EXPECT_EQ (pixels::at (image, 480, 476).getARGB(), pixels::at (image, 5, 5).getARGB());
}

TEST_F (PaintedPage, ALongTitleEndsBeforeTheRim)
{
    // The title is far wider than the row, so only clipping keeps it inside.
    Page longTitle ("AN OVERLAY PAGE TITLE THAT IS FAR TOO LONG FOR THE ROW IT HAS TO SIT IN", 520, 290);
    longTitle.setLookAndFeel (&look);
    longTitle.setBounds (0, 0, 960, 640);
    const auto image = longTitle.createComponentSnapshot (longTitle.getLocalBounds(), true, 1.0f);
    longTitle.setLookAndFeel (nullptr);

    // The title row ends at x = 710; the card's rim is at 740.
    EXPECT_GT (pixels::inkCount (image, { 264, 197, 440, 24 }), 0);

    // Columns 711 to 737 lie past the title row's end at 710 and inside the rim at 740, and must
    // show no title ink.
    for (int y = 197; y < 221; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (image, y, 711, 737)) << "row " << y;
}
} // namespace
