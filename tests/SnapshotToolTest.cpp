// qtarn-snapshot driven through its command line: the picture's size and content for each
// option, errors, and that the user's real machine settings are never read or written.

#include "look/Palette.h"
#include "PixelProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Result = testing_support::ProgramRun;

Result runSnapshot (const juce::StringArray& args)
{
    // QTARN_SNAPSHOT_BIN supplies the tool's path as the first word; each run is given 120000 ms.
    juce::StringArray command { QTARN_SNAPSHOT_BIN };
    command.addArray (args);
    return testing_support::runProgram (command, 120000);
}

/** Paths as the tool's arguments take them. */
struct TempDir : testing_support::TempFolder
{
    TempDir() : TempFolder ("qtarn-snapshot-test") {}
    // Returns the full path as a string because the tool takes paths as command-line words.
    juce::String operator/ (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
};

juce::Image load (const juce::String& path)
{
    return juce::ImageFileFormat::loadFrom (juce::File (path));
}

// The exact colour every check expects where a meter segment is dark.
const juce::Colour unlitSegment (0xff1c0a0b);

/** The centre of IN meter segment i of the left row, at scale 1. */
juce::Point<int> inSegment (int i)
{
    // 160 px shared by 28 segments gives a pitch of about 5.714; segment 0 lands at x = 70 + 2.107
    // → 72, and segment 27 at 70 + 154.29 + 2.107 → 226, both on y 47.
    const auto pitch = 160.0f / 28.0f;
    return { (int) (70.0f + (float) i * pitch + (pitch - 1.5f) * 0.5f), 47 };
}
} // namespace

TEST (SnapshotTool, DrawsTheEditorAtEachScale)
{
    TempDir tmp;
    struct Case
    {
        const char* scale;
        int width, height;
    };
    // The expected sizes show 0.3 producing the size of scale 0.5 and 3.0 the size of scale 2.
    const Case cases[] { { "1.0", 960, 640 }, { "2", 1920, 1280 }, { "0.3", 480, 320 }, { "3.0", 1920, 1280 }, { "1.5", 1440, 960 } };

    for (const auto& c : cases)
    {
        // Each case overwrites the same file, so each image checked comes from that case's run.
        const auto out = tmp / "editor.png";
        const auto r = runSnapshot ({ "--scale", c.scale, out });
        ASSERT_EQ (r.exitCode, 0) << r.output;
        const auto image = load (out);
        EXPECT_EQ (image.getWidth(), c.width) << c.scale;
        EXPECT_EQ (image.getHeight(), c.height) << c.scale;
    }

    // Defaults: silence, no page, scale 1; the meters are unlit.
    const auto plain = tmp / "plain.png";
    ASSERT_EQ (runSnapshot ({ plain }).exitCode, 0);
    const auto image = load (plain);
    ASSERT_EQ (image.getWidth(), 960);
    // The first and last segments, checking both ends of the row.
    for (int i : { 0, 27 })
        EXPECT_EQ (image.getPixelAt (inSegment (i).x, inSegment (i).y), unlitSegment);
}

TEST (SnapshotTool, TheFeedAndTicksBringTheMetersAndLandscapeAlive)
{
    TempDir tmp;
    ASSERT_EQ (runSnapshot ({ "--feed", "noise", "--ticks", "30", "--mix", "100", tmp / "noise.png" }).exitCode, 0);
    ASSERT_EQ (runSnapshot ({ "--feed", "silence", "--ticks", "30", "--mix", "100", tmp / "silence.png" }).exitCode, 0);
    const auto noise = load (tmp / "noise.png"), silence = load (tmp / "silence.png");

    // Noise at -12 dBFS peaks above -12 dB: segment 20 (about -13.7 dB) is lit, 26 is not.
    EXPECT_NE (noise.getPixelAt (inSegment (20).x, inSegment (20).y), unlitSegment);
    EXPECT_EQ (noise.getPixelAt (inSegment (26).x, inSegment (26).y), unlitSegment);
    EXPECT_EQ (silence.getPixelAt (inSegment (0).x, inSegment (0).y), unlitSegment);

    // Every third pixel in rows 130 to 359 is compared, about 77 × 320 = 24640 samples, so more
    // than 5000 differences means roughly a fifth of the band has moved.
    int changedInBand = 0;
    for (int y = 130; y < 360; y += 3)
        for (int x = 0; x < 960; x += 3)
            changedInBand += noise.getPixelAt (x, y) != silence.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changedInBand, 5000);

    // An impulse lights the input meter only in the tick that carries it.
    ASSERT_EQ (runSnapshot ({ "--feed", "impulse", "--ticks", "1", tmp / "impulse.png" }).exitCode, 0);
    // With a single tick the impulse drives the top segment, 27, to the full fire colour.
    EXPECT_EQ (load (tmp / "impulse.png").getPixelAt (inSegment (27).x, inSegment (27).y), suite::fire (1.0f));
}

TEST (SnapshotTool, PagesAndParametersShow)
{
    TempDir tmp;
    // A default run serves as the baseline for every comparison below.
    ASSERT_EQ (runSnapshot ({ tmp / "none.png" }).exitCode, 0);
    const auto none = load (tmp / "none.png");

    for (const char* page : { "settings", "about" })
    {
        ASSERT_EQ (runSnapshot ({ "--panel", page, tmp / "page.png" }).exitCode, 0);
        const auto veiled = load (tmp / "page.png");
        // The veil darkens the corners of the editor.
        EXPECT_LT (veiled.getPixelAt (10, 300).getBrightness(), none.getPixelAt (10, 300).getBrightness() + 0.001f) << page;
        // Guards against a page option that runs but draws nothing.
        EXPECT_FALSE (pixels::sameImage (veiled, none)) << page;
    }

    // PLATE lights the fourth cell of the plaque instead of HALL.
    ASSERT_EQ (runSnapshot ({ "--type", "plate", "--decay", "20", tmp / "plate.png" }).exitCode, 0);
    const auto plate = load (tmp / "plate.png");
    // Six cells span 442 px from x 259, and each probe sits 8 px into its cell: cell 1 → 340, cell
    // 3 → 488.
    auto cell = [] (int i) { return (int) (259.0f + (float) i * 442.0f / 6.0f + 8.0f); };
    EXPECT_GT (plate.getPixelAt (cell (3), 116).getRed(), 150);
    EXPECT_LT (plate.getPixelAt (cell (1), 116).getRed(), 60);
    EXPECT_GT (none.getPixelAt (cell (1), 116).getRed(), 150);
}

TEST (SnapshotTool, NeverTouchesTheRealMachineSettings)
{
    TempDir tmp;
    const auto folder = testing_support::settingsFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile ("settings.xml");
    // A stored scale of 2.0 would give a 1920 px image if the tool read this file.
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QTARNSETTINGS uiScale=\"2.0\" showTooltips=\"0\"/>\n";
    ASSERT_TRUE (file.replaceWithText (text));
    const auto written = file.loadFileAsString();
    const auto modified = file.getLastModificationTime();

    ASSERT_EQ (runSnapshot ({ "--panel", "settings", tmp / "settings.png" }).exitCode, 0);

    // The stored scale of 2.0 was not read, and nothing was written.
    EXPECT_EQ (load (tmp / "settings.png").getWidth(), 960);
    EXPECT_EQ (file.loadFileAsString(), written);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    // Exactly one entry remains in the folder, so no temporary or backup file was created.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SnapshotTool, ErrorsExitWithStatusTwoAndOneLine)
{
    TempDir tmp;
    // Unknown options and values, non-numeric or zero scale, negative or fractional ticks, a
    // missing value or output, two outputs, a missing state file and an output folder that does
    // not exist.
    const juce::StringArray bad[] {
        { "--bogus", tmp / "x.png" },
        { "--scale", "zero", tmp / "x.png" },
        { "--scale", "0", tmp / "x.png" },
        { "--panel", "mixer", tmp / "x.png" },
        { "--feed", "pink", tmp / "x.png" },
        { "--ticks", "-1", tmp / "x.png" },
        { "--ticks", "2.5", tmp / "x.png" },
        { "--type", "CAVE", tmp / "x.png" },
        { "--decay", "long", tmp / "x.png" },
        { "--scale" },
        {},
        { tmp / "a.png", tmp / "b.png" },
        { "--state", tmp / "missing.state", tmp / "x.png" },
        { tmp / "no-such-folder/x.png" },
    };

    for (const auto& args : bad)
    {
        const auto r = runSnapshot (args);
        EXPECT_EQ (r.exitCode, 2) << args.joinIntoString (" ");
        // After trimming, the output must hold exactly one line.
        EXPECT_EQ (juce::StringArray::fromLines (r.output.trim()).size(), 1) << r.output;
        EXPECT_TRUE (r.output.startsWith ("qtarn-snapshot: ")) << r.output;
    }

    // None of the failed runs may leave behind the image it was asked for.
    EXPECT_FALSE (juce::File (tmp / "x.png").exists());

    // --help succeeds with status 0 and its text names --feed.
    const auto help = runSnapshot ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("--feed"));
}
