#pragma once

/** How a value type of modulationSineOf truncates to whole numbers and back; the engine adds a
    specialisation for its eight oscillators side by side. */
template <typename Value>
struct SineLanes;

template <>
struct SineLanes<float>
{
    static int truncate (float x) noexcept { return (int) x; }
    static float widen (int k) noexcept { return (float) k; }
};

/** Sine of a tank oscillator's phase (0 to 2π), within a few units in the last place of the
    library sine.

    The tank's read positions are rounded to float, so a sine that differs from another by one
    unit in the last place now and then moves a read by a whole rounding step and changes the
    tail by about 1e-4. Every place that reads the oscillators therefore evaluates this one
    sequence of float operations, which gives the same bits one value at a time or eight lanes
    at a time; it must stay free of fused multiply-adds and reassociation.

    Phase and result go by reference: eight lanes passed or returned by value would be
    AVX-sized in the baseline build, whose calling convention differs, and some compilers
    refuse that even for a call that is always inlined. */
template <typename Value>
inline __attribute__ ((always_inline)) void modulationSineOf (const Value& phase, Value& result) noexcept
{
    // Cody-Waite reduction by the nearest multiple k of π: x - k·π_hi is exact for k = 0 to 2.
    constexpr float invPi = 0.318309873f;
    constexpr float piHi = 3.14159274f;
    constexpr float piLo = -8.74227766e-8f;

    const auto k = SineLanes<Value>::truncate (phase * invPi + 0.5f);
    const Value kf = SineLanes<Value>::widen (k);
    const Value r = (phase - kf * piHi) - kf * piLo;
    const Value r2 = r * r;

    // Taylor series to r^13: its remainder on |r| <= π/2 is below 1e-9.
    const Value poly = ((((((-1.0f / 6227020800.0f) * r2 + 1.0f / 39916800.0f) * r2 - 1.0f / 362880.0f) * r2
                          + 1.0f / 5040.0f)
                             * r2
                         - 1.0f / 120.0f)
                            * r2
                        + 1.0f / 6.0f);
    const Value s = r - (r * r2) * poly;
    result = (1.0f - 2.0f * SineLanes<Value>::widen (k & 1)) * s;
}

inline float modulationSine (float phase) noexcept
{
    float result;
    modulationSineOf (phase, result);
    return result;
}
