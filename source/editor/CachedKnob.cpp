#include "editor/CachedKnob.h"

#include <cmath>
#include <optional>

namespace
{
// The renderer keeps its transform to itself; a pointer to the protected member, named
// through a derived class, reads it without touching its state.
struct TransformOf : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform read (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return (renderer.*(&TransformOf::stack))->transform.getTransform();
    }
};

std::optional<juce::AffineTransform> deviceTransform (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return std::nullopt;

    const auto t = TransformOf::read (*renderer);
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat00 != t.mat11)
        return std::nullopt;

    return t;
}
} // namespace

bool CachedKnob::Key::operator== (const Key& other) const
{
    return position == other.position && origin == other.origin && hovered == other.hovered
           && enabled == other.enabled && width == other.width && height == other.height && device == other.device;
}

void CachedKnob::paint (juce::Graphics& g)
{
    // Only the knob look draws its layers apart.
    const auto layered = dynamic_cast<suite::Look*> (&getLookAndFeel()) != nullptr;
    const auto transform = useCache && layered ? deviceTransform (g) : std::nullopt;
    if (! transform || ! keepsItsPicture (transform->mat00))
    {
        juce::Slider::paint (g);
        return;
    }

    // Device pixels covered by the slider, and the part of a pixel its corner sits in.
    const auto scale = transform->mat00;
    const auto device = getLocalBounds().toFloat().transformedBy (*transform).getSmallestIntegerContainer();
    const auto fraction = juce::AffineTransform::scale (scale).translated (transform->mat02 - (float) device.getX(),
                                                                           transform->mat12 - (float) device.getY());

    Key key;
    key.position = valueToProportionOfLength (getValue());
    key.origin = (double) getProperties().getWithDefault ("origin", 0.0);
    key.hovered = isMouseOverOrDragging();
    key.enabled = isEnabled();
    key.width = getWidth();
    key.height = getHeight();
    key.device = fraction;

    if (! image.isValid() || ! (key == drawnKey))
    {
        if (image.isValid() && image.getWidth() == device.getWidth() && image.getHeight() == device.getHeight())
            image.clear (image.getBounds());
        else
            image = juce::Image (juce::Image::ARGB, juce::jmax (1, device.getWidth()), juce::jmax (1, device.getHeight()), true);

        juce::Graphics ig (image);
        ig.addTransform (fraction);
        paintParts (ig, suite::Look::Knob::middle);
        drawnKey = key;
    }

    paintParts (g, suite::Look::Knob::track);

    {
        // Back to the slider's units: the copy lands on whole device pixels, so it is not resampled.
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) device.getX(), (float) device.getY())
                                           .followedBy (transform->inverted()));
    }

    // The track's translucent edge under an opaque one, and a thin diagonal pointer whose edges
    // round differently at another device offset, come out some levels apart from a kept
    // picture; both are a few strokes, drawn where they land as without the cache.
    paintParts (g, suite::Look::Knob::pointer);
}

bool CachedKnob::keepsItsPicture (float scale)
{
    // Segments of the value arc shorter than a device pixel pile their edges into the same
    // pixels, whose rounding over a transparent picture drifts a few levels from drawing them.
    // An arc about 0.8 of the half size out, 28 segments over a 270 degree sweep.
    const auto position = valueToProportionOfLength (getValue());
    const auto origin = (double) getProperties().getWithDefault ("origin", 0.0);
    const auto halfSize = 0.5 * juce::jmin (getWidth(), getHeight());
    const auto segment = std::abs (position - origin) * 4.712 * 0.8 * halfSize * scale / 28.0;
    return std::abs (position - origin) < 0.002 || segment >= 1.0;
}

void CachedKnob::paintParts (juce::Graphics& g, int parts)
{
    getProperties().set ("parts", parts);
    juce::Slider::paint (g);
    getProperties().remove ("parts");
}
