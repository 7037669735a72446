#pragma once

#include "engine/ModulationSine.h"
#include "EngineProbe.h"

#include <cmath>

namespace testing_support
{
namespace reference
{
    // The sound's tables and voicing records, written out here on their own so that a fault in the
    // engine's copy shows as a difference instead of being shared.
    struct TypeRecord
    {
        float lengthScale, diffusion, damping, earlyLevel, earlySpread, modScale;
        bool gated;
    };

    constexpr TypeRecord types[6] {
        { 0.55f, 0.62f, 0.45f, 0.85f, 0.55f, 0.6f, false }, // ROOM
        { 1.35f, 0.72f, 0.35f, 0.45f, 1.3f, 1.0f, false },  // HALL
        { 0.85f, 0.78f, 0.3f, 0.7f, 0.85f, 0.7f, false },   // CHAMBER
        { 0.7f, 0.85f, 0.12f, 0.15f, 0.4f, 1.3f, false },   // PLATE
        { 1.1f, 0.7f, 0.8f, 0.5f, 1.1f, 0.8f, false },      // DARK
        { 0.75f, 0.8f, 0.25f, 1.0f, 0.7f, 0.4f, true },     // GATED
    };

    constexpr float tankMs[8] { 29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.1f, 73.3f };
    constexpr float erMs[10] { 4.3f, 7.9f, 11.7f, 16.1f, 19.3f, 23.9f, 29.1f, 35.3f, 41.9f, 47.3f };
    constexpr float erGain[10] { 0.9f, 0.75f, 0.7f, 0.6f, 0.52f, 0.45f, 0.38f, 0.3f, 0.24f, 0.18f };

    /** What one block derives from the parameters, one formula per line, in single precision. */
    struct BlockValues
    {
        float length[8], feedback[8], damping[8];
        float diffusion, modDepth, oscStep;
        float tapDelay[2][10];
        float earlyGain, tailGain, width;
        bool gated;
        int holdLength;
        float attackExponent, releaseExponent;
    };

    inline BlockValues blockValues (int type, float sr, float size, float decay, float early, float mod, float width,
                                    int erLineSize)
    {
        const auto& s = types[type];
        BlockValues v {};
        const auto sizeScale = (1.3f * size) * 0.01f + 0.35f;
        const auto decayTime = std::max (decay, 0.1f);

        for (int b = 0; b < 8; ++b)
        {
            v.length[b] = (tankMs[b] * 0.001f) * sr * (s.lengthScale * sizeScale);
            v.feedback[b] = std::pow (10.0f, v.length[b] * -3.0f / (decayTime * sr));
            v.damping[b] = std::min (std::max (((1.0f - v.feedback[b]) * 0.6f + 0.4f) * s.damping + 0.05f, 0.0f), 0.95f);
        }

        v.diffusion = s.diffusion;
        v.modDepth = ((mod * 0.01f) * s.modScale) * 0.0025f * sr;
        v.oscStep = 2.32477856f / sr;

        for (int k = 0; k < 10; ++k)
        {
            const auto left = erMs[k] * 0.001f * sr * s.earlySpread * (sizeScale * 0.4f + 0.6f);
            v.tapDelay[0][k] = std::min (left, (float) (erLineSize - 4));
            v.tapDelay[1][k] = std::min (left * 1.13f, (float) (erLineSize - 4));
        }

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

    /** The two second-order cut filters, from their bilinear-transform formulas with Q = 0.7. */
    inline std::array<float, 6> highPass (float sr, float f)
    {
        const auto invQ = 1.42857146f;
        const auto k = std::tan (3.14159274f * f / sr);
        const auto c = 1.0f / (1.0f + invQ * k + k * k);
        return { c, -2.0f * c, c, 1.0f, 2.0f * c * (k * k - 1.0f), c * (1.0f - invQ * k + k * k) };
    }

    inline std::array<float, 6> lowPass (float sr, float f)
    {
        const auto invQ = 1.42857146f;
        const auto n = 1.0f / std::tan (3.14159274f * f / sr);
        const auto c = 1.0f / (1.0f + invQ * n + n * n);
        return { c, 2.0f * c, c, 1.0f, 2.0f * c * (1.0f - n * n), c * (1.0f - invQ * n + n * n) };
    }

    constexpr float diffuserMs[4] { 4.77f, 3.59f, 12.73f, 9.31f };
} // namespace reference

/** Prepares a processor for a rate the way the sound is defined to start: every line sized,
    cleared and at slot 0, the diffusers' whole-sample delays, the oscillators' starting
    phases, the filters, the gate and the smoothers. Done without the processor's own
    prepareToPlay, so that a fault there shows against it. */
inline void referencePrepare (TarnProcessor& p, double sr)
{
    TarnProcessor::TestProbe n (p);
    p.sampleRate = sr;

    const auto size = [] (std::vector<float>& buffer, int& writeIndex, int length) {
        buffer.assign ((size_t) std::max (4, length), 0.0f);
        writeIndex = 0;
    };

    for (auto& line : n.preLines)
        size (line.buffer, line.writeIndex, (int) (0.26 * sr) + 8);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t stage = 0; stage < 4; ++stage)
        {
            const auto ms = reference::diffuserMs[stage];
            auto& ap = n.diffusers[ch][stage];
            size (ap.buffer, ap.writeIndex, (int) (sr * 1.6 * ms / 1000.0) + 8);
            const auto spreadMs = (ch == 0 ? 1.0f : 1.07f) * ms;
            ap.delay = (float) (int) ((double) spreadMs * 0.001 * sr);
        }

    for (auto& line : n.erLines)
        size (line.buffer, line.writeIndex, (int) (0.104 * sr) + 8);

    for (size_t b = 0; b < 8; ++b)
    {
        size (n.tank[b].buffer, n.tank[b].writeIndex, (int) (sr * 2.7 * reference::tankMs[b] / 1000.0) + 64);
        n.dampState[b] = 0.0f;
        n.lfoPhase[b] = (float) b * 0.785f;
    }

    for (auto* filter : { &n.lowCut[0], &n.lowCut[1], &n.highCut[0], &n.highCut[1] })
        filter->reset();

    n.lastLowCut = n.lastHighCut = -1.0f;
    n.gateEnv = 0.0f;
    n.gateGain = 1.0f;
    n.gateHold = 0;

    n.mixSmoothed.reset (sr, 0.03);
    n.mixSmoothed.setCurrentAndTargetValue (p.mixParam->load() / 100.0f);
    n.predelaySmoothed.reset (sr, 0.1);
    n.predelaySmoothed.setCurrentAndTargetValue (p.predelayParam->load() * 0.001f * (float) sr);
}

/** The signal flow in its plain per-sample form, over a processor's own state: the reference the
    engine's fast processBlock is held to. Slow on purpose; every step is written as the sound
    is defined, one sample and one line at a time, and the block's values and filter designs
    come from the formulas above, not from the engine's. */
inline void referenceProcessBlock (TarnProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    TarnProcessor::TestProbe n (p);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto last = std::min (numChannels, 2) - 1;
    p.inPeakL.store (buffer.getMagnitude (0, 0, numSamples));
    p.inPeakR.store (buffer.getMagnitude (last, 0, numSamples));

    const auto sr = (float) p.sampleRate;
    const auto typeIndex = std::min (std::max ((int) std::lround (p.typeParam->load()), 0), 5);
    const auto v = reference::blockValues (typeIndex, sr, p.sizeParam->load(), p.decayParam->load(), p.earlyParam->load(),
                                           p.modParam->load(), p.widthParam->load(), (int) n.erLines[0].buffer.size());

    const auto lowFreq = p.lowcutParam->load();
    const auto highFreq = p.highcutParam->load();

    if (std::abs (lowFreq - n.lastLowCut) > 0.01f || std::abs (highFreq - n.lastHighCut) > 0.01f)
    {
        n.lastLowCut = lowFreq;
        n.lastHighCut = highFreq;
        const auto highDesign = (double) n.lastHighCut > 0.45 * p.sampleRate ? (float) (0.45 * p.sampleRate) : n.lastHighCut;
        *n.lowCut[0].coefficients = reference::highPass (sr, n.lastLowCut);
        *n.highCut[0].coefficients = reference::lowPass (sr, highDesign);
        *n.lowCut[1].coefficients = reference::highPass (sr, n.lastLowCut);
        *n.highCut[1].coefficients = reference::lowPass (sr, highDesign);
    }

    n.predelaySmoothed.setTargetValue (std::max (1.0f, p.predelayParam->load() * 0.001f * sr));
    n.mixSmoothed.setTargetValue (p.mixParam->load() * 0.01f);

    auto historyPos = p.historyWrite.load();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (last);
    const auto stereoOut = numChannels >= 2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pd = n.predelaySmoothed.getNextValue();
        const float dry[2] { left[i], right[i] };
        float y[2], r[2], u[2];

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto x = std::isfinite (dry[ch]) ? dry[ch] : 0.0f;

            n.preLines[ch].write (x);
            y[ch] = n.preLines[ch].read (pd);

            auto& er = n.erLines[ch];
            er.write (y[ch]);
            float sum = 0.0f;
            for (size_t k = 0; k < 10; ++k)
                sum += (k % 2 == 0 ? reference::erGain[k] : -reference::erGain[k]) * er.read (v.tapDelay[ch][k]);
            r[ch] = 0.35f * sum;

            auto a = y[ch] + 0.3f * r[ch];
            for (auto& ap : n.diffusers[ch])
            {
                ap.coeff = v.diffusion;
                a = ap.process (a);
            }
            u[ch] = a;
        }

        std::array<float, 8> o;
        for (size_t b = 0; b < 8; ++b)
        {
            n.lfoPhase[b] += (1.0f + 0.13f * (float) b) * v.oscStep;
            if (n.lfoPhase[b] > 6.28318548f)
                n.lfoPhase[b] -= 6.28318548f;

            const auto maxDelay = (float) ((int) n.tank[b].buffer.size() - 8);
            const auto d = std::min (std::max (v.length[b] + modulationSine (n.lfoPhase[b]) * v.modDepth, 8.0f), maxDelay);
            const auto tapped = n.tank[b].read (d);
            n.dampState[b] = tapped + v.damping[b] * (n.dampState[b] - tapped);
            o[b] = n.dampState[b] * v.feedback[b];
        }

        const auto f = 0.25f * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]);
        for (size_t b = 0; b < 8; ++b)
            n.tank[b].write (o[b] - f + 0.5f * u[b % 2]);

        auto tailL = 0.5f * (o[0] - o[2] + o[4] - o[6]);
        auto tailR = 0.5f * (o[1] - o[3] + o[5] - o[7]);

        if (v.gated)
        {
            const auto level = std::max (std::abs (y[0]), std::abs (y[1]));
            const auto c = std::exp (level > n.gateEnv ? v.attackExponent : v.releaseExponent);
            n.gateEnv = level + (n.gateEnv - level) * c;

            if (n.gateEnv > 0.02f)
                n.gateHold = v.holdLength;
            else if (n.gateHold > 0)
                --n.gateHold;

            const auto target = n.gateHold > 0 ? 1.0f : 0.0f;
            n.gateGain += (target - n.gateGain) * (target > n.gateGain ? 0.02f : 0.0015f);
            tailL *= n.gateGain;
            tailR *= n.gateGain;
        }

        auto wetL = tailL * v.tailGain + r[0] * v.earlyGain;
        auto wetR = tailR * v.tailGain + r[1] * v.earlyGain;

        const auto mid = (wetL + wetR) * 0.5f;
        const auto side = (wetL - wetR) * 0.5f * v.width;
        wetL = n.highCut[0].processSample (n.lowCut[0].processSample (mid + side));
        wetR = n.highCut[1].processSample (n.lowCut[1].processSample (mid - side));

        const auto m = n.mixSmoothed.getNextValue();
        const auto wetGain = std::sin (m * 1.57079637f);
        const auto dryGain = std::cos (m * 1.57079637f);

        if (stereoOut)
        {
            left[i] = dry[0] * dryGain + wetL * wetGain;
            right[i] = dry[1] * dryGain + wetR * wetGain;
        }
        else
        {
            left[i] = dry[0] * dryGain + 0.5f * (wetL + wetR) * wetGain;
        }

        p.historyRing[(size_t) historyPos].store (0.5f * (wetL + wetR), std::memory_order_relaxed);
        historyPos = (historyPos + 1) & (TarnProcessor::historySize - 1);
    }

    p.historyWrite.store (historyPos);
    p.outPeakL.store (buffer.getMagnitude (0, 0, numSamples));
    p.outPeakR.store (buffer.getMagnitude (last, 0, numSamples));
}
} // namespace testing_support
