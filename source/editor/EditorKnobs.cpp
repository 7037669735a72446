/*
 * Builds and places the editor's nine rotary knobs from one table. setUpKnobs copies each spec
 * into the matching knobs entry, styles the slider and binds it to its parameter. layOutKnobs
 * turns each centre and radius into a square of even-rounded bounds. formatValue and valueText
 * turn a parameter value into readout text.
 */
#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"

#include "engine/TarnParameters.h"

#include <cmath>

namespace
{
// One knob: its parameter id, caption and tooltip, its centre and radius in design units, and
// whether it is drawn large.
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
constexpr KnobSpec knobSpecs[] {
    { parameter_table::predelay.id, "PRE-DELAY", "Time before the reverb starts", 74, 548, 20, false },
    { parameter_table::size.id, "SIZE", "Size of the space", 174, 548, 20, false },
    { parameter_table::early.id, "EARLY", "Balance between early reflections and the tail", 274, 548, 20, false },
    { parameter_table::decay.id, "DECAY", "How long the tail lasts (RT60)", 420, 510, 52, true },
    { parameter_table::mix.id, "MIX", "Blend of the reverb with the dry signal", 562, 510, 32, true },
    { parameter_table::lowcut.id, "LOW CUT", "Cuts the lows of the reverb (keeps the kick clean)", 673, 548, 20, false },
    { parameter_table::highcut.id, "HIGH CUT", "Cuts the highs of the reverb", 748, 548, 20, false },
    { parameter_table::mod.id, "MOD", "Movement in the tail: less metallic, more lush", 823, 548, 20, false },
    { parameter_table::width.id, "WIDTH", "Stereo width of the reverb", 898, 548, 20, false },
};

// A 270 degree sweep with the gap at the bottom.
constexpr float rotaryStart = 3.92699099f;
constexpr float rotaryEnd = 8.63938046f;

} // namespace

void TarnEditor::setUpKnobs()
{
    // Each spec fills the knob at the same index, so the table and the knobs array must stay the
    // same length.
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
        // getRawParameterValue gives null for an id the state does not hold.
        knobParams[i] = processor.apvts.getRawParameterValue (knob.id);

        auto& s = knob.slider;
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // true stops the rotation at both ends, so a drag cannot wrap from maximum to minimum.
        s.setRotaryParameters (rotaryStart, rotaryEnd, true);
        s.setLookAndFeel (&look);
        s.setTooltip (spec.tooltip);
        s.getProperties().set ("big", spec.big);
        addAndMakeVisible (s);

        // Only a parameter the state knows gets an attachment and a double-click default;
        // otherwise the slider stays unbound.
        if (auto* parameter = processor.apvts.getParameter (knob.id))
        {
            knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, knob.id, s);
            // The default is normalised, so it is converted back into the range the attachment
            // gives the slider.
            s.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        }

        // Readouts and graphs are the editor's own painting: a turn repaints those it moves.
        s.onValueChange = [this] {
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
        // Example: DECAY, radius 52, gives half 63.24 and side 126.48, so its bounds are 357, 447,
        // 126, 126. A small knob of radius 20 gets side 56.
        const auto half = knob.big ? knob.radius * 1.12f + 5.0f : knob.radius + 8.0f;
        const auto side = 2.0f * half;
        knob.slider.setBounds (roundEven (knob.x - side / 2.0f), roundEven (knob.y - side / 2.0f), roundEven (side), roundEven (side));
    }
}

juce::String TarnEditor::formatValue (const juce::String& id, float v)
{
    // A parameter in the table uses that table's own readout.
    if (const auto* parameter = parameter_table::find (id))
        return parameter_table::readout (*parameter, v);

    // Not a continuous control: the bare whole number, as for a percentage.
    return juce::String ((int) std::nearbyint (v)) + " %";
}

juce::String TarnEditor::valueText (const juce::String& id) const
{
    if (auto* raw = processor.apvts.getRawParameterValue (id))
        return formatValue (id, raw->load());

    // For an id the state lacks, the readout is empty.
    return {};
}
