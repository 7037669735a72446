// Checks the committed artwork in resources/: the editor draws these blobs without checking
// their layout, so a wrong size, a lost alpha channel or a misaligned overlay shows on screen.
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// One row of expectations for each committed image, read by the parameterised test below.
struct ArtCase
{
    const char* file;
    int width, height;
    bool hasAlpha;           // RGBA in the file, or RGB without an alpha channel
    bool opaque;             // every pixel fully opaque
    bool transparentCorners; // the picture floats on a transparent surround
    bool solidCentre;        // a knob face covers its middle, where the pointer is drawn
};

constexpr ArtCase artCases[] = {
    { "bgstone.png", 916, 1226, true, true, false, false },
    { "bgveins.png", 916, 1226, true, false, false, false },
    { "knob.png", 512, 512, true, false, true, true },
    { "knobsmall.png", 372, 372, true, false, true, true },
    { "logo.png", 700, 394, true, false, true, false },
    { "nave.png", 1942, 809, false, true, false, false },
};

// gtest calls this to print a failing parameter, so a failure names the file.
void PrintTo (const ArtCase& c, std::ostream* os) { *os << c.file; }

juce::File resource (const char* name)
{
    // Resources are found beneath the directory named by QTARN_SOURCE_DIR, not beside the test
    // binary.
    return juce::File (QTARN_SOURCE_DIR).getChildFile ("resources").getChildFile (name);
}

juce::Image load (const char* name)
{
    juce::MemoryBlock data;
    resource (name).loadFileAsData (data);
    // A missing file leaves the block empty, and the image that results is invalid; each caller
    // asserts isValid before reading pixels.
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

float luminance (juce::Colour c)
{
    // Rec. 601 luma weights, giving a brightness from 0 to 1.
    return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue();
}

class ArtworkFiles : public ::testing::TestWithParam<ArtCase>
{
};

TEST_P (ArtworkFiles, HeaderAndDecodedImageMatchTheTable)
{
    const auto& c = GetParam();
    juce::MemoryBlock data;
    ASSERT_TRUE (resource (c.file).loadFileAsData (data)) << c.file;
    // At least 33 bytes means the signature and the complete IHDR chunk are present, so the reads
    // at offsets 16 to 25 stay inside the data.
    ASSERT_GT (data.getSize(), 33u);

    // The PNG header itself: IHDR's size and colour type (6 = RGBA, 2 = RGB).
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const uint8_t signature[] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    ASSERT_EQ (0, memcmp (bytes, signature, 8)) << c.file;
    // Reads a four-byte big-endian integer; width and height sit at 16 and 20, past the 8-byte
    // signature and the chunk's length and type.
    auto bigEndian = [&] (size_t at) { return (int) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    EXPECT_EQ (c.width, bigEndian (16));
    EXPECT_EQ (c.height, bigEndian (20));
    // Byte 24 is the bit depth: eight bits per channel.
    EXPECT_EQ (8, bytes[24]);
    EXPECT_EQ (c.hasAlpha ? 6 : 2, bytes[25]);

    const auto img = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    ASSERT_TRUE (img.isValid()) << c.file;
    EXPECT_EQ (c.width, img.getWidth());
    EXPECT_EQ (c.height, img.getHeight());
    EXPECT_EQ (c.hasAlpha, img.hasAlphaChannel());

    // An RGB file is opaque by its format, so pixels are scanned only where an alpha channel could
    // hold see-through values.
    if (c.opaque && img.hasAlphaChannel())
    {
        int seeThrough = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                seeThrough += img.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
        EXPECT_EQ (0, seeThrough) << c.file;
    }

    if (c.transparentCorners)
    {
        const auto w = img.getWidth() - 1, h = img.getHeight() - 1;
        // The four extreme pixels, for example (0,0) and (511,511) on the 512-pixel knob, must be
        // fully transparent.
        for (auto [x, y] : { std::pair { 0, 0 }, { w, 0 }, { 0, h }, { w, h } })
            EXPECT_EQ (0, img.getPixelAt (x, y).getAlpha()) << c.file << " corner " << x << "," << y;
    }

    if (c.solidCentre)
        EXPECT_EQ (255, img.getPixelAt (img.getWidth() / 2, img.getHeight() / 2).getAlpha()) << c.file;
}

// Each test is named after its file with the extension dropped, so "knobsmall.png" becomes
// "knobsmall".
INSTANTIATE_TEST_SUITE_P (Resources, ArtworkFiles, ::testing::ValuesIn (artCases),
                          [] (const auto& info) { return juce::File::createLegalFileName (info.param.file).upToFirstOccurrenceOf (".", false, false).toStdString(); });

TEST (Artwork, StoneIsNearBlackWithACoolCast)
{
    const auto img = load ("bgstone.png");
    ASSERT_TRUE (img.isValid());
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const auto c = img.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    const auto n = (double) img.getWidth() * img.getHeight();
    // Means are on the 0 to 255 scale; the blue mean must also exceed the red for the cool cast.
    EXPECT_NEAR (9.0, r / n, 3.0);
    EXPECT_NEAR (9.0, g / n, 3.0);
    EXPECT_NEAR (11.0, b / n, 3.0);
    EXPECT_GT (b / n, r / n);
}

TEST (Artwork, VeinsAreRedGlowLyingInTheStonesCracks)
{
    const auto veins = load ("bgveins.png");
    const auto stone = load ("bgstone.png");
    ASSERT_TRUE (veins.isValid() && stone.isValid());
    // The two images are compared pixel for pixel, so they must have identical bounds.
    ASSERT_EQ (veins.getBounds(), stone.getBounds());

    double alphaSum = 0;
    int strong = 0, notRed = 0;
    std::vector<std::pair<float, int>> darkness; // stone luminance, vein alpha
    for (int y = 0; y < veins.getHeight(); ++y)
        for (int x = 0; x < veins.getWidth(); ++x)
        {
            const auto v = veins.getPixelAt (x, y);
            alphaSum += v.getAlpha();
            // Any strongly opaque vein pixel must be red: red at least 220, green and blue at most
            // 60.
            if (v.getAlpha() > 160)
            {
                ++strong;
                notRed += (v.getRed() < 220 || v.getGreen() > 60 || v.getBlue() > 60) ? 1 : 0;
            }
            darkness.emplace_back (luminance (stone.getPixelAt (x, y)), v.getAlpha());
        }

    // darkness holds one entry per pixel, so its size is the pixel count.
    const auto meanAlpha = alphaSum / (double) darkness.size();
    EXPECT_GT (meanAlpha, 18.0);
    EXPECT_LT (meanAlpha, 45.0);
    EXPECT_GT (strong, 0);
    EXPECT_EQ (0, notRed);

    // The darkest few percent of the stone are its open cracks; the glow must sit right there.
    const auto crackCount = darkness.size() / 40;
    // Pairs order by stone luminance first, so the darkest crackCount pixels land at the front,
    // unordered among themselves; for 916 x 1226 that is 1,123,016 / 40 = 28,075 pixels.
    std::nth_element (darkness.begin(), darkness.begin() + (long) crackCount, darkness.end());
    double crackAlpha = 0;
    for (size_t i = 0; i < crackCount; ++i)
        crackAlpha += darkness[i].second;
    // Veins in the cracks must average more than four times the alpha of the whole image.
    EXPECT_GT (crackAlpha / (double) crackCount, 4.0 * meanAlpha);
}

TEST (Artwork, NaveGlowsAtItsVanishingPoint)
{
    const auto img = load ("nave.png");
    ASSERT_TRUE (img.isValid());

    // Along the horizon row 580, the brightest stretch lies at the horizontal centre.
    auto windowLuminance = [&] (int cx, int cy) {
        float sum = 0;
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x)
                sum += luminance (img.getPixelAt (x, y));
        return sum;
    };
    int brightestX = 0;
    float brightest = -1;
    // Stepping by 3 from 6 to width minus 7 keeps every window inside the image; 971 is half of
    // the 1942-pixel width, allowing 24 pixels of slack.
    for (int x = 6; x < img.getWidth() - 6; x += 3)
        if (const auto l = windowLuminance (x, 580); l > brightest)
        {
            brightest = l;
            brightestX = x;
        }
    EXPECT_NEAR (971, brightestX, 24);
    // The horizon row must also be brighter than rows 450 and 700 directly above and below the
    // centre.
    EXPECT_GT (windowLuminance (971, 580), windowLuminance (971, 450));
    EXPECT_GT (windowLuminance (971, 580), windowLuminance (971, 700));

    double r = 0, g = 0, b = 0;
    // Every second pixel in each direction, a quarter of the image, is enough to compare the
    // channel sums.
    for (int y = 0; y < img.getHeight(); y += 2)
        for (int x = 0; x < img.getWidth(); x += 2)
        {
            const auto c = img.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    // The summed red must exceed twice the summed green and twice the summed blue.
    EXPECT_GT (r, 2.0 * g) << "red-lit";
    EXPECT_GT (r, 2.0 * b) << "red-lit";
}
} // namespace
