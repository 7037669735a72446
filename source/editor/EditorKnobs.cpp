#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"

#include <cstdio>

namespace
{
struct KnobSpec
{
    const char* id;
    const char* label;
    const char* tooltip;
    float x, y, radius;
    bool big;
};

// The three SPACE knobs on the left, the two large ones in the middle, the four TONE knobs
// on the right; this is also the order of the editor's children.
constexpr KnobSpec knobSpecs[]{
    { "predelay", "PRE-DELAY", "Time before the reverb starts", 74, 548, 20, false },
    { "size", "SIZE", "Size of the space", 174, 548, 20, false },
    { "early", "EARLY", "Balance between early reflections and the tail", 274, 548, 20, false },
    { "decay", "DECAY", "How long the tail lasts (RT60)", 420, 510, 52, true },
    { "mix", "MIX", "Blend of the reverb with the dry signal", 562, 510, 32, true },
    { "lowcut", "LOW CUT", "Cuts the lows of the reverb (keeps the kick clean)", 673, 548, 20, false },
    { "highcut", "HIGH CUT", "Cuts the highs of the reverb", 748, 548, 20, false },
    { "mod", "MOD", "Movement in the tail: less metallic, more lush", 823, 548, 20, false },
    { "width", "WIDTH", "Stereo width of the reverb", 898, 548, 20, false },
};

// A 270 degree sweep with the gap at the bottom.
constexpr float rotaryStart = 3.92699099f;
constexpr float rotaryEnd = 8.63938046f;

juce::String whole (float v, const char* unit)
{
    return juce::String ((int) std::nearbyint (v)) + " " + unit;
}

juce::String fixed (double v, int decimals, const char* unit)
{
    // printf rounds the exact binary value correctly, which is what a readout should show.
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f %s", decimals, v, unit);
    return buffer;
}
} // namespace

void TarnEditor::setUpKnobs()
{
    static_assert (std::size (knobSpecs) == std::tuple_size<decltype (knobs)>::value);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = knobSpecs[i];
        auto& knob = knobs[i];

        knob.id = spec.id;
        knob.label = spec.label;
        knob.x = spec.x;
        knob.y = spec.y;
        knob.radius = spec.radius;
        knob.big = spec.big;

        auto& s = knob.slider;
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRotaryParameters (rotaryStart, rotaryEnd, true);
        s.setLookAndFeel (&look);
        s.setTooltip (spec.tooltip);
        s.getProperties().set ("big", spec.big);
        addAndMakeVisible (s);

        if (auto* parameter = processor.apvts.getParameter (knob.id))
        {
            knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, knob.id, s);
            s.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        }

        // Readouts and graphs are the editor's own painting: a turn repaints those it moves.
        s.onValueChange = [this]
        {
            juce::RectangleList<int> areas;
            changedParameterViews (areas);
            repaintAreas (areas);
        };
    }
}

void TarnEditor::layOutKnobs()
{
    using editorLayout::roundEven;

    for (auto& knob : knobs)
    {
        const auto half = knob.big ? knob.radius * 1.12f + 5.0f : knob.radius + 8.0f;
        const auto side = 2.0f * half;
        knob.slider.setBounds (roundEven (knob.x - side / 2.0f), roundEven (knob.y - side / 2.0f), roundEven (side), roundEven (side));
    }
}

juce::String TarnEditor::formatValue (const juce::String& id, float v)
{
    if (id == "predelay")
        return whole (v, "ms");

    if (id == "decay")
        return v < 10.0f ? fixed (v, 1, "s") : whole (v, "s");

    if (id == "lowcut" || id == "highcut")
    {
        if (v < 1000.0f)
            return whole (v, "Hz");

        return fixed (v / 1000.0f, v < 10000.0f ? 2 : 1, "kHz");
    }

    return whole (v, "%");
}

juce::String TarnEditor::valueText (const juce::String& id) const
{
    if (auto* raw = processor.apvts.getRawParameterValue (id))
        return formatValue (id, raw->load());

    return {};
}
