// The panel look: popup menus, buttons, the tooltip switch, fonts and colours.

#include "panels/PanelLook.h"
#include "look/Fonts.h"
#include "look/Palette.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
struct PanelLookFixture : ::testing::Test
{
    juce::Image menuItem (bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                          const juce::String& text, const juce::String& shortcut = {})
    {
        return pixels::render (200, 32, [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 200, 32 }, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                    text, shortcut, nullptr, nullptr);
        });
    }

    tarnui::PanelLook look;
};

// Separators ask for a fixed 10 x 12, and every other item asks for its text width plus 64 px by a
// height of 32. The standard height passed in is varied to show that it changes neither size.
TEST_F (PanelLookFixture, MenuItemsAskForTheirTextWidthPlusRoomAndSeparatorsForTenByTwelve)
{
    for (int standardHeight : { 0, 20, 100 })
    {
        // Both outputs start at -1, so an output the look never writes fails the checks below.
        int w = -1, h = -1;
        // The second argument marks the item as a separator; its text plays no part in the size it
        // asks for.
        look.getIdealPopupMenuItemSize ("Reset all parameters", true, standardHeight, w, h);
        EXPECT_EQ (w, 10);
        EXPECT_EQ (h, 12);

        const struct
        {
            const char* text;
        } items[] { { "" }, { "Settings..." }, { "Reset all parameters" } };

        for (const auto& item : items)
        {
            look.getIdealPopupMenuItemSize (item.text, false, standardHeight, w, h);
            // The width is the text measured in the suite's menu font, truncated to int, plus 64.
            // The empty string therefore gives exactly 64, which is also the floor checked on the
            // next line.
            EXPECT_EQ (w, (int) suite::textWidth (suite::font (13.0f, true, 0.1f), item.text) + 64) << item.text;
            EXPECT_GE (w, 64);
            // The height stays 32 for every standard height tried, including 0 and 100.
            EXPECT_EQ (h, 32);
        }
    }
}

/** A real control drawn with the look, as it shows on a page. */
juce::Image snapshotWithLook (juce::Component& control, tarnui::PanelLook& look, int width, int height)
{
    // The look is set only for the snapshot and cleared before returning, so the control is left
    // as it was and no longer refers to the fixture's look.
    control.setLookAndFeel (&look);
    control.setBounds (0, 0, width, height);
    // With the image clipped to the component and a scale of 1, image pixels line up one to one
    // with the control's local coordinates.
    auto image = control.createComponentSnapshot (control.getLocalBounds(), true, 1.0f);
    control.setLookAndFeel (nullptr);
    return image;
}

/** The left and right edges of the pixels in area brighter than the ground (r + g + b above
    threshold): the extent of light text on a dark control. Empty when there are none. */
juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area, int threshold = 200)
{
    // Each bound starts past the other end of the area, so when no pixel passes the threshold,
    // left stays at or beyond right and the empty range is returned. Each bright pixel at x widens
    // the range to include [x, x + 1). For example, bright pixels at x = 10 and x = 14 give
    // 10..15, a length of 5.
    int left = area.getRight(), right = area.getX();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The sum of three channels runs from 0 to 765. With threshold 400, only near-white
            // ink counts.
            if (c.getRed() + c.getGreen() + c.getBlue() > threshold)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
            }
        }

    return left < right ? juce::Range<int> (left, right) : juce::Range<int>();
}

juce::Colour over (juce::Colour top, juce::Colour ground)
{
    // overlaidWith paints its argument over the colour it is called on, so the order is swapped
    // here to make calls read as "top over ground".
    return ground.overlaidWith (top);
}

TEST_F (PanelLookFixture, TextKeepsItsFontWhateverTheControlsHeight)
{
    // The framework's own look scales these fonts with the control; ours keeps them fixed, so the
    // same text inks the same width in a short and a tall control, about the font's own width.
    const auto widthOf = [] (const juce::Font& font, const juce::String& text) { return (int) std::lround (suite::textWidth (font, text)); };

    // Index 0 holds the ink from the 24 px control and index 1 the ink from the 60 px one,
    // following heights[].
    juce::Range<int> buttonInk[2];
    juce::Range<int> boxInk[2];
    const int heights[] { 24, 60 };

    for (int i = 0; i < 2; ++i)
    {
        juce::TextButton button ("CLOSE");
        // Inside the button's chrome rim, which is as light as the text.
        buttonInk[i] = inkColumns (snapshotWithLook (button, look, 140, heights[i]), { 4, 4, 132, heights[i] - 8 }, 400);

        juce::ComboBox box;
        box.addItem ("100 %", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        // The area stops at x = 160 of the 200 px box, leaving out the arrow that sits in the
        // box's right end, so only the item's text is measured.
        boxInk[i] = inkColumns (snapshotWithLook (box, look, 200, heights[i]), { 1, 2, 160, heights[i] - 4 }, 400);
    }

    // The button's ink must match in both position and extent at the two heights; the combo boxes
    // are compared by length only.
    EXPECT_EQ (buttonInk[0], buttonInk[1]);
    // A tolerance of 3 px covers antialiased edges at the ends of the text and the rounding in
    // widthOf.
    EXPECT_NEAR (buttonInk[0].getLength(), widthOf (suite::font (12.0f, true, 0.12f), "CLOSE"), 3);
    EXPECT_EQ (boxInk[0].getLength(), boxInk[1].getLength());
    EXPECT_NEAR (boxInk[0].getLength(), widthOf (suite::font (13.0f, false, 0.0f), "100 %"), 3);

    // Section headers of a menu take the menu font, made bold.
    const auto header = pixels::render (240, 30, [&] (juce::Graphics& g) {
        g.fillAll (juce::Colours::black);
        // Drawing over black gives inkColumns an opaque dark ground, so its default threshold of
        // 200 picks out only the header text.
        look.drawPopupMenuSectionHeader (g, { 0, 0, 240, 30 }, "REVERB TYPES");
    });
    EXPECT_NEAR (inkColumns (header, { 0, 0, 240, 30 }).getLength(),
                 widthOf (suite::font (14.0f, false, 0.0f).boldened(), "REVERB TYPES"), 3);
}

TEST_F (PanelLookFixture, StandardControlsWearThePanelColours)
{
    {
        juce::ComboBox box;
        box.addItem ("100 %", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        const auto image = snapshotWithLook (box, look, 200, 28);

        // Row 0 at mid-width is the box's edge, and (150, 14) lies inside the box, clear of both
        // the text and the arrow.
        EXPECT_TRUE (pixels::near (pixels::at (image, 100, 0), tarnui::fieldEdge, 2)) << pixels::describe (pixels::at (image, 100, 0));
        EXPECT_TRUE (pixels::near (pixels::at (image, 150, 14), tarnui::fieldBg, 2)) << pixels::describe (pixels::at (image, 150, 14));
        // The arrow, red at the framework's 90 % for an enabled box.
        const auto arrow = pixels::brightest (image, { 170, 2, 30, 24 });
        // The expected arrow colour is suite::red at 0.9 alpha composited over the field
        // background, matched within 8 per channel.
        EXPECT_TRUE (pixels::near (arrow, over (suite::red.withAlpha (0.9f), tarnui::fieldBg), 8)) << pixels::describe (arrow);
        EXPECT_TRUE (pixels::near (pixels::brightest (image, { 2, 2, 150, 24 }), suite::text, 12))
            << pixels::describe (pixels::brightest (image, { 2, 2, 150, 24 }));
    }
    {
        // The look first: a field colours its text as it is typed in.
        juce::TextEditor field;
        field.setLookAndFeel (&look);
        field.setText ("48000", false);
        // snapshotWithLook sets the same look again and clears it on return, so after this line
        // the field has no look.
        const auto image = snapshotWithLook (field, look, 160, 26);

        EXPECT_TRUE (pixels::near (pixels::at (image, 80, 0), tarnui::fieldEdge, 2)) << pixels::describe (pixels::at (image, 80, 0));
        EXPECT_TRUE (pixels::near (pixels::at (image, 140, 13), tarnui::fieldBg, 2)) << pixels::describe (pixels::at (image, 140, 13));
        EXPECT_TRUE (pixels::near (pixels::brightest (image, { 2, 2, 100, 22 }), suite::text, 12))
            << pixels::describe (pixels::brightest (image, { 2, 2, 100, 22 }));
    }
    {
        juce::TextButton button ("CLOSE");
        const auto image = snapshotWithLook (button, look, 120, 30);
        EXPECT_TRUE (pixels::near (pixels::brightest (image, { 20, 4, 80, 22 }), suite::text, 12))
            << pixels::describe (pixels::brightest (image, { 20, 4, 80, 22 }));
    }
    {
        // Over black, as a tooltip window shows over the editor.
        const auto image = pixels::render (160, 28, [&] (juce::Graphics& g) {
            g.fillAll (juce::Colours::black);
            look.drawTooltip (g, "Decay time", 160, 28);
        });
        EXPECT_TRUE (pixels::near (pixels::at (image, 80, 0), tarnui::fieldEdge, 2)) << pixels::describe (pixels::at (image, 80, 0));
        // Pixel (3, 14) is inside the tooltip, clear of its edge and text, and should show the
        // given fill colour composited over the black ground.
        EXPECT_TRUE (pixels::near (pixels::at (image, 3, 14), over (juce::Colour (0xf0101012), juce::Colours::black), 2))
            << pixels::describe (pixels::at (image, 3, 14));
        EXPECT_TRUE (pixels::near (pixels::brightest (image, { 2, 2, 156, 24 }), suite::text, 12))
            << pixels::describe (pixels::brightest (image, { 2, 2, 156, 24 }));
    }
    {
        const auto header = pixels::render (240, 30, [&] (juce::Graphics& g) {
            g.fillAll (juce::Colours::black);
            look.drawPopupMenuSectionHeader (g, { 0, 0, 240, 30 }, "REVERB TYPES");
        });
        // Section header text is drawn in suite::dim rather than in the item text colour.
        EXPECT_TRUE (pixels::near (pixels::brightest (header, { 0, 0, 240, 30 }), suite::dim, 12))
            << pixels::describe (pixels::brightest (header, { 0, 0, 240, 30 }));
    }
}

TEST_F (PanelLookFixture, ASeparatorIsOnlyAFaintRuleAcrossItsMiddle)
{
    // The highlighted flag is tried both ways to show that it changes nothing for a separator, and
    // the item's text is never drawn.
    for (bool highlighted : { false, true })
    {
        const auto image = pixels::render (200, 12, [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, 200, 12 }, true, true, highlighted, false, false, "Hidden", {}, nullptr, nullptr);
        });

        // The rule from x = 14 to 186 at y = 6, its shadow at y = 7, nothing else.
        EXPECT_EQ (pixels::inkCount (image, { 0, 0, 200, 6 }), 0);
        EXPECT_EQ (pixels::inkCount (image, { 0, 8, 200, 4 }), 0);
        EXPECT_EQ (pixels::inkCount (image, { 0, 0, 14, 12 }), 0);
        // On a transparent image the rule keeps its own alpha, so the expected value is the rule
        // colour at half alpha.
        EXPECT_TRUE (pixels::near (pixels::at (image, 100, 6), juce::Colour (0xffbdbec2).withAlpha (0.5f), 3))
            << pixels::describe (pixels::at (image, 100, 6));
    }
}

TEST_F (PanelLookFixture, TicksShortcutsAndItemColoursAreNeverDrawn)
{
    for (bool highlighted : { false, true })
    {
        // Each comparison below changes one input from this plain item: the tick, the shortcut, or
        // a custom text colour. Every one must give a pixel-identical image.
        const auto plain = menuItem (false, true, highlighted, false, false, "Show tooltips");
        EXPECT_TRUE (pixels::sameImage (plain, menuItem (false, true, highlighted, true, false, "Show tooltips")));
        EXPECT_TRUE (pixels::sameImage (plain, menuItem (false, true, highlighted, false, false, "Show tooltips", "Ctrl+T")));

        const juce::Colour green { 0xff00ff00 };
        const auto coloured = pixels::render (200, 32, [&] (juce::Graphics& g) {
            // The last argument is a text colour pointer; the green it points to must not reach
            // the image.
            look.drawPopupMenuItem (g, { 0, 0, 200, 32 }, false, true, highlighted, false, false, "Show tooltips", {}, nullptr, &green);
        });
        EXPECT_TRUE (pixels::sameImage (plain, coloured));
    }
}

TEST_F (PanelLookFixture, MenuItemTextAndHighlightFollowTheItemsState)
{
    // Text starts 22 px into the item's inner area at x = 4.
    const juce::Rectangle<int> textArea { 26, 1, 160, 30 };

    const auto normal = menuItem (false, true, false, false, false, "Settings...");
    EXPECT_TRUE (pixels::near (pixels::inkColour (normal, textArea), suite::text, 10));
    // A normal item draws nothing left of its text: there is no tick, icon or highlight bar.
    EXPECT_EQ (pixels::inkCount (normal, { 0, 0, 26, 32 }), 0);

    const auto inactive = menuItem (false, false, true, false, false, "Settings...");
    // This item is inactive but passed as highlighted. It still draws its text in suite::faint,
    // and the next line checks that no bar appears.
    EXPECT_TRUE (pixels::near (pixels::inkColour (inactive, textArea), suite::faint, 10));
    EXPECT_EQ (pixels::inkCount (inactive, { 0, 0, 26, 32 }), 0); // an inactive item never lights up

    const auto lit = menuItem (false, true, true, false, false, "Settings...");
    // At x = 8 the highlight bar is pure suite::red. At x = 5, closer to the item's left edge, it
    // is the darker given colour.
    EXPECT_TRUE (pixels::near (pixels::at (lit, 8, 16), suite::red, 3)) << pixels::describe (pixels::at (lit, 8, 16));
    EXPECT_TRUE (pixels::near (pixels::at (lit, 5, 16), juce::Colour (0xff6a0710), 6)) << pixels::describe (pixels::at (lit, 5, 16));
    EXPECT_LT (pixels::at (lit, 194, 16).getAlpha(), 8); // the highlight fades out to the right
    EXPECT_LT (pixels::at (lit, 8, 6).getRed(), 150);    // the bar starts 6 px below the item's top

    const auto subMenu = menuItem (false, true, false, false, true, "Window");
    // The submenu arrow puts more than 5 ink pixels in the strip from x = 160 to 190. The same
    // strip of the plain item is empty, so the ink comes from the submenu flag.
    EXPECT_GT (pixels::inkCount (subMenu, { 160, 0, 30, 32 }), 5);
    EXPECT_EQ (pixels::inkCount (normal, { 160, 0, 30, 32 }), 0);
}

TEST_F (PanelLookFixture, MenuBackgroundIsARoundedDarkCardWithARedTopLine)
{
    const auto image = pixels::render (200, 120, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 200, 120); });

    EXPECT_EQ (pixels::at (image, 0, 0).getAlpha(), 0); // rounded corners stay clear
    EXPECT_EQ (pixels::at (image, 199, 119).getAlpha(), 0);
    // The fill is a vertical gradient over the card's 120 px height, sampled at the pixel centre y
    // = 60.5, so t = 60.5 / 120, about 0.504.
    EXPECT_TRUE (pixels::near (pixels::at (image, 100, 60), juce::Colour (0xfa1a1a1d).interpolatedWith (juce::Colour (0xfa0b0b0c), 60.5f / 120.0f), 3));
    EXPECT_GT (pixels::at (image, 14, 1).getRed(), 150);
    // The red top line is bright near the left at x = 14 and dimmer near the right at x = 185,
    // showing it fades across the card.
    EXPECT_LT (pixels::at (image, 185, 1).getRed(), pixels::at (image, 14, 1).getRed());
}

/** Draws a button's background as the look does, 10 px in from the image's edges. */
juce::Image buttonBackground (tarnui::PanelLook& look, juce::Button& button, bool highlighted, bool down)
{
    // The image is 20 px larger than the button, with the origin moved 10 px in, so anything the
    // look draws just outside the body still lands in the image. Image pixel (65, 24) is button
    // point (55, 14).
    return pixels::render (button.getWidth() + 20, button.getHeight() + 20, [&] (juce::Graphics& g) {
        g.setOrigin (10, 10);
        look.drawButtonBackground (g, button, juce::Colours::green, highlighted, down);
    });
}

TEST_F (PanelLookFixture, ButtonBodiesFollowPrimaryDownAndHighlightedStates)
{
    juce::TextButton button ("CLOSE");
    button.setBounds (0, 0, 110, 28);

    // The middle of the body, at y = 14 of a gradient from y = 0.5 to y = 27.5.
    const auto mid = [] (juce::uint32 top, juce::uint32 bottom) { return juce::Colour (top).interpolatedWith (juce::Colour (bottom), 14.0f / 27.0f); };
    // The image point (65, 24) is the button's middle, (55, 14), as buttonBackground shifts
    // everything by 10 px.
    const auto middle = [&] (bool highlighted, bool down) { return pixels::at (buttonBackground (look, button, highlighted, down), 65, 24); };

    const struct
    {
        bool primary, highlighted, down;
        juce::Colour expected;
    } cases[] {
        { false, false, false, mid (0xff222226, 0xff131315) },
        { false, true, false, juce::Colour (0xff222226).brighter (0.15f).interpolatedWith (juce::Colour (0xff131315).brighter (0.1f), 14.0f / 27.0f) },
        { false, true, true, juce::Colour (0xff222226).darker (0.25f).interpolatedWith (juce::Colour (0xff131315).darker (0.25f), 14.0f / 27.0f) },
        { true, false, false, mid (0xffc20812, 0xff6a050b) },
        { true, false, true, juce::Colour (0xffc20812).darker (0.25f).interpolatedWith (juce::Colour (0xff6a050b).darker (0.25f), 14.0f / 27.0f) },
    };

    for (const auto& c : cases)
    {
        // One button is reused for every case, so the "primary" property is set afresh each time.
        // A true value switches the body to the red pair of colours.
        button.getProperties().set ("primary", c.primary);
        EXPECT_TRUE (pixels::near (middle (c.highlighted, c.down), c.expected, 2))
            << c.primary << c.highlighted << c.down << ": " << pixels::describe (middle (c.highlighted, c.down)) << " vs " << pixels::describe (c.expected);
    }
}

TEST_F (PanelLookFixture, OnlyAnEnabledHighlightedPrimaryButtonGlows)
{
    juce::Component parent;
    juce::TextButton button ("APPLY");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 110, 28);
    button.getProperties().set ("primary", true);

    // The glow ring lies just outside the body, at x = -1.
    const auto glowAt = [&] { return pixels::at (buttonBackground (look, button, true, false), 9, 24); };
    EXPECT_GT (glowAt().getAlpha(), 10);
    EXPECT_GT (glowAt().getRed(), 150);

    // Disabling the button removes the glow entirely, down to zero alpha.
    button.setEnabled (false);
    EXPECT_EQ (glowAt().getAlpha(), 0);

    button.setEnabled (true);
    parent.setEnabled (false); // a disabled parent disables the button too
    EXPECT_EQ (glowAt().getAlpha(), 0);

    parent.setEnabled (true);
    button.getProperties().set ("primary", false);
    // An enabled, highlighted button that is not primary has no glow either.
    EXPECT_EQ (glowAt().getAlpha(), 0);
}

TEST_F (PanelLookFixture, DisabledButtonsWearADarkVeil)
{
    juce::Component parent;
    juce::TextButton button ("CLOSE");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 110, 28);

    for (bool primary : { false, true })
    {
        button.getProperties().set ("primary", primary);
        button.setEnabled (true);
        const auto enabled = pixels::at (buttonBackground (look, button, false, false), 65, 24);

        button.setEnabled (false);
        const auto disabled = pixels::at (buttonBackground (look, button, false, false), 65, 24);
        // The veil is black at alpha 0x73 laid over the enabled colour, checked for both ordinary
        // and primary bodies.
        const auto veiled = enabled.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        EXPECT_TRUE (pixels::near (disabled, veiled, 2)) << pixels::describe (disabled) << " vs " << pixels::describe (veiled);

        button.setEnabled (true);
        parent.setEnabled (false);
        // A disabled parent must give exactly the same pixel as disabling the button itself. The
        // button reports itself disabled when any parent is disabled.
        EXPECT_EQ (pixels::at (buttonBackground (look, button, false, false), 65, 24).getARGB(), disabled.getARGB());
        parent.setEnabled (true);
    }
}

TEST_F (PanelLookFixture, PrimaryPropertyThatConvertsToFalseDrawsAnOrdinaryButton)
{
    juce::TextButton button ("CLOSE");
    button.setBounds (0, 0, 110, 28);
    // The reference is drawn with no "primary" property at all, and highlighted, so any primary
    // styling would show.
    const auto ordinary = buttonBackground (look, button, true, false);

    // Each of these vars converts to false: a bool, a zero int, and a string.
    for (const auto& value : { juce::var (false), juce::var (0), juce::var ("no") })
    {
        button.getProperties().set ("primary", value);
        EXPECT_TRUE (pixels::sameImage (buttonBackground (look, button, true, false), ordinary)) << value.toString();
    }

    button.getProperties().set ("primary", true);
    // Setting true afterwards must change the image; this shows the comparisons above would have
    // caught a primary body.
    EXPECT_FALSE (pixels::sameImage (buttonBackground (look, button, true, false), ordinary));
}

juce::Image toggle (tarnui::PanelLook& look, juce::ToggleButton& button, bool on, bool highlighted)
{
    // The state is set without notifying listeners, and the image matches the button's own size so
    // pixel positions are button coordinates.
    button.setToggleState (on, juce::dontSendNotification);
    return pixels::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
        look.drawToggleButton (g, button, highlighted, false);
    });
}

TEST_F (PanelLookFixture, ToggleDrawsItsLabelLeftAndItsSwitchAtTheRightEnd)
{
    juce::ToggleButton button ("Show tooltips");
    button.setBounds (0, 0, 460, 34);

    // Track from x = 416 to 456, y = 7 to 27; knob of diameter 14 at x = 445 (on) or 427 (off).
    const auto on = toggle (look, button, true, false);
    // The "on" knob centre is opaque white, and the track left of it is suite::red at alpha 0xe6
    // on the transparent ground.
    EXPECT_EQ (pixels::at (on, 445, 17).getARGB(), 0xffffffffu);
    EXPECT_TRUE (pixels::near (pixels::at (on, 424, 17), suite::red.withAlpha ((juce::uint8) 0xe6), 2)) << pixels::describe (pixels::at (on, 424, 17));
    // Row 3 lies above the track, which spans y = 7 to 27, so nothing is drawn there.
    EXPECT_EQ (pixels::at (on, 436, 3).getAlpha(), 0);

    const auto off = toggle (look, button, false, false);
    // When off, the knob moves to x = 427 in grey, and the track under x = 447 shows its dark
    // fill.
    EXPECT_EQ (pixels::at (off, 427, 17).getARGB(), 0xff9b9b9du);
    EXPECT_EQ (pixels::at (off, 447, 17).getARGB(), 0xff26262au);

    EXPECT_TRUE (pixels::near (pixels::inkColour (off, { 0, 0, 404, 34 }), suite::text, 10));
    // Highlighting turns the label from suite::text to white.
    EXPECT_TRUE (pixels::near (pixels::inkColour (toggle (look, button, false, true), { 0, 0, 404, 34 }), juce::Colours::white, 10));
    EXPECT_EQ (pixels::inkCount (off, { 404, 0, 11, 34 }), 0); // the track's outline starts at 415.5

    // Pressing changes nothing.
    button.setToggleState (true, juce::dontSendNotification);
    // Here the last argument, the pressed flag, is true; the image must still equal the unpressed
    // "on" image.
    const auto pressed = pixels::render (460, 34, [&] (juce::Graphics& g) { look.drawToggleButton (g, button, false, true); });
    EXPECT_TRUE (pixels::sameImage (pressed, on));
}

TEST_F (PanelLookFixture, ANarrowToggleKeepsItsSwitchButLosesItsLabel)
{
    juce::ToggleButton button ("Show tooltips");
    // The track keeps its 4 px gap from the right end: at 460 px wide it spans 416 to 456, so at
    // 50 px it spans 6 to 46, with its outline starting at 5.5 and the "on" knob at 46 - 11 = 35.
    button.setBounds (0, 0, 50, 34);

    const auto on = toggle (look, button, true, false);
    // Nothing is drawn left of the track, so the label is not drawn at all.
    EXPECT_EQ (pixels::inkCount (on, { 0, 0, 5, 34 }), 0); // the track's outline starts at x = 5.5
    EXPECT_EQ (pixels::at (on, 35, 17).getARGB(), 0xffffffffu);
    EXPECT_TRUE (pixels::near (pixels::at (on, 12, 17), suite::red.withAlpha ((juce::uint8) 0xe6), 2));
}
} // namespace
