#include "engine/TarnProcessor.h"

#include <cmath>

void TarnProcessor::Line::resize (int size)
{
    buffer.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

void TarnProcessor::Line::write (float x) noexcept
{
    buffer[(size_t) writeIndex] = x;
    writeIndex = (writeIndex + 1) % (int) buffer.size();
}

float TarnProcessor::Line::read (float d) const noexcept
{
    return readBehind (buffer, writeIndex, d);
}

float TarnProcessor::Line::readBehind (const std::vector<float>& buffer, int writeIndex, float d) noexcept
{
    const auto size = (int) buffer.size();
    auto p = (float) writeIndex - d;

    while (p < 0.0f)
        p += (float) size;

    const auto i = (int) p;
    const auto f = p - (float) i;
    const auto a = buffer[(size_t) (i % size)];
    const auto b = buffer[(size_t) ((i + 1) % size)];
    return a + (b - a) * f;
}

float TarnProcessor::Allpass::process (float x) noexcept
{
    const auto d = Line::readBehind (buffer, writeIndex, delay);
    const auto v = x + coeff * d;
    buffer[(size_t) writeIndex] = v;
    writeIndex = (writeIndex + 1) % (int) buffer.size();
    return d - coeff * v;
}

const TarnProcessor::Spec& TarnProcessor::spec (int index)
{
    static constexpr Spec specs[numTypes] {
        //  length diffusion damping early  spread  mod   gated
        { 0.55f, 0.62f, 0.45f, 0.85f, 0.55f, 0.6f, false }, // ROOM
        { 1.35f, 0.72f, 0.35f, 0.45f, 1.3f, 1.0f, false },  // HALL
        { 0.85f, 0.78f, 0.3f, 0.7f, 0.85f, 0.7f, false },   // CHAMBER
        { 0.7f, 0.85f, 0.12f, 0.15f, 0.4f, 1.3f, false },   // PLATE
        { 1.1f, 0.7f, 0.8f, 0.5f, 1.1f, 0.8f, false },      // DARK
        { 0.75f, 0.8f, 0.25f, 1.0f, 0.7f, 0.4f, true },     // GATED
    };
    return specs[index];
}

TarnProcessor::Voicing TarnProcessor::voice (const Spec& s, float sr, float size, float decay, float early,
                                             float mod, float width, int erLineSize) noexcept
{
    // Single precision and this exact order of operations: the sound is defined by them.
    Voicing v;
    v.sizeScale = (1.3f * size) * 0.01f + 0.35f;

    const auto decayTime = std::max (decay, 0.1f);

    for (size_t b = 0; b < 8; ++b)
    {
        v.tankLength[b] = (tankMs[b] * 0.001f) * sr * (s.lengthScale * v.sizeScale);
        // Each pass through line b loses its share of 60 dB over the decay time.
        v.feedback[b] = std::pow (10.0f, v.tankLength[b] * -3.0f / (decayTime * sr));
        v.damping[b] = juce::jlimit (0.0f, 0.95f, ((1.0f - v.feedback[b]) * 0.6f + 0.4f) * s.damping + 0.05f);
    }

    v.diffusion = s.diffusion;
    v.modDepth = ((mod * 0.01f) * s.modScale) * 0.0025f * sr;
    v.oscStep = 2.32477856f / sr;

    const auto tapCap = (float) (erLineSize - 4);
    static constexpr float channelSpread[2] { 1.0f, 1.13f };

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t k = 0; k < 10; ++k)
            v.tapDelay[ch][k] = std::min (erMs[k] * 0.001f * sr * s.earlySpread * (v.sizeScale * 0.4f + 0.6f) * channelSpread[ch],
                                          tapCap);

    const auto e = early * 0.01f;
    v.earlyGain = (e * 1.5f + 0.25f) * s.earlyLevel;
    v.tailGain = e * -0.8f + 1.1f;
    v.width = width * 0.01f;

    v.gated = s.gated;
    if (s.gated)
    {
        v.holdLength = (int) (std::min (decayTime * 0.25f, 0.6f) * sr);
        v.attackExponent = -1.0f / (0.002f * sr);
        v.releaseExponent = -1.0f / (0.08f * sr);
    }

    return v;
}
