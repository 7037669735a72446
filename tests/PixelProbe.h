#pragma once

// Small helpers for tests that render real components and painters into images.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace pixels
{
/** A cleared (fully transparent) ARGB image. */
inline juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

/** Renders a drawing function into a fresh transparent image. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = blank (width, height);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Colour at (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

/** True when every ARGB channel differs by at most tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance
           && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

inline juce::String describe (juce::Colour c)
{
    return c.toDisplayString (true);
}

/** True when the pixels x0..x1-1 of row y are all the same. */
inline bool rowIsUniform (const juce::Image& image, int y, int x0, int x1)
{
    const auto first = image.getPixelAt (x0, y).getARGB();

    for (int x = x0 + 1; x < x1; ++x)
        if (image.getPixelAt (x, y).getARGB() != first)
            return false;

    return true;
}

/** Calls visit (x, y) for each pixel that differs between two images of the same size. */
inline int forEachDifference (const juce::Image& a, const juce::Image& b, const std::function<void (int, int)>& visit)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
            {
                ++count;
                visit (x, y);
            }

    return count;
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && forEachDifference (a, b, [] (int, int) {}) == 0;
}

/** The colour of the most opaque pixel in area: for text, the colour it was drawn in. */
inline juce::Colour inkColour (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::transparentBlack;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

/** The brightest pixel in area: for light text on an opaque ground, the colour it was drawn in. */
inline juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::black;
    int bestSum = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto sum = c.getRed() + c.getGreen() + c.getBlue();

            if (sum > bestSum)
            {
                best = c;
                bestSum = sum;
            }
        }

    return best;
}

/** How many pixels in area are not fully transparent. */
inline int inkCount (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++count;

    return count;
}

/** A mouse event at a local position of component, as the framework would deliver it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, false);
}

/** Counts the repaints a component asks for, without painting anything itself. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

    int count = 0;
};
} // namespace pixels
