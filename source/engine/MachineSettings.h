#pragma once

#include <juce_core/juce_core.h>

/** The two per-machine preferences, kept in settingsFile() and shared by every instance on this
    computer: read when a processor is made, written whole whenever the settings page changes
    one. The reading, the clamping and the writing of them live here and nowhere else. */
namespace machine_settings
{
inline constexpr float minScale = 0.5f, maxScale = 2.0f, defaultScale = 1.0f;

struct Values
{
    float uiScale = defaultScale;
    bool showTooltips = true;
};

/** A scale the editor can take: 0.5..2.0, with a NaN at the small end. */
float clampScale (float scale) noexcept;

/** What the file says, each value clamped; a missing or unreadable file, or one that is not
    XML, gives the defaults. */
Values read();

/** Replaces the file whole with these values; a reader only ever finds the old or the new
    file. A failed write leaves the old one and reports nothing: the running instance keeps
    the values it already holds. */
void write (const Values& values);
} // namespace machine_settings
