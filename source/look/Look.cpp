/*
 * Draws rotary sliders as knobs. drawRotarySlider turns the slider's properties into a Knob and
 * hands the work to the static paintKnob, so a knob can also be drawn without a slider. paintKnob
 * picks the large or small KnobGeometry, derives the face radius r from the bounds, and draws the
 * layers chosen by Knob::parts from the bottom up. The track comes first. The middle layer
 * follows: the value arc, the shadow, the rotated face and the hover disc. The pointer comes last.
 */
#include "look/Look.h"

#include "look/Art.h"
#include "look/Palette.h"

namespace suite
{
namespace
{
    /** Sizes of a knob as proportions of its face radius r, except the track width. */
    struct KnobGeometry
    {
        // The track's radius grows linearly with r. A large knob with r = 50 gets 54. A small knob
        // with r = 32 gets 36, because of its fixed 4 px offset.
        float arcRadius (float r) const { return arcScale * r + arcOffset; }

        float arcScale, arcOffset;
        float trackWidth;
        // These are fractions of r along the value direction where the pointer line begins and
        // ends.
        float pointerStart, pointerEnd; // also the hover disc factor
        float pointerWidth;
    };

    static constexpr KnobGeometry largeKnob { 1.08f, 0.0f, 3.4f, 0.08f, 0.34f, 0.05f };
    static constexpr KnobGeometry smallKnob { 1.0f, 4.0f, 2.6f, 0.12f, 0.46f, 0.09f };

    // The value arc is cut into this many strokes so that each one can take its own shade of the
    // fire ramp.
    static constexpr int arcSegments = 28;

    juce::Path arc (juce::Point<float> c, float radius, float from, float to)
    {
        juce::Path p;
        // The angles are sorted so that an arc whose value lies below its origin, with to less
        // than from, still covers the same span.
        p.addCentredArc (c.x, c.y, radius, radius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
        return p;
    }

    void stroke (juce::Graphics& g, const juce::Path& p, float width, juce::PathStrokeType::EndCapStyle cap)
    {
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, cap));
    }
} // namespace

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();

    Knob knob;
    knob.hovered = slider.isMouseOverOrDragging();
    knob.big = (bool) properties.getWithDefault ("big", false);
    // The property is read as a double and then narrowed, so a stored origin of 0.5 gives 0.5f.
    knob.origin = (float) (double) properties.getWithDefault ("origin", 0.0);
    knob.parts = (int) properties.getWithDefault ("parts", (int) Knob::all);

    paintKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPos, rotaryStartAngle, rotaryEndAngle,
               knob, art (knob.big ? Art::knob : Art::knobsmall));
}

void Look::paintKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float sliderPos,
                      float startAngle, float endAngle, const Knob& knob, const juce::Image& face)
{
    const auto& geometry = knob.big ? largeKnob : smallKnob;
    const auto halfSize = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    // The large knob leaves room for its 1.08r arc and its track. For halfSize 60, r = 55 / 1.12 ≈
    // 49.1 and the arc radius is ≈ 53. The small knob uses r = halfSize - 8, so halfSize 40 gives
    // r = 32.
    const auto r = knob.big ? (halfSize - 5.0f) / 1.12f : halfSize - 8.0f;
    const auto arcRadius = geometry.arcRadius (r);
    const auto trackWidth = geometry.trackWidth;
    const auto c = bounds.getCentre();

    // a1 is the angle of the value and a0 the angle of the origin. With a range from -2.4 to 2.4
    // and sliderPos 0.75, a1 = 1.2.
    const auto a1 = startAngle + sliderPos * (endAngle - startAngle);
    const auto a0 = startAngle + knob.origin * (endAngle - startAngle);

    if ((knob.parts & Knob::track) != 0)
    {
        const auto track = arc (c, arcRadius, startAngle, endAngle);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // A black stroke 2 px wider goes down first, so the dark track shows a thin outline around
        // it.
        stroke (g, track, trackWidth + 2.0f, juce::PathStrokeType::rounded);
        g.setColour (juce::Colour (0xff2c0c0e));
        stroke (g, track, trackWidth, juce::PathStrokeType::rounded);
    }

    if ((knob.parts & Knob::middle) != 0)
    {
        // When the value sits on its origin there is no arc to draw, and this also avoids a
        // zero-length path.
        if (std::abs (a1 - a0) > 0.01f)
        {
            // Brighter the further the value sits from the origin, relative to the longer side.
            const auto k = juce::jmin (1.0f, std::abs (sliderPos - knob.origin)
                                                 / juce::jmax (1.0f - knob.origin, knob.origin, 0.05f));

            // This is a wide, faint glow under the segments. Its alpha runs from 0.16 at k = 0 to
            // 0.32 at k = 1.
            g.setColour (fire (0.55f + 0.45f * k).withAlpha (0.16f + 0.16f * k));
            stroke (g, arc (c, arcRadius, a0, a1), 3.4f * trackWidth, juce::PathStrokeType::rounded);

            // m scales the brightness of every segment. For example, k = 0.5 gives m = 0.75.
            const auto m = 0.4f + 0.7f * k;

            for (int i = 0; i < arcSegments; ++i)
            {
                const auto from = a0 + (a1 - a0) * (float) i / (float) arcSegments;
                const auto to = a0 + (a1 - a0) * (float) (i + 1) / (float) arcSegments;
                const auto isLast = i == arcSegments - 1;

                // Brightness rises from the origin end towards the value end. With m = 1.1, the
                // last segment reaches 1.1, which is clamped to 1.
                g.setColour (fire (juce::jlimit (0.0f, 1.0f, (0.2f + 0.8f * (float) (i + 1) / (float) arcSegments) * m)));
                // Butt caps keep the joins between segments seamless. Only the far end, at the
                // value, gets a rounded cap.
                stroke (g, arc (c, arcRadius, from, to), trackWidth,
                        isLast ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt);
            }
        }

        // The shadow sits 0.15r below the centre and fades to transparent at radius r, so it shows
        // mostly below the face.
        const juce::Point<float> shadowCentre { c.x, c.y + 0.15f * r };
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), shadowCentre,
                                                 juce::Colours::transparentBlack, shadowCentre.translated (r, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.3f * r, 2.3f * r).withCentre ({ c.x, c.y + 0.12f * r }));

        // The face is scaled and rotated, so high-quality resampling keeps its edges smooth.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (face.isValid())
        {
            // Upright at the middle of the range, turning with the value.
            const auto iw = (float) face.getWidth();
            const auto ih = (float) face.getHeight();
            // turn is zero when the value lies halfway through the angle range, so the face is
            // upright there.
            const auto turn = a1 - (startAngle + endAngle) / 2.0f;
            // The image is first moved so that its centre is at the origin, then scaled so its
            // width equals the diameter 2r, then rotated, and finally moved to the knob's centre.
            g.drawImageTransformed (face, juce::AffineTransform::translation (-iw / 2.0f, -ih / 2.0f)
                                              .scaled (2.0f * r / iw)
                                              .rotated (turn)
                                              .translated (c));
        }

        if (knob.hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            // The hover disc is sized from pointerEnd. For the large knob it is 2.2 × 0.34 × r ≈
            // 0.75r across.
            const auto diameter = 2.2f * geometry.pointerEnd * r;
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (c));
        }
    }

    if ((knob.parts & Knob::pointer) == 0)
        return;

    // Angle 0 points straight up, since screen y grows downward, and angles increase clockwise.
    const juce::Point<float> direction { std::sin (a1), -std::cos (a1) };
    juce::Path pointer;
    pointer.startNewSubPath (c + direction * (geometry.pointerStart * r));
    pointer.lineTo (c + direction * (geometry.pointerEnd * r));

    // The pointer is never thinner than 2 px, even on a tiny knob.
    const auto thickness = juce::jmax (2.0f, geometry.pointerWidth * r);
    g.setColour (red.withAlpha (knob.hovered ? 0.75f : 0.5f));
    // A translucent red stroke 2.6 times as wide is drawn under the white core to form its glow.
    stroke (g, pointer, 2.6f * thickness, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::white);
    stroke (g, pointer, thickness, juce::PathStrokeType::rounded);
}
} // namespace suite
