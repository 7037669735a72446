/*
 * Decodes the embedded PNG artwork into a table indexed by the Art enum, once, on the first call
 * to art. When QTARN_HAS_ART is off, the table holds default-constructed images, which are
 * invalid. The blob list must stay in the same order as the Art values.
 */
#include "look/Art.h"

#include <array>

#if QTARN_HAS_ART
 #include "BinaryData.h"
#endif

namespace suite
{
namespace
{
    using ArtTable = std::array<juce::Image, 5>;

    ArtTable decodeAll()
    {
        ArtTable images;

#if QTARN_HAS_ART
        struct Blob
        {
            const char* data;
            int size;
        };

        // In the order of Art.
        const Blob blobs[] {
            { BinaryData::bgstone_png, BinaryData::bgstone_pngSize },
            { BinaryData::bgveins_png, BinaryData::bgveins_pngSize },
            { BinaryData::knob_png, BinaryData::knob_pngSize },
            { BinaryData::knobsmall_png, BinaryData::knobsmall_pngSize },
            { BinaryData::logo_png, BinaryData::logo_pngSize },
        };

        for (size_t i = 0; i < images.size(); ++i)
            images[i] = juce::ImageCache::getFromMemory (blobs[i].data, blobs[i].size);
#endif

        return images;
    }
} // namespace

const juce::Image& art (Art which)
{
    // This function-local static is built on the first call only. Every later call returns a
    // reference into the same table, so the references stay valid for the rest of the program.
    static const ArtTable images = decodeAll();
    return images[(size_t) which];
}
} // namespace suite
