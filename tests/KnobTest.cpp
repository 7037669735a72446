// The knob look: track, fire arc, shadow, rotating face, hover highlight and pointer.

#include "look/Art.h"
#include "look/Look.h"
#include "look/Palette.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;
const juce::Colour trackColour { 0xff2c0c0e };

// A large knob in a 100 x 100 area: centre (50, 50), face radius 45 / 1.12, arc radius 1.08 times that.
constexpr int size = 100;
constexpr float faceRadius = 45.0f / 1.12f;
constexpr float arcRadius = 1.08f * faceRadius;
const juce::Point<float> centre { 50.0f, 50.0f };

float angleAt (float sliderPos)
{
    return startAngle + sliderPos * (endAngle - startAngle);
}

/** The pixel under the arc at a slider position. */
juce::Colour arcPixel (const juce::Image& image, float sliderPos)
{
    const auto a = angleAt (sliderPos);
    const auto p = centre + juce::Point<float> (std::sin (a), -std::cos (a)) * arcRadius;
    return pixels::at (image, (int) std::floor (p.x), (int) std::floor (p.y));
}

/** A face that is clear except for a green dot near its top rim. */
juce::Image testFace()
{
    return pixels::render (100, 100, [] (juce::Graphics& g) {
        g.setColour (juce::Colours::lime);
        g.fillEllipse (42.0f, 6.0f, 16.0f, 16.0f);
    });
}

juce::Image knob (float sliderPos, suite::Look::Knob k, const juce::Image& face)
{
    return pixels::render (size, size, [&] (juce::Graphics& g) {
        suite::Look::paintKnob (g, { 0.0f, 0.0f, (float) size, (float) size }, sliderPos, startAngle, endAngle, k, face);
    });
}

const suite::Look::Knob bigKnob { true, 0.0f, false };
const suite::Look::Knob bigHovered { true, 0.0f, true };

bool isGreen (juce::Colour c)
{
    return c.getGreen() > 150 && c.getRed() < 100 && c.getBlue() < 100;
}

/** A real slider set up as the editor sets up its knobs, drawn with the look. */
struct KnobSlider : ::testing::Test
{
    KnobSlider()
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (0.0, 1.0);
        slider.setLookAndFeel (&look);
        slider.setBounds (0, 0, size, size);
        slider.getProperties().set ("big", true);
    }

    ~KnobSlider() override { slider.setLookAndFeel (nullptr); }

    juce::Image snapshot (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    }

    suite::Look look;
    juce::Slider slider;
};

TEST_F (KnobSlider, AtTheMinimumShowsOnlyTheTrackOnTheArc)
{
    const auto image = snapshot (0.0);

    for (auto pos : { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f })
        EXPECT_TRUE (pixels::near (arcPixel (image, pos), trackColour, 3)) << pos << " " << pixels::describe (arcPixel (image, pos));
}

TEST_F (KnobSlider, AtTheMaximumTheArcRunsFromDarkRedToTheBrightestFire)
{
    const auto image = snapshot (1.0);

    // Middle of segment 0, of segment 13 and of the last one, segment 27.
    const struct
    {
        float sliderPos;
        juce::Colour expected;
    } segments[] {
        { 0.5f / 28.0f, suite::fire ((0.2f + 0.8f / 28.0f) * 1.1f) },
        { 13.5f / 28.0f, suite::fire ((0.2f + 0.8f * 14.0f / 28.0f) * 1.1f) },
        { 27.5f / 28.0f, suite::fire (1.0f) },
    };

    for (const auto& s : segments)
        EXPECT_TRUE (pixels::near (arcPixel (image, s.sliderPos), s.expected, 3))
            << s.sliderPos << ": " << pixels::describe (arcPixel (image, s.sliderPos)) << " vs " << pixels::describe (s.expected);
}

TEST_F (KnobSlider, OriginPropertyStartsTheArcWhereItSays)
{
    const struct
    {
        double origin, value;
        float probe;
        bool lit;
    } cases[] {
        { 0.0, 0.75, 0.25f, true },  // without an origin the arc grows from the start
        { 0.5, 0.75, 0.25f, false }, // from the middle: nothing left of the middle ...
        { 0.5, 0.75, 0.6f, true },   // ... and lit between the middle and the value
        { 0.5, 0.25, 0.4f, true },   // the value below the origin lights the other side
        { 0.5, 0.25, 0.75f, false },
        { 0.5, 0.5, 0.5f, false }, // no distance from the origin, no arc
    };

    for (const auto& c : cases)
    {
        slider.getProperties().set ("origin", c.origin);
        const auto pixel = arcPixel (snapshot (c.value), c.probe);
        EXPECT_EQ (! pixels::near (pixel, trackColour, 3), c.lit)
            << "origin " << c.origin << " value " << c.value << " probe " << c.probe << ": " << pixels::describe (pixel);
    }

    // Half-way from the origin the arc is only half as bright: its last segment is fire (0.75).
    slider.getProperties().set ("origin", 0.5);
    const auto last = arcPixel (snapshot (0.75), 0.75f - 0.25f / 56.0f);
    EXPECT_TRUE (pixels::near (last, suite::fire (0.75f), 3)) << pixels::describe (last);
}

TEST_F (KnobSlider, DrawsWithTheArtworkFaceChosenByTheBigProperty)
{
    const auto asBig = snapshot (0.3);
    EXPECT_TRUE (pixels::sameImage (asBig, knob (0.3f, bigKnob, suite::art (suite::Art::knob))));

    slider.getProperties().remove ("big");
    const auto asSmall = snapshot (0.3);
    EXPECT_TRUE (pixels::sameImage (asSmall, knob (0.3f, { false, 0.0f, false }, suite::art (suite::Art::knobsmall))));
    EXPECT_FALSE (pixels::sameImage (asBig, asSmall));
}

TEST (KnobFace, StandsUprightAtMidTravelAndTurnsWithTheValue)
{
    const auto face = testFace();

    // The dot sits 0.72 of the face radius from the centre.
    const auto upright = knob (0.5f, bigKnob, face);
    EXPECT_TRUE (isGreen (pixels::at (upright, 50, 21)));
    EXPECT_FALSE (isGreen (pixels::at (upright, 50, 79)));

    // At the maximum the face has turned 135 degrees clockwise.
    const auto turned = knob (1.0f, bigKnob, face);
    EXPECT_TRUE (isGreen (pixels::at (turned, 70, 70)));
    EXPECT_FALSE (isGreen (pixels::at (turned, 50, 21)));
}

TEST (KnobFace, MissingImageLeavesOutOnlyTheFace)
{
    const auto withFace = knob (0.3f, bigKnob, testFace());
    const auto without = knob (0.3f, bigKnob, juce::Image());

    int outsideFace = 0;
    const auto changed = pixels::forEachDifference (withFace, without, [&] (int x, int y) {
        outsideFace += centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > faceRadius + 1.0f ? 1 : 0;
    });

    EXPECT_GT (changed, 50);
    EXPECT_EQ (outsideFace, 0);
}

TEST (KnobHover, ChangesOnlyTheDiscAndThePointerGlow)
{
    const auto face = testFace();
    const auto plain = knob (0.5f, bigKnob, face);
    const auto hovered = knob (0.5f, bigHovered, face);

    // At mid travel the pointer runs straight up from the centre, up to 0.34 r.
    const auto discRadius = 1.1f * 0.34f * faceRadius;
    const juce::Line<float> pointer { centre.x, centre.y - 0.08f * faceRadius, centre.x, centre.y - 0.34f * faceRadius };
    const auto glowReach = 1.3f * 2.0f;

    int elsewhere = 0;
    const auto changed = pixels::forEachDifference (plain, hovered, [&] (int x, int y) {
        const juce::Point<float> p { (float) x + 0.5f, (float) y + 0.5f };
        juce::Point<float> onLine;
        const auto inDisc = centre.getDistanceFrom (p) <= discRadius + 1.0f;
        const auto inGlow = pointer.getDistanceFromPoint (p, onLine) <= glowReach + 1.0f;
        elsewhere += (inDisc || inGlow) ? 0 : 1;
    });

    EXPECT_GT (changed, 100);
    EXPECT_EQ (elsewhere, 0);
}

TEST (KnobHover, RaisesThePointerGlowFromHalfToThreeQuarters)
{
    // Without a face the pixels beside the pointer hold only the shadow, the disc and the glow.
    // Pixel (48, 41) lies wholly in the glow beside the pointer's white core at mid travel;
    // at the minimum the pointer points elsewhere, leaving what lies under the glow.
    const juce::Image none;
    const auto under = knob (0.0f, bigKnob, none);
    const auto underHovered = knob (0.0f, bigHovered, none);
    const auto plain = knob (0.5f, bigKnob, none);
    const auto hovered = knob (0.5f, bigHovered, none);

    const auto expectPlain = pixels::at (under, 48, 41).overlaidWith (suite::red.withAlpha (0.5f));
    const auto expectHovered = pixels::at (underHovered, 48, 41).overlaidWith (suite::red.withAlpha (0.75f));

    EXPECT_TRUE (pixels::near (pixels::at (plain, 48, 41), expectPlain, 3))
        << pixels::describe (pixels::at (plain, 48, 41)) << " vs " << pixels::describe (expectPlain);
    EXPECT_TRUE (pixels::near (pixels::at (hovered, 48, 41), expectHovered, 3))
        << pixels::describe (pixels::at (hovered, 48, 41)) << " vs " << pixels::describe (expectHovered);

    // The white core itself looks the same either way.
    EXPECT_EQ (pixels::at (plain, 49, 41).getARGB(), 0xffffffffu);
    EXPECT_EQ (pixels::at (hovered, 49, 41).getARGB(), 0xffffffffu);
}

TEST (KnobArc, NeedsMoreThanOneHundredthOfARadianFromTheOrigin)
{
    // Where the arc starts, away from the pointer, only the value arc's glow can change a pixel.
    const auto range = endAngle - startAngle;
    const auto bare = arcPixel (knob (0.0f, bigKnob, {}), 0.0f);
    EXPECT_EQ (arcPixel (knob (0.0099f / range, bigKnob, {}), 0.0f).getARGB(), bare.getARGB());
    EXPECT_NE (arcPixel (knob (0.0102f / range, bigKnob, {}), 0.0f).getARGB(), bare.getARGB());
}
} // namespace
