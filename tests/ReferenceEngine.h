#pragma once

#include "engine/ModulationSine.h"
#include "engine/TarnProcessor.h"

#include <cmath>

namespace testing_support
{
namespace detail
{
inline void designReferenceFilters (TarnProcessor& p, float lowFreq, float highFreq)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    constexpr float q = 0.7f;
    const auto highDesign = (double) highFreq > 0.45 * p.sampleRate ? (float) (0.45 * p.sampleRate) : highFreq;

    *p.lowCut[0].coefficients = Design::makeHighPass (p.sampleRate, lowFreq, q);
    *p.highCut[0].coefficients = Design::makeLowPass (p.sampleRate, highDesign, q);
    *p.lowCut[1].coefficients = Design::makeHighPass (p.sampleRate, lowFreq, q);
    *p.highCut[1].coefficients = Design::makeLowPass (p.sampleRate, highDesign, q);
}
} // namespace detail

/** The signal flow in its plain per-sample form, over a processor's own state: the reference the
    engine's fast processBlock is held to. Slow on purpose; every step is written as the sound
    is defined, one sample and one line at a time. */
inline void referenceProcessBlock (TarnProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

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
    const auto typeIndex = juce::jlimit (0, TarnProcessor::numTypes - 1, juce::roundToInt (p.typeParam->load()));
    const auto v = TarnProcessor::voice (TarnProcessor::spec (typeIndex), sr, p.sizeParam->load(), p.decayParam->load(),
                                         p.earlyParam->load(), p.modParam->load(), p.widthParam->load(),
                                         (int) p.erLines[0].buffer.size());

    const auto lowFreq = p.lowcutParam->load();
    const auto highFreq = p.highcutParam->load();

    if (std::abs (lowFreq - p.lastLowCut) > 0.01f || std::abs (highFreq - p.lastHighCut) > 0.01f)
    {
        p.lastLowCut = lowFreq;
        p.lastHighCut = highFreq;
        detail::designReferenceFilters (p, p.lastLowCut, p.lastHighCut);
    }

    p.predelaySmoothed.setTargetValue (std::max (1.0f, p.predelayParam->load() * 0.001f * sr));
    p.mixSmoothed.setTargetValue (p.mixParam->load() * 0.01f);

    auto historyPos = p.historyWrite.load();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (last);
    const auto stereoOut = numChannels >= 2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pd = p.predelaySmoothed.getNextValue();
        const float dry[2] { left[i], right[i] };
        float y[2], r[2], u[2];

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto x = std::isfinite (dry[ch]) ? dry[ch] : 0.0f;

            p.preLines[ch].write (x);
            y[ch] = p.preLines[ch].read (pd);

            auto& er = p.erLines[ch];
            er.write (y[ch]);
            float sum = 0.0f;
            for (size_t k = 0; k < 10; ++k)
                sum += (k % 2 == 0 ? TarnProcessor::erGain[k] : -TarnProcessor::erGain[k]) * er.read (v.tapDelay[ch][k]);
            r[ch] = 0.35f * sum;

            auto a = y[ch] + 0.3f * r[ch];
            for (auto& ap : p.diffusers[ch])
            {
                ap.coeff = v.diffusion;
                a = ap.process (a);
            }
            u[ch] = a;
        }

        std::array<float, 8> o;
        for (size_t b = 0; b < 8; ++b)
        {
            p.lfoPhase[b] += (1.0f + 0.13f * (float) b) * v.oscStep;
            if (p.lfoPhase[b] > 6.28318548f)
                p.lfoPhase[b] -= 6.28318548f;

            const auto maxDelay = (float) ((int) p.tank[b].buffer.size() - 8);
            const auto d = std::min (std::max (v.tankLength[b] + modulationSine (p.lfoPhase[b]) * v.modDepth, 8.0f), maxDelay);
            const auto tapped = p.tank[b].read (d);
            p.dampState[b] = tapped + v.damping[b] * (p.dampState[b] - tapped);
            o[b] = p.dampState[b] * v.feedback[b];
        }

        const auto f = 0.25f * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]);
        for (size_t b = 0; b < 8; ++b)
            p.tank[b].write (o[b] - f + 0.5f * u[b % 2]);

        auto tailL = 0.5f * (o[0] - o[2] + o[4] - o[6]);
        auto tailR = 0.5f * (o[1] - o[3] + o[5] - o[7]);

        if (v.gated)
        {
            const auto level = std::max (std::abs (y[0]), std::abs (y[1]));
            const auto c = std::exp (level > p.gateEnv ? v.attackExponent : v.releaseExponent);
            p.gateEnv = level + (p.gateEnv - level) * c;

            if (p.gateEnv > 0.02f)
                p.gateHold = v.holdLength;
            else if (p.gateHold > 0)
                --p.gateHold;

            const auto target = p.gateHold > 0 ? 1.0f : 0.0f;
            p.gateGain += (target - p.gateGain) * (target > p.gateGain ? 0.02f : 0.0015f);
            tailL *= p.gateGain;
            tailR *= p.gateGain;
        }

        auto wetL = tailL * v.tailGain + r[0] * v.earlyGain;
        auto wetR = tailR * v.tailGain + r[1] * v.earlyGain;

        const auto mid = (wetL + wetR) * 0.5f;
        const auto side = (wetL - wetR) * 0.5f * v.width;
        wetL = p.highCut[0].processSample (p.lowCut[0].processSample (mid + side));
        wetR = p.highCut[1].processSample (p.lowCut[1].processSample (mid - side));

        const auto m = p.mixSmoothed.getNextValue();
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
