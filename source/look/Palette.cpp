/*
 * fire interpolates linearly between four colour stops, and its input is clamped to 0..1.
 */
#include "look/Palette.h"

namespace suite
{
juce::Colour fire (float t)
{
    struct Stop
    {
        float position;
        juce::uint32 argb;
    };

    static constexpr Stop stops[] {
        { 0.0f, 0xff4a0208 },
        { 0.42f, 0xffc20812 },
        { 0.78f, 0xffff1e2b },
        { 1.0f, 0xffffe2e4 },
    };

    t = juce::jlimit (0.0f, 1.0f, t);

    // The first stop at or above t bounds the segment. For example, t = 0.6 falls between 0.42 and
    // 0.78, at proportion 0.5.
    for (size_t i = 1; i < std::size (stops); ++i)
    {
        if (t <= stops[i].position)
        {
            const auto& lower = stops[i - 1];
            const auto& upper = stops[i];
            const auto proportion = (t - lower.position) / (upper.position - lower.position);
            return juce::Colour (lower.argb).interpolatedWith (juce::Colour (upper.argb), proportion);
        }
    }

    return juce::Colour (stops[std::size (stops) - 1].argb);
}
} // namespace suite
