// The editor's picture, taken as the snapshot tool and the screen take it, at scale 1.0 and
// 2.0: meter segments, the lit plaque cell, the menu arrow, the veil of a page, the graphs'
// grid lines, and the cached backdrop and layers against the directly drawn ones.

#include "EditorHarness.h"
#include "look/Palette.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace editor_testing;

namespace
{
const float scales[] { 1.0f, 2.0f };

/** The device pixel of a design-space point: the top-left pixel of its square at scale s,
    nudged to the square's centre for s > 1. */
juce::Colour at (const juce::Image& image, float s, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x * s + 0.5f * (s - 1.0f)), (int) std::floor (y * s + 0.5f * (s - 1.0f)));
}

int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

struct Difference
{
    int largest = 0;
    double mean = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto worst = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                           std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            d.largest = std::max (d.largest, worst);
            sum += worst;
        }
    d.mean = sum / ((double) a.getWidth() * a.getHeight());
    return d;
}

// Segment i of a meter row: the label column is 46 wide, the pitch 160/28, a segment 1.5 less.
float segmentCentre (float boxX, int i)
{
    const auto pitch = 160.0f / 28.0f;
    return boxX + 46.0f + (float) i * pitch + (pitch - 1.5f) * 0.5f;
}
} // namespace

TEST (EditorPaint, PictureHasTheScaledSize)
{
    for (auto s : scales)
    {
        Harness h (s);
        const auto image = h.snapshot (s);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (960 * s));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (640 * s));
    }
}

TEST (EditorPaint, MetersShowUnlitAndLitSegments)
{
    const juce::Colour unlit (0xff1c0a0b);

    for (auto s : scales)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        auto silent = h.snapshot (s);

        // Rows at y 44..50 (left) and 54..60 (right).
        for (int i : { 0, 13, 27 })
        {
            EXPECT_EQ (at (silent, s, segmentCentre (24, i), 47), unlit) << "IN segment " << i;
            EXPECT_EQ (at (silent, s, segmentCentre (24, i), 57), unlit) << "IN segment " << i;
            EXPECT_EQ (at (silent, s, segmentCentre (716, i), 47), unlit) << "OUT segment " << i;
        }

        // A full-scale input peak lights all 28 input segments, from fire(0.3) to fire(1.0).
        h.process (testing_support::impulse (2, samplesPerTick));
        h.editor->tick (dt);
        auto lit = h.snapshot (s);
        EXPECT_EQ (at (lit, s, segmentCentre (24, 0), 47), suite::fire (0.3f));
        EXPECT_EQ (at (lit, s, segmentCentre (24, 27), 47), suite::fire (1.0f));
        EXPECT_EQ (at (lit, s, segmentCentre (24, 27), 57), suite::fire (1.0f));
    }
}

TEST (EditorPaint, ThePlaqueLightsTheCurrentType)
{
    for (auto s : scales)
    {
        SCOPED_TRACE (s);
        Harness h (s);

        // The plaque sits at (258, 106); its cells are 442/6 wide. HALL (cell 1) is the default.
        auto cellPoint = [] (int cell) { return 258.0f + 1.0f + (float) cell * 442.0f / 6.0f + 8.0f; };

        for (int type : { 1, 4 })
        {
            testing_support::setParam (h.processor, "type", (float) type);
            const auto image = h.snapshot (s);

            for (int cell = 0; cell < 6; ++cell)
            {
                const auto c = at (image, s, cellPoint (cell), 116.0f);
                if (cell == type)
                {
                    EXPECT_GT (c.getRed(), 150) << cell;
                    EXPECT_LT (c.getGreen(), 40) << cell;
                }
                else
                {
                    EXPECT_LT (c.getRed(), 60) << cell;
                }
            }
        }
    }
}

TEST (EditorPaint, TheMenuArrowTurnsRedWhileTheLogoIsHovered)
{
    for (auto s : scales)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        auto& logo = h.editor->logoButton;

        EXPECT_EQ (at (h.snapshot (s), s, 480.0f, 94.0f), suite::faint.brighter (0.3f));
        logo.mouseEnter (pixels::mouseAt (logo, { 95.0f, 40.0f }));
        EXPECT_EQ (at (h.snapshot (s), s, 480.0f, 94.0f), suite::red);
        logo.mouseExit (pixels::mouseAt (logo, { 300.0f, 40.0f }));
        EXPECT_EQ (at (h.snapshot (s), s, 480.0f, 94.0f), suite::faint.brighter (0.3f));
    }
}

TEST (EditorPaint, AnOpenPageVeilsTheWholeEditor)
{
    for (auto s : scales)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        for (int t = 0; t < 20; ++t)
            h.noiseTick (1.0f);

        const auto open = [&] (int item) {
            h.editor->menuItemChosen (item);
            auto image = h.snapshot (s);
            h.editor->closePanels();
            return image;
        };

        const auto plain = h.snapshot (s);

        for (auto item : { TarnEditor::settingsItem, TarnEditor::aboutItem })
        {
            const auto veiled = open (item);

            // Outside the card: the picture under a veil of 0x050506 at alpha 0xdb.
            for (auto [x, y] : { std::pair { 10.0f, 300.0f }, { 480.0f, 20.0f }, { 900.0f, 600.0f }, { 120.0f, 520.0f } })
            {
                const auto under = at (plain, s, x, y), over = at (veiled, s, x, y);
                const auto expected = [&] (int c, int veil) { return (c * (255 - 0xdb) + veil * 0xdb) / 255; };
                EXPECT_NEAR (over.getRed(), expected (under.getRed(), 5), 2) << x << "," << y;
                EXPECT_NEAR (over.getGreen(), expected (under.getGreen(), 5), 2) << x << "," << y;
                EXPECT_NEAR (over.getBlue(), expected (under.getBlue(), 6), 2) << x << "," << y;
            }
        }

        // Closed again, the picture is what it was.
        EXPECT_TRUE (pixels::sameImage (plain, h.snapshot (s)));
    }
}

TEST (EditorPaint, TheGraphsDrawTheirGridLines)
{
    for (auto s : scales)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        const auto image = h.snapshot (s);

        // SPACE: the -20 and -40 dB lines at y 458 and 486, left of the first reflection.
        for (float y : { 458.0f, 486.0f })
        {
            const auto lift = brightness (at (image, s, 45.0f, y)) - brightness (at (image, s, 45.0f, y - 3.0f));
            EXPECT_GE (lift, 12) << y;
            EXPECT_LE (lift, 60) << y;
        }

        // TONE: 100 Hz, 1 kHz and 10 kHz at x 711, 805 and 898, low in the plot; the 0 dB
        // line at y 441 near 20 Hz, where the low cut keeps the curve at the bottom.
        for (float x : { 711.0f, 805.0f, 898.0f })
        {
            const auto lift = brightness (at (image, s, x, 508.0f)) - brightness (at (image, s, x + 2.0f, 508.0f));
            EXPECT_GE (lift, 9) << x;
            EXPECT_LE (lift, 60) << x;
        }
        const auto zeroDb = brightness (at (image, s, 652.0f, 441.0f)) - brightness (at (image, s, 652.0f, 438.0f));
        EXPECT_GE (zeroDb, 12);
        EXPECT_LE (zeroDb, 60);
    }
}

TEST (EditorPaint, TheLandscapeAndMotesFollowTheSignal)
{
    Harness h;
    testing_support::setParam (h.processor, "mix", 100.0f);
    const auto silent = h.snapshot();

    // The silent front row is a flat pale line at y 358 from x 70 to 890.
    const auto front = at (silent, 1.0f, 480.0f, 358.0f);
    EXPECT_GT (front.getRed(), 200);
    EXPECT_GT (front.getGreen(), 120);

    for (int t = 0; t < 90; ++t)
        h.noiseTick (1.0f);
    ASSERT_FALSE (h.editor->motes.list.empty());
    const auto busy = h.snapshot();

    // Above the front row, inside the band, the landscape and the glow now show.
    int brighter = 0;
    for (int y = 250; y < 350; y += 2)
        for (int x = 100; x < 860; x += 4)
            brighter += brightness (at (busy, 1.0f, (float) x, (float) y)) > brightness (at (silent, 1.0f, (float) x, (float) y)) + 30 ? 1 : 0;
    EXPECT_GT (brighter, 500);
}

TEST (EditorPaint, CachedBackdropMatchesTheDirectDrawing)
{
    for (auto s : { 1.0f, 1.15f, 2.0f })
    {
        SCOPED_TRACE (s);
        Harness h (s);
        for (int t = 0; t < 30; ++t)
            h.noiseTick (1.0f);

        h.editor->backdrop.cached = false;
        const auto direct = h.snapshot (s);
        h.editor->backdrop.cached = true;
        const auto cached = h.snapshot (s);

        const auto d = compare (direct, cached);
        EXPECT_LE (d.largest, 2);
        EXPECT_LT (d.mean, 0.1);
    }
}

// How far cached pictures may round from the direct drawing. At a fractional scale the band's
// top and bottom rows are partly covered, and the band's layer blends there in another order
// than the direct drawing: a few levels more.
const struct
{
    float scale;
    int tolerance;
} cachedCases[] { { 1.0f, 2 }, { 1.15f, 4 }, { 2.0f, 2 } };

/** The editor drawn with its cached layers, checked against the same state drawn directly. */
static juce::Image cachedMatchingDirect (Harness& h, float s, int tolerance)
{
    const auto cached = h.snapshot (s);
    h.editor->cacheLayers = false;
    const auto direct = h.snapshot (s);
    h.editor->cacheLayers = true;

    const auto d = compare (direct, cached);
    EXPECT_LE (d.largest, tolerance);
    EXPECT_LT (d.mean, 0.1);
    return cached;
}

TEST (EditorPaint, CachedLayersFollowTheStateAndMatchTheDirectDrawing)
{
    for (const auto [s, tolerance] : cachedCases)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        testing_support::setParam (h.processor, "mix", 100.0f);

        // Each step moves something a layer depends on; the layers, filled in the step before,
        // must show the new state, as the direct drawing does.
        const struct
        {
            const char* what;
            std::function<void()> change;
        } steps[] {
            { "silent", [] {} },
            { "history and glow", [&] { for (int t = 0; t < 30; ++t) h.noiseTick (1.0f); } },
            { "history alone", [&] { const auto glow = h.editor->glow; h.silentTick(); h.editor->glow = glow; } },
            { "glow alone", [&] { h.editor->glow *= 0.5f; } },
            { "glow below the logo's threshold", [&] { h.editor->glow = 0.05f; } },
        };

        auto before = h.snapshot (s);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.change();
            const auto cached = cachedMatchingDirect (h, s, tolerance);

            if (std::string (step.what) != "silent")
                EXPECT_GT (compare (before, cached).largest, 20) << "the step should change the picture";
            before = cached;
        }
    }
}

TEST (EditorPaint, CachedKnobsMatchTheDirectDrawingAtEveryValue)
{
    // A knob's kept picture must follow its value and land on the same device pixels at a
    // fractional scale, where its corner falls inside a pixel.
    for (const auto [s, tolerance] : cachedCases)
    {
        SCOPED_TRACE (s);
        Harness h (s);
        auto before = h.snapshot (s);

        for (const auto value : { 0.0f, 0.013f, 0.1f, 0.14f, 0.2f, 0.27f, 0.37f, 0.5f, 0.81f, 1.0f })
        {
            SCOPED_TRACE (value);
            for (const auto& knob : h.editor->knobs)
                h.processor.apvts.getParameter (knob.id)->setValueNotifyingHost (value);

            const auto cached = cachedMatchingDirect (h, s, tolerance);
            EXPECT_GT (compare (before, cached).largest, 20) << "the knobs should have turned";
            before = cached;
        }
    }
}
