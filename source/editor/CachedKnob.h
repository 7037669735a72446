#pragma once

#include "look/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that keeps the middle layers of its knob (the value arc, shadow and face) as a
    translucent image of device pixels and copies it while nothing they depend on has changed:
    its value, hover, enablement, size, the device scale and where its corner falls inside a
    device pixel. They are stroked from dozens of arcs and a resampled face, while the
    backdrop under the knob is repainted on every frame.

    The image is premultiplied over transparent black, so copying it blends as drawing would,
    within rounding. Where the slider's look is not suite::Look, the graphics context is not
    the software renderer, its transform rotates or skews, or the value arc's segments are
    shorter than a device pixel, the slider is drawn directly. */
class CachedKnob : public juce::Slider
{
public:
    ~CachedKnob() override = default;

    void paint (juce::Graphics&) override;

    /** Off, every paint draws the knob afresh (for comparing the two). */
    bool useCache = true;

private:
    bool keepsItsPicture (float scale);
    void paintParts (juce::Graphics&, int parts);

    struct Key
    {
        double position = -1.0;
        double origin = 0.0;
        bool hovered = false, enabled = false;
        int width = 0, height = 0;
        juce::AffineTransform device; // scale and sub-pixel offset of the image's corner

        bool operator== (const Key&) const;
    };

    juce::Image image;
    Key drawnKey;
};
