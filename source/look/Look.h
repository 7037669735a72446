#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace suite
{
/** The knob look: a rotating knob face over a dark track, a segmented fire-coloured value
    arc, a drop shadow, a hover highlight and a glowing pointer. Only rotary sliders change.

    Slider properties read on every draw: "big" (bool, default false) picks the large face
    and geometry; "origin" (0..1, default 0) is the slider position the value arc grows from;
    "parts" (int, default Knob::all) picks which Knob::Parts to draw.
*/
class Look : public juce::LookAndFeel_V4
{
public:
    /** The per-knob inputs of one drawing, as read from a slider. */
    struct Knob
    {
        bool big = false;
        float origin = 0.0f;
        bool hovered = false;
        /** Which layers to draw, bottom to top: a picture kept of a knob holds the middle
            ones alone, whose rounding over a transparent image matches drawing them. */
        enum Parts
        {
            track = 1,
            middle = 2,
            pointer = 4,
            all = 7
        };
        int parts = all;
    };

    ~Look() override = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Draws one knob in bounds; face may be invalid, which leaves out only the face. */
    static void paintKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos,
                           float startAngle, float endAngle, const Knob& knob, const juce::Image& face);
};
} // namespace suite
