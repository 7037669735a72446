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
