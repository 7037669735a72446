#include "engine/TarnProcessor.h"

#include <cmath>

namespace
{
constexpr float oscillatorRadiansPerSecond = 2.32477856f; // 2π × 0.37 Hz, the slowest line's oscillator
constexpr float maxModDepthSeconds = 0.0025f;             // modulation amplitude at full mod and a mod scale of 1
constexpr float minDecaySeconds = 0.1f;
constexpr float maxDamping = 0.95f; // one-pole coefficient
constexpr float gateHoldShareOfDecay = 0.25f;
constexpr float gateMaxHoldSeconds = 0.6f;
constexpr float gateAttackSeconds = 0.002f; // envelope time constants
constexpr float gateReleaseSeconds = 0.08f;
} // namespace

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
    const auto sizeScale = (1.3f * size) * 0.01f + 0.35f;

    const auto decayTime = std::max (decay, minDecaySeconds);

    for (size_t b = 0; b < 8; ++b)
    {
        v.tankLength[b] = (tankMs[b] * 0.001f) * sr * (s.lengthScale * sizeScale);
        // Each pass through line b loses its share of 60 dB (a factor of 10^-3) over the decay time.
        v.feedback[b] = std::pow (10.0f, v.tankLength[b] * -3.0f / (decayTime * sr));
        v.damping[b] = juce::jlimit (0.0f, maxDamping, ((1.0f - v.feedback[b]) * 0.6f + 0.4f) * s.damping + 0.05f);
    }

    v.diffusion = s.diffusion;
    v.modDepth = ((mod * 0.01f) * s.modScale) * maxModDepthSeconds * sr;
    v.oscStep = oscillatorRadiansPerSecond / sr;

    const auto tapCap = (float) (erLineSize - 4);
    static constexpr float channelSpread[2] { 1.0f, 1.13f }; // the right channel's taps come later

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t k = 0; k < 10; ++k)
            v.tapDelay[ch][k] = std::min (erMs[k] * 0.001f * sr * s.earlySpread * (sizeScale * 0.4f + 0.6f) * channelSpread[ch],
                                          tapCap);

    const auto e = early * 0.01f;
    v.earlyGain = (e * 1.5f + 0.25f) * s.earlyLevel;
    v.tailGain = e * -0.8f + 1.1f;
    v.width = width * 0.01f;

    v.gated = s.gated;
    if (s.gated)
    {
        v.holdLength = (int) (std::min (decayTime * gateHoldShareOfDecay, gateMaxHoldSeconds) * sr);
        v.attackExponent = -1.0f / (gateAttackSeconds * sr);
        v.releaseExponent = -1.0f / (gateReleaseSeconds * sr);
    }

    return v;
}
