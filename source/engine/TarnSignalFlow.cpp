#include "engine/TarnProcessor.h"

#include <cmath>

void TarnProcessor::designFilters (float lowFreq, float highFreq) noexcept
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    constexpr float q = 0.7f;

    // The design frequency is capped well below Nyquist so the bilinear warp stays sane.
    const auto highDesign = (double) highFreq > 0.45 * sampleRate ? (float) (0.45 * sampleRate) : highFreq;

    // Overwritten in place: a new coefficient object would allocate on the audio thread.
    *lowCut[0].coefficients = Design::makeHighPass (sampleRate, lowFreq, q);
    *highCut[0].coefficients = Design::makeLowPass (sampleRate, highDesign, q);
    *lowCut[1].coefficients = Design::makeHighPass (sampleRate, lowFreq, q);
    *highCut[1].coefficients = Design::makeLowPass (sampleRate, highDesign, q);
}

void TarnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Audio thread: parameters are read once through their atomic raw values, coefficients are
    // derived once per block, and nothing here allocates, locks or makes a system call.
    //
    // Topology, per channel: input -> pre-delay -> ten-tap early reflections -> four allpass
    // diffusers -> into an eight-line tank (modulated fractional reads, one-pole damping,
    // per-line feedback gain, Householder mix). Alternating-sign sums of the tank lines form
    // the tail, optionally gated by the input's envelope; tail and early reflections are
    // balanced, widened, band-limited by a low and a high cut, and blended with the dry signal
    // by an equal-power law.
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto last = std::min (numChannels, 2) - 1;
    inPeakL.store (buffer.getMagnitude (0, 0, numSamples));
    inPeakR.store (buffer.getMagnitude (last, 0, numSamples));

    const auto sr = (float) sampleRate;
    const auto typeIndex = juce::jlimit (0, numTypes - 1, juce::roundToInt (typeParam->load()));
    const auto v = voice (spec (typeIndex), sr, sizeParam->load(), decayParam->load(), earlyParam->load(),
                          modParam->load(), widthParam->load(), (int) erLines[0].buffer.size());

    const auto lowFreq = lowcutParam->load();
    const auto highFreq = highcutParam->load();

    if (std::abs (lowFreq - lastLowCut) > 0.01f || std::abs (highFreq - lastHighCut) > 0.01f)
    {
        lastLowCut = lowFreq;
        lastHighCut = highFreq;
        designFilters (lastLowCut, lastHighCut);
    }

    predelaySmoothed.setTargetValue (std::max (1.0f, predelayParam->load() * 0.001f * sr));
    mixSmoothed.setTargetValue (mixParam->load() * 0.01f);

    auto historyPos = historyWrite.load();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (last);
    const auto stereoOut = numChannels >= 2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto pd = predelaySmoothed.getNextValue();
        const float dry[2] { left[i], right[i] };
        float y[2], r[2], u[2];

        for (size_t ch = 0; ch < 2; ++ch)
        {
            // A NaN or infinity would circulate in the tank for good; only the dry path keeps it.
            const auto x = std::isfinite (dry[ch]) ? dry[ch] : 0.0f;

            preLines[ch].write (x);
            y[ch] = preLines[ch].read (pd);

            auto& er = erLines[ch];
            er.write (y[ch]);
            float sum = 0.0f;
            for (size_t k = 0; k < 10; ++k)
                sum += (k % 2 == 0 ? erGain[k] : -erGain[k]) * er.read (v.tapDelay[ch][k]);
            r[ch] = 0.35f * sum;

            auto a = y[ch] + 0.3f * r[ch];
            for (auto& ap : diffusers[ch])
            {
                ap.coeff = v.diffusion;
                a = ap.process (a);
            }
            u[ch] = a;
        }

        std::array<float, 8> o;
        for (size_t b = 0; b < 8; ++b)
        {
            lfoPhase[b] += (1.0f + 0.13f * (float) b) * v.oscStep;
            if (lfoPhase[b] > 6.28318548f)
                lfoPhase[b] -= 6.28318548f;

            const auto maxDelay = (float) ((int) tank[b].buffer.size() - 8);
            const auto d = std::min (std::max (v.tankLength[b] + std::sin (lfoPhase[b]) * v.modDepth, 8.0f), maxDelay);
            const auto tapped = tank[b].read (d);
            dampState[b] = tapped + v.damping[b] * (dampState[b] - tapped);
            o[b] = dampState[b] * v.feedback[b];
        }

        // Householder reflection I - (2/8)11^T: subtract a quarter of the sum from every line.
        const auto f = 0.25f * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]);
        for (size_t b = 0; b < 8; ++b)
            tank[b].write (o[b] - f + 0.5f * u[b % 2]);

        auto tailL = 0.5f * (o[0] - o[2] + o[4] - o[6]);
        auto tailR = 0.5f * (o[1] - o[3] + o[5] - o[7]);

        if (v.gated)
        {
            // The gate follows the dry (pre-delayed) input, not the reverb.
            const auto level = std::max (std::abs (y[0]), std::abs (y[1]));
            const auto c = std::exp (level > gateEnv ? v.attackExponent : v.releaseExponent);
            gateEnv = level + (gateEnv - level) * c;

            if (gateEnv > 0.02f)
                gateHold = v.holdLength;
            else if (gateHold > 0)
                --gateHold;

            const auto target = gateHold > 0 ? 1.0f : 0.0f;
            gateGain += (target - gateGain) * (target > gateGain ? 0.02f : 0.0015f);
            tailL *= gateGain;
            tailR *= gateGain;
        }

        auto wetL = tailL * v.tailGain + r[0] * v.earlyGain;
        auto wetR = tailR * v.tailGain + r[1] * v.earlyGain;

        const auto mid = (wetL + wetR) * 0.5f;
        const auto side = (wetL - wetR) * 0.5f * v.width;
        wetL = highCut[0].processSample (lowCut[0].processSample (mid + side));
        wetR = highCut[1].processSample (lowCut[1].processSample (mid - side));

        const auto m = mixSmoothed.getNextValue();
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

        historyRing[(size_t) historyPos].store (0.5f * (wetL + wetR), std::memory_order_relaxed);
        historyPos = (historyPos + 1) & (historySize - 1);
    }

    historyWrite.store (historyPos);
    outPeakL.store (buffer.getMagnitude (0, 0, numSamples));
    outPeakR.store (buffer.getMagnitude (last, 0, numSamples));
}
