// The shared drawing toolkit: palette, fire ramp, painters and the artwork cache.

#include "look/Art.h"
#include "look/Fonts.h"
#include "look/Painters.h"
#include "look/Palette.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{
// The four colours the fire ramp is expected to pass through, at t = 0, 0.42, 0.78 and 1, as the
// cases below pair them.
const juce::Colour stop0 { 0xff4a0208 }, stop1 { 0xffc20812 }, stop2 { 0xffff1e2b }, stop3 { 0xffffe2e4 };

// Comparing whole ARGB values leaves no room for rounding at a stop; t = -1 and t = 2 must give
// the end colours unchanged.
TEST (FireRamp, HitsItsStopsExactlyAndClampsOutsideZeroToOne)
{
    const struct
    {
        float t;
        juce::Colour expected;
    } cases[] {
        { -1.0f, stop0 },
        { 0.0f, stop0 },
        { 0.42f, stop1 },
        { 0.78f, stop2 },
        { 1.0f, stop3 },
        { 2.0f, stop3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (suite::fire (c.t).getARGB(), c.expected.getARGB()) << "t = " << c.t;
}

TEST (FireRamp, InterpolatesEachChannelLinearlyBetweenNeighbouringStops)
{
    const struct
    {
        float t;
        juce::Colour lower, upper;
    } halfways[] {
        { 0.21f, stop0, stop1 },
        { 0.6f, stop1, stop2 },
        { 0.89f, stop2, stop3 },
    };

    for (const auto& c : halfways)
    {
        const auto colour = suite::fire (c.t);
        // A tolerance of 1 absorbs the rounding of a channel to a whole number when the two stops'
        // sum is odd.
        EXPECT_NEAR (colour.getRed(), (c.lower.getRed() + c.upper.getRed()) / 2.0, 1.0) << c.t;
        EXPECT_NEAR (colour.getGreen(), (c.lower.getGreen() + c.upper.getGreen()) / 2.0, 1.0) << c.t;
        EXPECT_NEAR (colour.getBlue(), (c.lower.getBlue() + c.upper.getBlue()) / 2.0, 1.0) << c.t;
        // Alpha is checked separately because averaging it would say nothing; all four stops are
        // opaque.
        EXPECT_EQ (colour.getAlpha(), 255);
    }
}

TEST (Fonts, CarryHeightStyleAndKerning)
{
    // The arguments are height, bold and extra kerning factor, in that order, as the checks below
    // read them back.
    const auto bold = suite::font (13.0f, true, 0.14f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 13.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.14f);

    const auto plain = suite::font (11.5f, false, 0.0f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_FLOAT_EQ (plain.getExtraKerningFactor(), 0.0f);

    // Five bold capitals at 13 must measure more than 20 units, while an empty string measures
    // exactly zero.
    EXPECT_GT (suite::textWidth (bold, "SPACE"), 20.0f);
    EXPECT_FLOAT_EQ (suite::textWidth (bold, {}), 0.0f);
}

// A panel at (20, 40, 200, 100) in a 240 x 160 image; its inner red outline runs along x = 22.5.
constexpr int panelW = 240, panelH = 160;
// The panel leaves 40 pixels above it for a title and 20 on every other side of the 240 x 160
// image.
const juce::Rectangle<float> panelArea { 20.0f, 40.0f, 200.0f, 100.0f };

// Each call draws one panel into a fresh image of the same size, so images made with different
// titles or glows can be compared pixel by pixel.
juce::Image panel (const juce::String& title, float glow)
{
    return pixels::render (panelW, panelH, [&] (juce::Graphics& g) { suite::paintPanel (g, panelArea, title, glow); });
}

TEST (PaintPanel, ShowsNoRedOutlineUpToGlowPointTwo)
{
    const auto dark = panel ({}, 0.0f);
    EXPECT_TRUE (pixels::sameImage (dark, panel ({}, 0.2f)));
    EXPECT_TRUE (pixels::sameImage (dark, panel ({}, -3.0f)));
    EXPECT_FALSE (pixels::sameImage (dark, panel ({}, 0.3f)));
}

TEST (PaintPanel, FullGlowAddsTheOutlineInRedAtAlphaPointThirtyFiveAndNothingElse)
{
    const auto dark = panel ({}, 0.0f);
    const auto lit = panel ({}, 1.0f);

    // The outline's left side covers pixel column 22 completely.
    const auto expected = pixels::at (dark, 22, 90).overlaidWith (suite::red.withAlpha (0.35f));
    EXPECT_TRUE (pixels::near (pixels::at (lit, 22, 90), expected, 2))
        << pixels::describe (pixels::at (lit, 22, 90)) << " vs " << pixels::describe (expected);

    // The outline is the panel inset by 2.5 on each side: 20 + 2.5 = 22.5, 40 + 2.5 = 42.5, 200 -
    // 5 = 195, 100 - 5 = 95.
    const juce::Rectangle<float> outline { 22.5f, 42.5f, 195.0f, 95.0f };
    int strayPixels = 0;
    // A changed pixel counts as stray unless its centre lies within 1.5 outside the outline and
    // not more than 3 inside it.
    const auto changed = pixels::forEachDifference (dark, lit, [&] (int x, int y) {
        const juce::Point<float> centre { (float) x + 0.5f, (float) y + 0.5f };
        const auto nearOutline = outline.expanded (1.5f).contains (centre) && ! outline.reduced (3.0f).contains (centre); // the corners curve inwards
        strayPixels += nearOutline ? 0 : 1;
    });

    // The outline's perimeter is about 2 x (195 + 95) = 580 pixels, so more than 500 changes shows
    // it was really drawn.
    EXPECT_GT (changed, 500);
    EXPECT_EQ (strayPixels, 0);
}

TEST (PaintPanel, EmptyTitleDrawsNothingAboveThePanel)
{
    const auto image = panel ({}, 1.0f);
    // The chrome edge straddles the top at y = 40; everything above it stays clear.
    EXPECT_EQ (pixels::inkCount (image, { 0, 0, panelW, 39 }), 0);
}

TEST (PaintPanel, TitleSitsAboveThePanelWithAFadingRedUnderline)
{
    const juce::String title { "SPACE" };
    const auto image = panel (title, 0.0f);

    // The region spans x 20 to 220 and y 15 to 32, the strip just above the underline.
    const auto ink = pixels::inkColour (image, { 20, 15, 200, 18 });
    EXPECT_TRUE (pixels::near (ink, suite::text, 8)) << pixels::describe (ink);

    // Underline from x = 22 at y = 34, tw + 30 long, fading out towards its end.
    const auto length = suite::textWidth (suite::font (13.0f, true, 0.14f), title) + 30.0f;
    const auto start = pixels::at (image, 22, 34);
    EXPECT_TRUE (pixels::near (start, suite::red, 6)) << pixels::describe (start);
    // Two pixels before the end the underline is almost transparent, two past it nothing at all,
    // and half-way along still more than 100 of 255.
    EXPECT_LT (pixels::at (image, 22 + (int) length - 2, 34).getAlpha(), 20);
    EXPECT_EQ (pixels::at (image, 22 + (int) length + 2, 34).getAlpha(), 0);
    EXPECT_GT (pixels::at (image, 22 + (int) (length / 2.0f), 34).getAlpha(), 100);
}

TEST (PaintPanel, NegativeSizeShrinksTheInnerOutlineToNothing)
{
    // A negative width and height give a panel with no room inside, so full glow must change
    // nothing.
    const auto draw = [] (float glow) {
        return pixels::render (100, 100, [glow] (juce::Graphics& g) { suite::paintPanel (g, { 50.0f, 50.0f, -30.0f, -20.0f }, {}, glow); });
    };

    EXPECT_TRUE (pixels::sameImage (draw (0.0f), draw (1.0f)));
}

// The editor keeps a panel's frame as a picture and draws the red outline over it later;
// that must give paintPanel's picture, on a busy ground and at any device scale.
TEST (PaintPanel, FrameThenGlowDrawsWhatPaintPanelDraws)
{
    const auto render = [] (float scale, const std::function<void (juce::Graphics&)>& draw) {
        // The image has no alpha channel and is sized for the scale, e.g. 1.15 gives 276 x 184.
        auto image = juce::Image (juce::Image::RGB, juce::roundToInt (panelW * scale), juce::roundToInt (panelH * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // A gradient from corner to corner gives every pixel a different ground, so any blending
        // that differs between the two ways of drawing shows up.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff402030), 0.0f, 0.0f, juce::Colour (0xff10a0c0), (float) panelW, (float) panelH, false));
        g.fillAll();
        draw (g);
        return image;
    };

    // Three scales, two titles and three glows make eighteen cases.
    for (auto scale : { 1.0f, 1.15f, 2.0f })
        for (const juce::String title : { "", "TONE" })
            for (auto glow : { 0.0f, 0.6f, 1.0f })
            {
                SCOPED_TRACE (juce::String (scale) + " " + title + " " + juce::String (glow));
                const auto whole = render (scale, [&] (juce::Graphics& g) { suite::paintPanel (g, panelArea, title, glow); });
                const auto apart = render (scale, [&] (juce::Graphics& g) {
                    suite::paintPanelFrame (g, panelArea, title);
                    suite::paintPanelGlow (g, panelArea, glow);
                });
                EXPECT_TRUE (pixels::sameImage (whole, apart));
            }
}

TEST (PaintPanel, FrameAndLogoGlowStayInsideTheBoundsTheyGive)
{
    const juce::Rectangle<float> logoArea { 385.0f, 4.0f, 190.0f, 92.0f };
    // Cut short with an ellipsis, while its underline follows the whole title's width.
    const juce::String longTitle { "A TITLE FAR TOO LONG FOR ITS PANEL" };
    const struct
    {
        const char* what;
        juce::Rectangle<float> bounds;
        std::function<void (juce::Graphics&)> draw;
    } cases[] {
        { "frame", suite::panelFrameBounds (panelArea, longTitle), [&] (juce::Graphics& g) { suite::paintPanelFrame (g, panelArea, longTitle); } },
        { "logo glow", suite::logoGlowBounds (logoArea), [&] (juce::Graphics& g) { suite::paintLogoGlow (g, logoArea, 1.0f); } },
    };

    for (const auto& c : cases)
    {
        // The 960 x 300 canvas leaves room around the logo area, which runs from x 385 to 575, so
        // drawing outside the reported bounds would land on visible pixels.
        const auto image = pixels::render (960, 300, c.draw);
        // Rounding the bounds outwards counts a pixel only partly covered at a fractional edge as
        // inside.
        const auto inside = c.bounds.getSmallestIntegerContainer();
        int outside = 0, drawn = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++drawn;
                    outside += inside.contains (x, y) ? 0 : 1;
                }
        // More than 1000 drawn pixels keeps the test from passing on an empty picture.
        EXPECT_GT (drawn, 1000) << c.what;
        EXPECT_EQ (outside, 0) << c.what;
    }
}

TEST (ChromeRule, AtAlphaZeroLeavesEveryPixelAsItWas)
{
    // The rule spans x 10 to 110 at y 8 here; at alpha 0 it must leave a clear image clear.
    const auto onClear = pixels::render (120, 20, [] (juce::Graphics& g) { suite::chromeRule (g, 10.0f, 110.0f, 8.0f, 0.0f); });
    EXPECT_EQ (pixels::inkCount (onClear, onClear.getBounds()), 0);

    const auto grey = juce::Colour (0xff404040);
    const auto onGrey = pixels::render (120, 20, [&] (juce::Graphics& g) {
        g.fillAll (grey);
        suite::chromeRule (g, 10.0f, 110.0f, 8.0f, 0.0f);
    });

    // On grey, every row must stay one colour across its whole width, anti-aliased ends included.
    for (int y = 0; y < 20; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (onGrey, y, 0, 120)) << "row " << y;

    EXPECT_EQ (pixels::at (onGrey, 60, 8).getARGB(), grey.getARGB());
}

TEST (ChromeRule, IsBrightestInTheMiddleWithAShadowLineUnderIt)
{
    const auto image = pixels::render (120, 20, [] (juce::Graphics& g) { suite::chromeRule (g, 10.0f, 110.0f, 8.0f, 1.0f); });

    EXPECT_TRUE (pixels::near (pixels::at (image, 60, 8), juce::Colour (0xffbdbec2), 4)) << pixels::describe (pixels::at (image, 60, 8));
    EXPECT_TRUE (pixels::near (pixels::at (image, 30, 8), juce::Colour (0xff6d6e72).withAlpha (0.8f), 4)) << pixels::describe (pixels::at (image, 30, 8));
    EXPECT_TRUE (pixels::near (pixels::at (image, 60, 9), juce::Colours::black.withAlpha (0.6f), 1));
    // 80 % of the 100-wide rule is 80 pixels centred on x = 60, running from 20 to 100, so x = 15
    // lies outside it.
    EXPECT_EQ (pixels::at (image, 15, 9).getAlpha(), 0); // the shadow is 80 % of the rule, centred
    // Rows 7 and 10 stay clear: the rule and its shadow are each one pixel high.
    EXPECT_EQ (pixels::at (image, 60, 10).getAlpha(), 0);
    EXPECT_EQ (pixels::at (image, 60, 7).getAlpha(), 0);
}

TEST (PaintLogo, GlowAlphaRunsFromPointEighteenToPointSeventyThree)
{
    // A small logo area keeps the picture away from the probes; the glow centre is (200, 100).
    const juce::Rectangle<float> area { 180.0f, 84.0f, 40.0f, 20.0f };
    const struct
    {
        // Glow 0.1 gives the same alpha as 0, and glow 3 the same as 1.
        float glow, alpha;
    } cases[] { { 0.0f, 0.18f }, { 0.1f, 0.18f }, { 1.0f, 0.73f }, { 3.0f, 0.73f } };

    for (const auto& c : cases)
    {
        const auto image = pixels::render (400, 200, [&] (juce::Graphics& g) { suite::paintLogo (g, area, c.glow); });

        // Half-way out along the horizontal radius of 170 the radial glow has half its alpha.
        const auto probe = pixels::at (image, 285, 100);
        // The probe's centre is 85.5 from the glow centre, so at glow 1 the expected alpha is 255
        // x 0.73 x (1 - 85.5 / 170), about 92.5, and at glow 0 about 22.8.
        EXPECT_NEAR (probe.getAlpha(), 255.0 * c.alpha * (1.0 - 85.5 / 170.0), 2.0) << "glow " << c.glow;
        EXPECT_NEAR (probe.getRed(), suite::red.getRed(), 4.0);

        // Flattened to 0.36 of its width: 61 px high on either side of the centre.
        EXPECT_GT (pixels::at (image, 200, 150).getAlpha(), 0);
        // 0.36 x 170 is about 61, so 50 pixels below the centre is still lit, 65 below is not, and
        // 175 to the right lies past the radius of 170.
        EXPECT_EQ (pixels::at (image, 200, 165).getAlpha(), 0);
        EXPECT_EQ (pixels::at (image, 375, 100).getAlpha(), 0);
    }
}

TEST (PaintLogo, LeavesTheOpacityAtOneForWhatIsDrawnNext)
{
    // A translucent colour set before the call is the brush afterwards, at full opacity.
    const auto image = pixels::render (20, 20, [] (juce::Graphics& g) {
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        // The logo area lies far off the 20 x 20 canvas, so only the state the call leaves behind
        // can change the fill that follows.
        suite::paintLogo (g, { -500.0f, -500.0f, 10.0f, 10.0f }, 0.0f);
        g.fillRect (0, 0, 20, 20);
    });
    EXPECT_EQ (pixels::at (image, 10, 10).getARGB(), 0xffffffffu);
}

TEST (ArtCache, EachImageIsDecodedOnceAndShared)
{
    const suite::Art all[] { suite::Art::bgstone, suite::Art::bgveins, suite::Art::knob, suite::Art::knobsmall, suite::Art::logo };

#if QTARN_HAS_ART
    // Copies, as the editor and the knobs hold them: they share the one decoded image, so a
    // second decode (or one image handed out for another) shows as different pixel data.
    std::vector<juce::Image> held;
    // The copies are held while the cache is asked again, so a repeated decode would give a copy
    // with different pixel data.
    for (auto which : all)
        held.push_back (suite::art (which));

    std::set<const juce::ImagePixelData*> distinct;
    for (size_t i = 0; i < held.size(); ++i)
    {
        ASSERT_TRUE (held[i].isValid());
        EXPECT_EQ (suite::art (all[i]).getPixelData(), held[i].getPixelData()) << "image " << i;
        distinct.insert (held[i].getPixelData());
    }
    // Five different pixel data pointers show that no two ids share one image.
    EXPECT_EQ (distinct.size(), held.size());

    const struct
    {
        suite::Art which;
        int width, height;
    } sizes[] {
        { suite::Art::bgstone, 916, 1226 },
        { suite::Art::bgveins, 916, 1226 },
        { suite::Art::knob, 512, 512 },
        { suite::Art::knobsmall, 372, 372 },
        { suite::Art::logo, 700, 394 },
    };

    for (const auto& s : sizes)
    {
        EXPECT_EQ (suite::art (s.which).getWidth(), s.width);
        EXPECT_EQ (suite::art (s.which).getHeight(), s.height);
    }
#else
    // Without built-in art, every id gives an invalid image instead of failing.
    for (auto which : all)
        EXPECT_FALSE (suite::art (which).isValid());
#endif
}
} // namespace
