// The reverb-type plaque: cells, lighting, hover, picking, and its binding to a choice parameter.

#include "look/Plaque.h"
#include "engine/TarnProcessor.h"
#include "look/Palette.h"
#include "PixelProbe.h"
#include "TestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The editor's plaque: 444 x 32, six cells of 442 / 6 px.
struct PlaqueFixture : ::testing::Test
{
    PlaqueFixture()
    {
        plaque.names = { "ROOM", "HALL", "CHAMBER", "PLATE", "DARK", "GATED" };
        plaque.setBounds (0, 0, 444, 32);
        // The plaque is made visible so that its repaint requests reach the cached image that the
        // counter tests install.
        plaque.setVisible (true);
    }

    juce::Image snapshot() { return plaque.createComponentSnapshot (plaque.getLocalBounds(), true, 1.0f); }

    // The returned reference stays valid while the plaque keeps the counter as its cached image.
    pixels::RepaintCounter& countRepaints()
    {
        auto* counter = new pixels::RepaintCounter();
        plaque.setCachedComponentImage (counter); // the plaque owns it from here
        counter->count = 0;                       // installing it repaints once
        return *counter;
    }

    suite::Plaque plaque;
};

TEST_F (PlaqueFixture, IndexUnderTheMouseIsClampedToTheCells)
{
    const struct
    {
        float x;
        int index;
    } cases[] {
        { -5.0f, 0 },
        { 0.0f, 0 },
        { 73.9f, 0 },
        { 74.0f, 1 },
        { 222.0f, 3 },
        { 443.9f, 5 },
        { 444.0f, 5 },
        { 900.0f, 5 },
    };

    // The cases fit floor (x * 6 / 444) clamped to 0..5. For example, 73.9 gives 0.9986, cell 0,
    // while 74 gives exactly 1, cell 1; 444 and 900 clamp to 5.
    for (const auto& c : cases)
        EXPECT_EQ (TestAccess::plaqueCellAt (plaque, c.x), c.index) << "x = " << c.x;

    // With no names, or with zero width, the lookup still returns 0.
    plaque.names.clear();
    EXPECT_EQ (TestAccess::plaqueCellAt (plaque, 400.0f), 0);

    plaque.setBounds (0, 0, 0, 32);
    EXPECT_EQ (TestAccess::plaqueCellAt (plaque, 0.0f), 0);
}

TEST_F (PlaqueFixture, APressPicksTheCellUnderItOnceAndRepaints)
{
    std::vector<int> picks;
    plaque.onPick = [&] (int i) { picks.push_back (i); };
    auto& repaints = countRepaints();

    // x = 444 is past the last cell's end and clamps to 5. The press calls onPick once, repaints
    // once and clears the hover.
    plaque.mouseDown (pixels::mouseAt (plaque, { 444.0f, 16.0f })); // the right edge
    EXPECT_EQ (picks, std::vector<int> { 5 });
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (TestAccess::plaqueHover (plaque), -1);

    // 150 * 6 / 444 is about 2.03, so cell 2 is picked.
    plaque.mouseDown (pixels::mouseAt (plaque, { 150.0f, 16.0f }));
    EXPECT_EQ (picks, (std::vector<int> { 5, 2 }));
    EXPECT_EQ (repaints.count, 2);
}

TEST_F (PlaqueFixture, APressWithoutOnPickOnlyRepaints)
{
    auto& repaints = countRepaints();
    // With onPick unset, a press still asks for exactly one repaint.
    plaque.mouseDown (pixels::mouseAt (plaque, { 10.0f, 16.0f }));
    EXPECT_EQ (repaints.count, 1);
}

TEST_F (PlaqueFixture, HoverRepaintsOnlyWhenTheMouseCrossesIntoAnotherCell)
{
    auto& repaints = countRepaints();

    // 80 * 6 / 444 is about 1.08, cell 1: the hover changes from none, so the plaque repaints.
    plaque.mouseMove (pixels::mouseAt (plaque, { 80.0f, 16.0f }));
    EXPECT_EQ (TestAccess::plaqueHover (plaque), 1);
    EXPECT_EQ (repaints.count, 1);

    // 140 gives about 1.89, still cell 1, so no repaint is asked for.
    plaque.mouseMove (pixels::mouseAt (plaque, { 140.0f, 10.0f }));
    EXPECT_EQ (repaints.count, 1);

    plaque.mouseMove (pixels::mouseAt (plaque, { 150.0f, 10.0f }));
    EXPECT_EQ (TestAccess::plaqueHover (plaque), 2);
    EXPECT_EQ (repaints.count, 2);

    // Leaving the plaque clears the hover to -1 and repaints once more.
    plaque.mouseExit (pixels::mouseAt (plaque, { 500.0f, 10.0f }));
    EXPECT_EQ (TestAccess::plaqueHover (plaque), -1);
    EXPECT_EQ (repaints.count, 3);
}

// Row 9 crosses the dividers (rows 8 to 23) above the captions.
constexpr int probeRow = 9;
constexpr int boundaries[] { 75, 148, 222, 296, 369 }; // round (1 + i * 442 / 6)

/** Whether a divider brightens the column at a cell boundary, against a column of a plain cell beside it. */
bool hasDivider (const juce::Image& image, int boundary, int plainColumn)
{
    // Only the green channel is compared, between the boundary column and a column inside a plain
    // cell.
    const auto lift = pixels::at (image, boundary, probeRow).getGreen() - pixels::at (image, plainColumn, probeRow).getGreen();
    // Lifts from 4 to 9 count as neither present nor absent and fail here, so a faint divider
    // cannot pass silently either way.
    EXPECT_TRUE (lift <= 3 || lift >= 10) << "ambiguous divider at " << boundary << ": " << lift;
    return lift >= 10;
}

TEST_F (PlaqueFixture, DividersStayClearOfTheLitCell)
{
    const auto unlit = snapshot();

    for (auto b : boundaries)
        EXPECT_TRUE (hasDivider (unlit, b, b - 3)) << b;

    plaque.isSelected = [] (int i) { return i == 2; };
    const auto chamber = snapshot();

    // With cell 2 lit, spanning columns 148 to 222, both of its dividers vanish. Their plain
    // reference columns are taken from the unlit neighbours on the outer side: 145 in cell 1 and
    // 225 in cell 3.
    EXPECT_TRUE (hasDivider (chamber, boundaries[0], boundaries[0] - 3));
    EXPECT_FALSE (hasDivider (chamber, boundaries[1], boundaries[1] - 3));
    EXPECT_FALSE (hasDivider (chamber, boundaries[2], boundaries[2] + 3));
    EXPECT_TRUE (hasDivider (chamber, boundaries[3], boundaries[3] - 3));
    EXPECT_TRUE (hasDivider (chamber, boundaries[4], boundaries[4] - 3));
}

TEST_F (PlaqueFixture, TheLitCellIsRedWithWhiteTextAndOthersStayDim)
{
    plaque.isSelected = [] (int i) { return i == 2; };
    const auto image = snapshot();

    // Face gradient from 0xffe01422 at y = 4.5 to 0xff7a0409 at y = 27.5, below the caption.
    const auto face = pixels::at (image, 185, 25);
    EXPECT_TRUE (pixels::near (face, juce::Colour (0xffe01422).interpolatedWith (juce::Colour (0xff7a0409), 21.0f / 23.0f), 4))
        << pixels::describe (face);

    // The lit CHAMBER caption is white, and the unlit ROOM caption uses suite::dim.
    const auto chamberInk = pixels::brightest (image, { 150, 9, 70, 14 });
    EXPECT_TRUE (pixels::near (chamberInk, juce::Colours::white, 10)) << pixels::describe (chamberInk);

    const auto roomInk = pixels::brightest (image, { 4, 9, 68, 14 });
    EXPECT_TRUE (pixels::near (roomInk, suite::dim, 12)) << pixels::describe (roomInk);
}

TEST_F (PlaqueFixture, HoverLightsAnUnselectedCellButNotTheSelectedOne)
{
    plaque.isSelected = [] (int i) { return i == 2; };
    const auto still = snapshot();

    // Hovering the selected cell draws nothing new.
    TestAccess::plaqueHover (plaque) = 2;
    EXPECT_TRUE (pixels::sameImage (snapshot(), still));

    TestAccess::plaqueHover (plaque) = 1;
    const auto overHall = snapshot();
    int outsideHall = 0;
    // Every pixel the hover changes must lie in HALL's columns, 75 to 148, and more than 100 must
    // change.
    const auto changed = pixels::forEachDifference (still, overHall, [&] (int x, int) { outsideHall += (x < 75 || x > 148) ? 1 : 0; });
    EXPECT_GT (changed, 100);
    EXPECT_EQ (outsideHall, 0);
}

TEST_F (PlaqueFixture, WithoutNamesOnlyThePlateIsDrawn)
{
    plaque.names.clear();
    plaque.isSelected = [] (int) { return true; };
    // Selection and hover are both set but must draw nothing once there are no names.
    TestAccess::plaqueHover (plaque) = 0;
    const auto image = snapshot();

    // The plate's gradient is vertical: any caption, divider or lit cell would break a row.
    for (int y = 4; y < 28; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (image, y, 8, 436)) << "row " << y;

    // More than 444 * 28 pixels are inked, so the plate covers more than 28 full rows of the 32.
    EXPECT_GT (pixels::inkCount (image, image.getBounds()), 444 * 28);
}

/** Records what a host would see of a parameter. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Values are recorded to 4 decimals and gestures as begin or end, in call order, so whole
    // sequences compare as lists of strings.
    void parameterValueChanged (int, float value) override { events.push_back ("value " + juce::String (value, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    std::vector<juce::String> events;
};

TEST (PlaqueBinding, APickIsOneHostGestureWithThePickedValueEvenWhenAlreadySelected)
{
    TarnProcessor processor;
    auto& type = *processor.apvts.getParameter ("type");
    HostView host;
    type.addListener (&host);

    // The expected text for choice 4, the fifth type name, normalised the way the parameter itself
    // does it.
    const auto darkValue = "value " + juce::String (type.convertTo0to1 (4.0f), 4);

    suite::pickChoice (type, 4);
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", darkValue, "end" }));
    EXPECT_TRUE (suite::isChoice (type, 4));
    EXPECT_FALSE (suite::isChoice (type, 3));

    // Picking the choice that is already selected sends the whole begin, value, end sequence
    // again.
    suite::pickChoice (type, 4);
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", darkValue, "end", "begin", darkValue, "end" }));

    // The listener is removed before host, declared after the processor, goes out of scope, so the
    // parameter keeps no pointer to it.
    type.removeListener (&host);
}

TEST (PlaqueBinding, SelectionFollowsTheRoundedPlainValue)
{
    TarnProcessor processor;
    auto& type = *processor.apvts.getParameter ("type");

    for (int i = 0; i < 6; ++i)
    {
        // Each index is set through its normalised value; isChoice must then be true for that
        // index alone.
        type.setValueNotifyingHost (type.convertTo0to1 ((float) i));

        for (int j = 0; j < 6; ++j)
            EXPECT_EQ (suite::isChoice (type, j), i == j) << i << " " << j;
    }
}
} // namespace
