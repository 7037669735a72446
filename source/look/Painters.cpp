/*
 * Free painting helpers for panels, chrome lines and the logo. paintPanel draws panelBody, then
 * paintPanelGlow, then panelEdgeAndTitle. paintPanelFrame draws the same layers without the glow,
 * so a cached frame with the glow drawn over it gives the same picture. panelFrameBounds and
 * logoGlowBounds report the area each part may cover. Glow amounts are clamped and then eased
 * through smoothstep.
 */
#include "look/Painters.h"

#include "look/Art.h"
#include "look/Fonts.h"
#include "look/Palette.h"

namespace suite
{
namespace
{
    // The cubic ease-in-out for e in 0..1, which callers clamp first. For example, e = 0.5 gives
    // 0.5 and e = 0.25 gives 0.15625.
    float smoothstep (float e)
    {
        return e * e * (3.0f - 2.0f * e);
    }

    void panelBody (juce::Graphics& g, juce::Rectangle<float> r)
    {
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The shadow is 1 px wider on each side and shifted 2 px down, so it hangs 4 px below the
        // panel's bottom.
        g.fillRoundedRectangle ({ x - 1.0f, y + 2.0f, juce::jmax (0.0f, w + 2.0f), juce::jmax (0.0f, h + 2.0f) }, 8.0f);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xe0141416), y, juce::Colour (0xf0080808), y + h));
        g.fillRoundedRectangle (r, 7.0f);
    }

    void panelEdgeAndTitle (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title)
    {
        chromeEdge (g, r, 7.0f, 1.2f);

        if (title.isEmpty())
            return;

        const auto x = r.getX(), y = r.getY();
        const auto titleFont = font (13.0f, true, 0.14f);
        g.setFont (titleFont);
        g.setColour (text);
        // The title band lies entirely above the panel, from 25 px to 7 px above its top.
        g.drawText (title, juce::Rectangle<float> (x + 2.0f, y - 25.0f, r.getWidth(), 18.0f), juce::Justification::centredLeft, true);

        // The underline runs 30 px past the measured title width and fades from red to transparent
        // along that length.
        const auto underline = textWidth (titleFont, title) + 30.0f;
        g.setGradientFill (juce::ColourGradient::horizontal (red, x + 2.0f, red.withAlpha (0.0f), x + 2.0f + underline));
        g.fillRect (juce::Rectangle<float> (x + 2.0f, y - 6.0f, underline, 1.5f));
    }
} // namespace

void paintPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, float glow)
{
    panelBody (g, r);
    paintPanelGlow (g, r, glow);
    panelEdgeAndTitle (g, r, title);
}

void paintPanelFrame (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title)
{
    panelBody (g, r);
    panelEdgeAndTitle (g, r, title);
}

int panelGlowAlpha (float glow)
{
    // The outline only starts to show once the glow passes 0.2.
    const auto s = smoothstep (juce::jlimit (0.0f, 1.0f, (glow - 0.2f) / 0.8f));
    // Glow at or below 0.2 gives -1, meaning no outline. Glow 0.6 gives s = 0.5 and an alpha of
    // 0.175 × 255 ≈ 45, and glow 1 gives ≈ 89.
    return s > 0.01f ? red.withAlpha (0.35f * s).getAlpha() : -1;
}

void paintPanelGlow (juce::Graphics& g, juce::Rectangle<float> r, float glow)
{
    if (const auto alpha = panelGlowAlpha (glow); alpha >= 0)
    {
        g.setColour (red.withAlpha ((juce::uint8) alpha));
        // The 2.5 px inset keeps the outline inside the chrome edge, so the two never overlap.
        g.drawRoundedRectangle ({ r.getX() + 2.5f, r.getY() + 2.5f, juce::jmax (0.0f, r.getWidth() - 5.0f), juce::jmax (0.0f, r.getHeight() - 5.0f) }, 5.5f, 1.0f);
    }
}

juce::Rectangle<float> panelFrameBounds (juce::Rectangle<float> r, const juce::String& title)
{
    // The title sits up to 25 above and its underline, as long as the uncut title, may reach
    // past the panel's right; the shadow hangs 4 below. A margin for the edges' smoothing.
    auto right = r.getRight() + 3.0f;
    if (title.isNotEmpty())
        right = juce::jmax (right, r.getX() + 2.0f + textWidth (font (13.0f, true, 0.14f), title) + 30.0f + 1.0f);
    // 28 px above covers the 25 px title plus a margin. The extra 35 px of height covers those 28,
    // the shadow's 4 px below and 3 px of margin.
    return { r.getX() - 3.0f, r.getY() - 28.0f, right - (r.getX() - 3.0f), r.getHeight() + 35.0f };
}

void chromeEdge (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness)
{
    // The gradient is vertical, since both points share x = 0. It runs from light at the top
    // through dark bands to a mid grey at the bottom.
    juce::ColourGradient metal (juce::Colour (0xffd9d9dc), 0.0f, r.getY(), juce::Colour (0xff3a3a3e), 0.0f, r.getBottom(), false);
    metal.addColour (0.18, juce::Colour (0xff77787c));
    metal.addColour (0.55, juce::Colour (0xff2a2a2d));
    metal.addColour (0.85, juce::Colour (0xff6d6e72));

    g.setGradientFill (metal);
    g.drawRoundedRectangle (r, cornerSize, thickness);
}

void chromeRule (juce::Graphics& g, float x1, float x2, float y, float alpha)
{
    const auto clear = juce::Colour (0x00ffffff);
    const auto shoulder = juce::Colour (0xff6d6e72).withAlpha (0.8f * alpha);

    // The rule is transparent at both ends, brightest in the middle and muted at 20% and 80%.
    juce::ColourGradient metal (clear, x1, 0.0f, clear, x2, 0.0f, false);
    metal.addColour (0.2, shoulder);
    metal.addColour (0.5, juce::Colour (0xffbdbec2).withAlpha (alpha));
    metal.addColour (0.8, shoulder);

    const auto length = x2 - x1;
    g.setGradientFill (metal);
    g.fillRect (juce::Rectangle<float> (x1, y, length, 1.0f));

    g.setColour (juce::Colours::black.withAlpha (0.6f * alpha));
    // The shadow line lies 1 px below the rule and covers only its middle 80%.
    g.fillRect (juce::Rectangle<float> (x1 + 0.1f * length, y + 1.0f, 0.8f * length, 1.0f));
}

float logoGlowAlpha (float glow)
{
    // The alpha is 0.18 for glow up to 0.1 and rises smoothly to 0.73 at glow 1.
    return 0.18f + 0.55f * smoothstep (juce::jlimit (0.0f, 1.0f, (glow - 0.1f) / 0.9f));
}

void paintLogoGlow (juce::Graphics& g, juce::Rectangle<float> area, float glow)
{
    const juce::Point<float> c { area.getCentreX(), area.getCentreY() + 6.0f };

    juce::Graphics::ScopedSaveState saved (g);
    // Squashing y to 0.36 about c turns the round gradient disc into a flat ellipse. The saved
    // state undoes the transform afterwards.
    g.addTransform (juce::AffineTransform::scale (1.0f, 0.36f, c.x, c.y));
    g.setGradientFill (juce::ColourGradient (red.withAlpha (logoGlowAlpha (glow)), c, juce::Colours::transparentBlack, c.translated (170.0f, 0.0f), true));
    // The gradient's radius of 170 equals half the 340 px disc, so it fades out exactly at the
    // disc's rim.
    g.fillEllipse (juce::Rectangle<float> (340.0f, 340.0f).withCentre (c));
}

juce::Rectangle<float> logoGlowBounds (juce::Rectangle<float> area)
{
    // This matches the squashed disc: 340 × 0.36 = 122.4 tall. It adds 2 px in each direction and
    // is centred on the same point 6 px below the area's centre.
    return juce::Rectangle<float> (342.0f, 0.36f * 340.0f + 2.0f).withCentre ({ area.getCentreX(), area.getCentreY() + 6.0f });
}

void paintLogoImage (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& logo = art (Art::logo);

    if (logo.isValid())
        g.drawImage (logo, area, juce::RectanglePlacement::centred);
}

void paintLogo (juce::Graphics& g, juce::Rectangle<float> area, float glow)
{
    paintLogoGlow (g, area, glow);
    // The image is drawn at full opacity whatever opacity the graphics context held before.
    g.setOpacity (1.0f);
    paintLogoImage (g, area);
}
} // namespace suite
