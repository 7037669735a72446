// The nine knobs: where they sit, that each drives its parameter and follows it, the
// double-click reset as one host gesture, the readout texts, and the repaint on a turn.

#include "EditorHarness.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

using namespace editor_testing;

namespace
{
// One expected row for each knob, in the editor's own order.
struct KnobRow
{
    const char* id;
    const char* label;
    juce::Rectangle<int> bounds;
    bool big;
};

// Small knobs get radius + 8 on each side; the large ones radius x 1.12 + 5.
const KnobRow knobRows[] {
    { "predelay", "PRE-DELAY", { 46, 520, 56, 56 }, false },
    { "size", "SIZE", { 146, 520, 56, 56 }, false },
    { "early", "EARLY", { 246, 520, 56, 56 }, false },
    { "decay", "DECAY", { 357, 447, 126, 126 }, true },
    { "mix", "MIX", { 521, 469, 82, 82 }, true },
    { "lowcut", "LOW CUT", { 645, 520, 56, 56 }, false },
    { "highcut", "HIGH CUT", { 720, 520, 56, 56 }, false },
    { "mod", "MOD", { 795, 520, 56, 56 }, false },
    { "width", "WIDTH", { 870, 520, 56, 56 }, false },
};

/** Counts the repaints of the whole component. */
} // namespace

TEST (EditorKnobs, TableGivesIdsLabelsBoundsAndLook)
{
    Harness h;
    auto& e = *h.editor;

    // Knobs and rows are paired by position, so the table's order must follow the editor's.
    for (size_t i = 0; i < e.knobs.size(); ++i)
    {
        const auto& row = knobRows[i];
        auto& knob = e.knobs[i];
        SCOPED_TRACE (row.id);
        EXPECT_EQ (knob.id, row.id);
        EXPECT_EQ (knob.label, row.label);
        EXPECT_EQ (knob.big, row.big);
        EXPECT_EQ (knob.slider.getBounds(), row.bounds);
        // The look and feel reads the "big" property to decide how to draw a knob.
        EXPECT_EQ ((bool) knob.slider.getProperties()["big"], row.big);
        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FLOAT_EQ (knob.slider.getRotaryParameters().startAngleRadians, 3.92699099f);
        EXPECT_FLOAT_EQ (knob.slider.getRotaryParameters().endAngleRadians, 8.63938046f);
        EXPECT_TRUE (knob.slider.getRotaryParameters().stopAtEnd);
        EXPECT_EQ (&knob.slider.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&e.look));
        EXPECT_TRUE (knob.slider.getTooltip().isNotEmpty());
        EXPECT_NE (knob.attachment, nullptr);
    }

    EXPECT_EQ (e.knobs[3].slider.getTooltip(), "How long the tail lasts (RT60)");
}

TEST (EditorKnobs, EveryKnobDrivesItsParameterAndFollowsIt)
{
    Harness h;

    for (auto& knob : h.editor->knobs)
    {
        SCOPED_TRACE (knob.id);
        auto* parameter = h.processor.apvts.getParameter (knob.id);
        const auto range = parameter->getNormalisableRange();

        // Knob to parameter.
        const auto turned = range.convertFrom0to1 (0.8f);
        knob.slider.setValue (turned, juce::sendNotificationSync);
        EXPECT_NEAR (*h.processor.apvts.getRawParameterValue (knob.id), turned, 1.0e-3f * (range.end - range.start));

        // Parameter (as a host sets it) to knob.
        const auto hosted = range.convertFrom0to1 (0.25f);
        // Set through the parameter as a host would, checking the opposite direction from the knob
        // turn above.
        testing_support::setParam (h.processor, knob.id, hosted);
        EXPECT_NEAR (knob.slider.getValue(), hosted, 1.0e-3f * (range.end - range.start));

        // The knob has the parameter's range.
        EXPECT_NEAR (knob.slider.getMinimum(), range.start, 1.0e-6);
        EXPECT_NEAR (knob.slider.getMaximum(), range.end, 1.0e-6);
    }
}

TEST (EditorKnobs, DoubleClickResetsToTheDefaultAsOneCompleteGesture)
{
    Harness h;

    for (auto& knob : h.editor->knobs)
    {
        SCOPED_TRACE (knob.id);
        auto* parameter = h.processor.apvts.getParameter (knob.id);
        // The parameter is moved off its default before the log exists, so this move's own events
        // are not counted.
        parameter->setValueNotifyingHost (0.9f);

        GestureLog log (h.processor);
        const auto index = parameterIndex (h.processor, knob.id);
        // A double-click at (10, 10) inside the slider triggers its reset.
        knob.slider.mouseDoubleClick (pixels::mouseAt (knob.slider, { 10.0f, 10.0f }));

        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-5f);
        // Exactly one begin and one end: the reset reaches the host as a single gesture.
        EXPECT_EQ (log.begins[(size_t) index], 1);
        EXPECT_EQ (log.ends[(size_t) index], 1);
        EXPECT_GE (log.changes[(size_t) index], 1);
    }
}

TEST (EditorKnobs, ReadoutTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // The rows pin the rounding rules: frequencies under 1000 Hz print whole hertz, then two
    // decimals in kilohertz below 10 kHz and one decimal from 10 kHz up; decay prints one decimal
    // below 10 s and whole seconds from 10 s up.
    const Case cases[] {
        { "lowcut", 999.6f, "1000 Hz" }, // the kilohertz test looks at the unrounded value
        { "lowcut", 1000.0f, "1.00 kHz" },
        { "lowcut", 20.0f, "20 Hz" },
        { "lowcut", 120.0f, "120 Hz" },
        { "highcut", 9999.0f, "10.00 kHz" },
        { "highcut", 10000.0f, "10.0 kHz" },
        { "highcut", 20000.0f, "20.0 kHz" },
        { "highcut", 1234.0f, "1.23 kHz" },
        { "decay", 0.2f, "0.2 s" },
        { "decay", 9.96f, "10.0 s" },
        { "decay", 10.0f, "10 s" },
        { "decay", 12.34f, "12 s" },
        { "decay", 20.0f, "20 s" },
        { "decay", 2.25f, "2.2 s" }, // exactly 2.25: halves to even
        { "predelay", 0.0f, "0 ms" },
        { "predelay", 12.5f, "12 ms" }, // halves to even
        { "predelay", 13.5f, "14 ms" },
        { "predelay", 250.0f, "250 ms" },
        { "mix", 100.0f, "100 %" },
        { "width", 0.0f, "0 %" },
        { "size", 60.4f, "60 %" },
        { "early", 34.5f, "34 %" },
        { "mod", 99.5f, "100 %" },
    };

    // formatValue is static, so no editor is needed here.
    for (const auto& c : cases)
        EXPECT_EQ (TarnEditor::formatValue (c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST (EditorKnobs, ReadoutsFollowTheParameters)
{
    Harness h;
    auto& e = *h.editor;

    // Defaults of the parameter set.
    EXPECT_EQ (e.valueText ("predelay"), "12 ms");
    EXPECT_EQ (e.valueText ("decay"), "2.2 s");
    EXPECT_EQ (e.valueText ("lowcut"), "120 Hz");
    EXPECT_EQ (e.valueText ("highcut"), "9.00 kHz");
    EXPECT_EQ (e.valueText ("mix"), "30 %");

    // Host-style sets must show up in the readouts with no tick in between.
    testing_support::setParam (h.processor, "mix", 100.0f);
    testing_support::setParam (h.processor, "width", 0.0f);
    testing_support::setParam (h.processor, "decay", 20.0f);
    EXPECT_EQ (e.valueText ("mix"), "100 %");
    EXPECT_EQ (e.valueText ("width"), "0 %");
    EXPECT_EQ (e.valueText ("decay"), "20 s");
}

TEST (EditorKnobs, ATurnRepaintsItsKnobAndReadoutAtOnce)
{
    Harness h;
    auto& e = *h.editor;

    for (auto& knob : e.knobs)
    {
        // Turns to the minimum unless the knob already sits there, so every knob's value really
        // changes.
        const auto far = knob.slider.getValue() > knob.slider.getMinimum() ? knob.slider.getMinimum() : knob.slider.getMaximum();
        const auto areas = repaintsDuring (e, [&] { knob.slider.setValue (far, juce::sendNotificationSync); });

        // The readout's middle, below the knob; the rest of the editor stays as it was.
        const auto readoutY = knob.big ? knob.y + 1.12f * knob.radius + 18.0f : knob.y + knob.radius + 26.0f;
        // The readout's middle lies below the knob's centre: 1.12 x radius + 18 for a big knob,
        // radius + 26 for a small one.
        EXPECT_TRUE (areas.containsPoint (juce::Point<float> (knob.x, readoutY).toInt())) << knob.id;
        EXPECT_TRUE (areas.containsRectangle (knob.slider.getBounds())) << knob.id;
        // Point (480, 250) is in the middle band, which a knob turn must not repaint.
        EXPECT_FALSE (areas.containsPoint ({ 480, 250 })) << knob.id << ": the band does not change";
    }
}

TEST (EditorKnobs, ATurnChangesTheReadoutInTheNextPicture)
{
    Harness h;
    auto& decay = h.editor->knobs[3];
    // The strip just under the decay knob, whose bounds end at y 573.
    const auto readout = juce::Rectangle<int> (350, 575, 140, 20);

    // The two snapshots are taken with no tick between them, so the readout must change on the
    // turn alone.
    const auto before = h.snapshot();
    decay.slider.setValue (20.0, juce::sendNotificationSync);
    const auto after = h.snapshot();

    int changed = 0;
    for (int y = readout.getY(); y < readout.getBottom(); ++y)
        for (int x = readout.getX(); x < readout.getRight(); ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

    // More than 20 pixels of the strip differ, enough to rule out a text that stayed the same.
    EXPECT_GT (changed, 20);
    EXPECT_EQ (h.editor->valueText ("decay"), "20 s");
}
