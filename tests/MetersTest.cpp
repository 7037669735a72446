// The IN / OUT segment meters.

#include "look/Meters.h"
#include "look/Palette.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The editor's meter box: 220 x 44, label column 46, 28 segments over the next 160 px.
constexpr float pitch = 160.0f / 28.0f;
const juce::Colour unlit { 0xff1c0a0b };

juce::Image meter (float left, float right)
{
    return pixels::render (220, 44, [&] (juce::Graphics& g) {
        suite::paintMeters (g, { 0.0f, 0.0f, 220.0f, 44.0f }, "IN", { left, right });
    });
}

/** The colour in the middle of segment i of a row (0 left, 1 right). */
juce::Colour segment (const juce::Image& image, int row, int i)
{
    return pixels::at (image, (int) (46.0f + (float) i * pitch + 2.1f), row == 0 ? 17 : 27);
}

int litInRow (const juce::Image& image, int row)
{
    int lit = 0;

    for (int i = 0; i < 28; ++i)
        lit += segment (image, row, i).getARGB() != unlit.getARGB() ? 1 : 0;

    return lit;
}

TEST (Meters, LightOneSegmentPerFortyEighthsOfTwentyEightDecibels)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float level;
        int lit;
    } cases[] {
        { 1.0f, 28 },
        { 2.0f, 28 },
        { 0.5f, 24 },
        { 0.004f, 0 },
        { 0.0f, 0 },
        { -1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { inf, 0 },
        { -inf, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (suite::litSegments (c.level), c.lit) << "level " << c.level;

        // Each level on the left with silence on the right, then the other way round.
        EXPECT_EQ (litInRow (meter (c.level, 0.0f), 0), c.lit) << "left, level " << c.level;
        EXPECT_EQ (litInRow (meter (c.level, 0.0f), 1), 0);
        EXPECT_EQ (litInRow (meter (0.0f, c.level), 1), c.lit) << "right, level " << c.level;
    }
}

TEST (Meters, LitSegmentsRunFromDarkRedToPalePink)
{
    const auto full = meter (1.0f, 1.0f);

    for (int row : { 0, 1 })
    {
        EXPECT_EQ (segment (full, row, 0).getARGB(), suite::fire (0.3f).getARGB());
        EXPECT_EQ (segment (full, row, 27).getARGB(), suite::fire (1.0f).getARGB());
    }

    const auto half = meter (0.5f, 0.0f);
    EXPECT_EQ (segment (half, 0, 23).getARGB(), suite::fire (0.3f + 0.7f * 23.0f / 27.0f).getARGB());
    EXPECT_EQ (segment (half, 0, 24).getARGB(), unlit.getARGB());
}

TEST (Meters, LabelSitsInItsColumnAndSegmentsLeaveGaps)
{
    const auto image = meter (1.0f, 1.0f);

    const auto label = pixels::inkColour (image, { 0, 0, 46, 44 });
    EXPECT_TRUE (pixels::near (label, suite::dim, 8)) << pixels::describe (label);

    // Segments 1 and 2 are 1.5 px apart, leaving pixel column 56 clear; nothing lies above,
    // between or below the rows, nor right of the last segment.
    EXPECT_EQ (pixels::at (image, 56, 17).getAlpha(), 0);
    EXPECT_EQ (pixels::inkCount (image, { 46, 0, 174, 14 }), 0);
    EXPECT_EQ (pixels::inkCount (image, { 46, 20, 174, 4 }), 0);
    EXPECT_EQ (pixels::inkCount (image, { 46, 30, 174, 14 }), 0);
    EXPECT_EQ (pixels::inkCount (image, { 206, 0, 14, 44 }), 0);
}
} // namespace
