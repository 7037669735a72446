#include "editor/TarnEditor.h"

#include "editor/EditorLayout.h"
#include "engine/TarnParameters.h"
#include "look/Fonts.h"
#include "look/Palette.h"

#include <cmath>
#include <cstdio>

using editorLayout::roundEven;

namespace
{
// Relative positions of the ten early reflections in the SPACE sketch.
constexpr float taps[] { 0.0f, 0.11f, 0.19f, 0.30f, 0.37f, 0.52f, 0.61f, 0.77f, 0.88f, 1.0f };

// The TONE graph's own filter designs: Q 0.7071 at a fixed 48 kHz, whatever the device runs at.
constexpr double displayRate = 48000.0;
constexpr float inverseQ = 1.41422713f;

juce::dsp::IIR::Coefficients<float>::Ptr displayHighPass (float fc)
{
    const auto n = std::tan (juce::MathConstants<float>::pi * fc / (float) displayRate);
    const auto c = 1.0f / (1.0f + n * inverseQ + n * n);
    return new juce::dsp::IIR::Coefficients<float> (c, -2.0f * c, c, 1.0f, 2.0f * c * (n * n - 1.0f), c * (1.0f - n * inverseQ + n * n));
}

juce::dsp::IIR::Coefficients<float>::Ptr displayLowPass (float fc)
{
    const auto n = 1.0f / std::tan (juce::MathConstants<float>::pi * fc / (float) displayRate);
    const auto c = 1.0f / (1.0f + n * inverseQ + n * n);
    return new juce::dsp::IIR::Coefficients<float> (c, 2.0f * c, c, 1.0f, 2.0f * c * (1.0f - n * n), c * (1.0f - n * inverseQ + n * n));
}

juce::String oneDecimal (float v, const char* unit)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.1f %s", (double) v, unit);
    return buffer;
}
} // namespace

float TarnEditor::paramValue (const char* id) const
{
    if (auto* raw = processor.apvts.getRawParameterValue (id))
        return raw->load();
    return 0.0f;
}

void TarnEditor::paintResponse (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto gx = area.getX() + 10.0f, gw = area.getWidth() - 20.0f;
    const auto gy = area.getY() + 12.0f, top = gy + 4.0f, bottom = gy + 88.0f, gh = 84.0f;

    const auto pd = paramValue (parameter_table::predelay.id) / 1000.0f;
    const auto decay = paramValue (parameter_table::decay.id);
    const auto s = paramValue (parameter_table::size.id) / 100.0f;
    const auto e = paramValue (parameter_table::early.id) / 100.0f;

    // The -20 dB and -40 dB lines of a 60 dB scale.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    if (gw > 0.0f)
    {
        g.fillRect (juce::Rectangle<float> (gx, (float) roundEven (top + gh * 20.0f / 60.0f), gw, 1.0f));
        g.fillRect (juce::Rectangle<float> (gx, (float) roundEven (top + gh * 40.0f / 60.0f), gw, 1.0f));
    }

    // A square-root time axis, which gives the early part room.
    const auto span = std::max (0.4f, 0.7f * decay + pd);
    auto xAt = [&] (float t) { return gx + gw * std::sqrt (juce::jlimit (0.0f, 1.0f, t / span)); };
    auto yAt = [&] (float level) { return top + gh * -juce::jlimit (-60.0f, 0.0f, level) / 60.0f; };

    const auto onset = pd + 0.01f + 0.05f * s;
    juce::Path line, fill;
    fill.startNewSubPath (xAt (onset), bottom);

    for (int i = 0; i <= 60; ++i)
    {
        const auto t = onset + (float) i * (span - onset) / 60.0f;
        const juce::Point<float> pt { xAt (t), yAt (-8.0f - 60.0f * (t - onset) / decay) };
        if (i == 0)
            line.startNewSubPath (pt);
        else
            line.lineTo (pt);
        fill.lineTo (pt);
    }

    fill.lineTo (gx + gw, bottom);
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient::vertical (suite::red.withAlpha ((juce::uint8) 0x59), gy, suite::red.withAlpha ((juce::uint8) 0x05), bottom));
    g.fillPath (fill);
    g.setColour (suite::red.withAlpha ((juce::uint8) 0x59));
    g.strokePath (line, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (suite::text);
    g.strokePath (line, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (suite::fire (juce::jlimit (0.0f, 1.0f, 0.6f + 0.4f * e)));
    const auto spacing = 0.012f + 0.07f * s;

    for (int i = 0; i < 10; ++i)
    {
        const auto t = pd + 0.004f + taps[i] * spacing;
        const auto y = yAt (-4.0f - 30.0f * (1.0f - e) - 1.8f * (float) i);
        g.fillRect (juce::Rectangle<float> (xAt (t) - 0.75f, y, 1.5f, bottom - y));
    }

    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (gx, top, 2.0f, 84.0f));

    g.setColour (suite::faint.brighter (0.4f));
    g.setFont (suite::font (9.5f, false, 0.0f));
    g.drawText (oneDecimal (span, "s"), juce::Rectangle<float> (gx + gw - 40.0f, gy, 40.0f, 11.0f), juce::Justification::centredRight, true);

    if (pd > 0.002f)
        g.drawText ("PRE", juce::Rectangle<float> (gx + 4.0f, bottom - 12.0f, 40.0f, 11.0f), juce::Justification::centredLeft, true);
}

void TarnEditor::paintTone (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto gx = area.getX() + 10.0f, gw = area.getWidth() - 20.0f;
    const auto top = area.getY() + 12.0f, gh = 88.0f, bottom = top + gh;

    // 100 Hz, 1 kHz and 10 kHz, and the 0 dB line.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    if (gh > 0.0f)
        for (auto f : { 0.232989997f, 0.56632334f, 0.899656653f })
            g.fillRect (juce::Rectangle<float> ((float) roundEven (gx + gw * f), top, 1.0f, gh));
    if (gw > 0.0f)
        g.fillRect (juce::Rectangle<float> (gx, (float) roundEven (top + gh * 6.0f / 36.0f), gw, 1.0f));

    // Limited to 20 kHz so that the tangent stays finite at the display rate.
    const auto highPass = displayHighPass (paramValue (parameter_table::lowcut.id));
    const auto lowPass = displayLowPass (std::min (paramValue (parameter_table::highcut.id), 20000.0f));

    auto xAt = [&] (float f) { return gx + gw * std::log (f / 20.0f) / std::log (1000.0f); };
    auto yAt = [&] (float level) { return top + gh * (6.0f - juce::jlimit (-30.0f, 6.0f, level)) / 36.0f; };

    juce::Path line, fill;

    for (int i = 0; i <= 90; ++i)
    {
        const auto f = 20.0f * std::pow (1000.0f, (float) i / 90.0f);
        const auto m = (float) (highPass->getMagnitudeForFrequency (f, displayRate) * lowPass->getMagnitudeForFrequency (f, displayRate));
        const auto level = m > 0.0f ? std::max (20.0f * std::log10 (m), -100.0f) : -100.0f;
        const juce::Point<float> pt { xAt (f), yAt (level) };

        if (i == 0)
        {
            line.startNewSubPath (pt);
            fill.startNewSubPath (pt.x, bottom);
        }
        else
        {
            line.lineTo (pt);
        }
        fill.lineTo (pt);
    }

    fill.lineTo (gx + gw, bottom);
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient::vertical (suite::red.withAlpha ((juce::uint8) 0x47), top, suite::red.withAlpha ((juce::uint8) 0), bottom));
    g.fillPath (fill);
    g.setColour (suite::red.withAlpha ((juce::uint8) 0x59));
    g.strokePath (line, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (suite::text);
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
