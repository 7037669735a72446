// The about page: its bands, its texts and how they fit.

#include "panels/AboutPanel.h"
#include "panels/PanelLook.h"
#include "PixelProbe.h"
#include "TestAccess.h"

#include <gtest/gtest.h>

namespace
{
TEST (AboutPanel, IsTheAboutCardWithItsTexts)
{
    tarnui::AboutPanel about;
    about.setBounds (0, 0, 960, 640);

    EXPECT_EQ (about.cardBounds(), juce::Rectangle<int> (230, 95, 500, 450));
    EXPECT_EQ (TestAccess::aboutVersionLine(), "Algorithmic reverb  -  version " QTARN_VERSION);
    EXPECT_EQ (TestAccess::aboutDescription(),
               "Six reverb types, pre-delay, size, early reflections, tone filters, modulation and width. Made by Hesk.");

    juce::StringArray legal;
    legal.addLines (TestAccess::aboutLegalNotices());
    EXPECT_EQ (legal.size(), 3);
    EXPECT_TRUE (legal[0].contains ("Hesk"));
}

TEST (AboutPanel, BandsInTheEditorsContentArea)
{
    const auto bands = TestAccess::aboutBands ({ 260, 155, 440, 322 });

    EXPECT_EQ (bands.logo, juce::Rectangle<float> (355.0f, 148.5f, 250.0f, 121.0f));
    EXPECT_EQ (bands.version, juce::Rectangle<int> (260, 267, 440, 22));
    EXPECT_EQ (bands.ruleY, 327.0f);
    EXPECT_EQ (bands.description, juce::Rectangle<int> (260, 341, 440, 44));
    EXPECT_EQ (bands.legal, juce::Rectangle<int> (260, 391, 440, 86));
}

TEST (AboutPanel, BandsNeverReachPastAShortContentArea)
{
    const auto bands = TestAccess::aboutBands ({ 10, 20, 100, 150 });

    EXPECT_EQ (bands.version, juce::Rectangle<int> (10, 132, 100, 22));
    EXPECT_EQ (bands.ruleY, 170.0f);
    EXPECT_EQ (bands.description, juce::Rectangle<int> (10, 170, 100, 0));
    EXPECT_EQ (bands.legal, juce::Rectangle<int> (10, 170, 100, 0));
}

/** Renders the about page at a given size with the panel look. */
juce::Image aboutPage (int width, int height)
{
    tarnui::PanelLook look;
    tarnui::AboutPanel about;
    about.setLookAndFeel (&look);
    about.setBounds (0, 0, width, height);
    auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
    about.setLookAndFeel (nullptr);
    return image;
}

/** Rows of a band that carry something besides the card's vertical gradient. */
int inkedRows (const juce::Image& image, int x0, int x1, int top, int bottom)
{
    int rows = 0;

    for (int y = top; y < bottom; ++y)
        rows += pixels::rowIsUniform (image, y, x0, x1) ? 0 : 1;

    return rows;
}

/** How many separate runs of inked rows a band holds: its lines of text. */
int textLines (const juce::Image& image, int x0, int x1, int top, int bottom)
{
    int lines = 0;
    bool inLine = false;

    for (int y = top; y < bottom; ++y)
    {
        const auto inked = ! pixels::rowIsUniform (image, y, x0, x1);
        lines += (inked && ! inLine) ? 1 : 0;
        inLine = inked;
    }

    return lines;
}

TEST (AboutPanel, EachTextStaysInItsBand)
{
    const auto image = aboutPage (960, 640);
    constexpr int x0 = 260, x1 = 700;

    EXPECT_GT (inkedRows (image, x0, x1, 277, 289), 3); // the version line, below the logo's glow
    EXPECT_EQ (inkedRows (image, x0, x1, 289, 327), 0); // gap, blank band, gap
    EXPECT_EQ (inkedRows (image, x0, x1, 327, 329), 2); // the rule and its shadow
    EXPECT_EQ (inkedRows (image, x0, x1, 329, 341), 0);
    EXPECT_EQ (textLines (image, x0, x1, 341, 385), 1); // squeezed a little rather than wrapped
    EXPECT_EQ (inkedRows (image, x0, x1, 385, 391), 0);

    // The notices keep their three lines and sit at the top of their 86 px band.
    EXPECT_EQ (textLines (image, x0, x1, 391, 477), 3);
    EXPECT_GT (inkedRows (image, x0, x1, 391, 400), 0);
    EXPECT_EQ (inkedRows (image, x0, x1, 440, 477), 0);

    // The rule runs from x = 290 to 670.
    EXPECT_GT (pixels::at (image, 480, 327).getRed(), pixels::at (image, 480, 326).getRed() + 40);
    EXPECT_EQ (pixels::at (image, 285, 327).getARGB(), pixels::at (image, 285, 326).getARGB());
}

TEST (AboutPanel, ANarrowCardShrinksTheDescriptionIntoItsBand)
{
    // 200 px wide: the card is 160 wide and the content area only 100 (from x = 50).
    const auto image = aboutPage (200, 640);
    constexpr int x0 = 50, x1 = 150;

    EXPECT_GT (inkedRows (image, x0, x1, 341, 385), 10);
    EXPECT_EQ (inkedRows (image, x0, x1, 289, 327), 0);
    EXPECT_EQ (inkedRows (image, x0, x1, 329, 341), 0);
    EXPECT_EQ (inkedRows (image, x0, x1, 385, 391), 0);

    const auto lines = textLines (image, x0, x1, 341, 385);
    EXPECT_GE (lines, 3);
    EXPECT_LE (lines, 6);
}
} // namespace
