// qtarn-artwork: paints the editor's six images from code and writes them as PNG files.
// Every random choice comes from fixed seeds, so the same build writes the same bytes.
#include "Artwork.h"

#include <iostream>

namespace
{
// Prints the help text to stderr and returns exit status 2, which main passes straight back.
int usage()
{
    std::cerr << "usage: qtarn-artwork OUTDIR [--preview preview.png] [--only NAME]\n"
                 "  writes bgstone.png, bgveins.png, knob.png, knobsmall.png, logo.png, nave.png\n"
                 "  --preview  also writes the images composed as the editor shows them\n"
                 "  --only     paints just one image (bgstone, knob, knobsmall, logo, nave), for quick edits\n";
    return 2;
}

// Writes one canvas as a PNG in dir with the given alpha flag and seed. It then prints a summary
// line with size, channel mode, mean colour to one decimal and file size. A failed write is
// flagged in that line and in the return value.
bool save (const art::Canvas& c, const juce::File& dir, const char* name, bool alpha, uint32_t seed)
{
    const auto file = dir.getChildFile (name);
    const auto ok = art::writePng (c, file, alpha, seed);
    const auto m = art::meanOf (c);
    std::cout << name << ": " << c.width << "x" << c.height << (alpha ? " RGBA" : " RGB") << ", mean "
              << juce::String (m.r, 1) << " " << juce::String (m.g, 1) << " " << juce::String (m.b, 1)
              << (alpha ? " alpha " + juce::String (m.a, 1) : juce::String()) << ", "
              << file.getSize() << " bytes" << (ok ? "" : "  WRITE FAILED") << std::endl;
    return ok;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // The output directory must come first. No arguments, or an option in first place, means bad
    // usage.
    if (args.isEmpty() || args[0].startsWith ("-"))
        return usage();

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::String previewPath, only;
    // Each option consumes the following argument. An unknown word, or an option with nothing
    // after it, stops with the usage message.
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--preview" && i + 1 < args.size())
            previewPath = args[++i];
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else
            return usage();
    }

    // The output directory is created if needed. Failure exits with status 1 before anything is
    // painted.
    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    // An empty --only selects every image; otherwise only the exact name matches.
    auto wanted = [&] (const char* name) { return only.isEmpty() || only == name; };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // ok collects failures with &=, so one bad write does not stop the remaining images. It sets
    // the exit status at the end.
    bool ok = true;
    art::Images images;

    // Dither seeds differ per image so that no two layers share a noise pattern on screen.
    if (wanted ("bgstone") || wanted ("bgveins"))
    {
        // One paintStone call yields both background layers, so either name paints and writes both
        // files.
        const auto sv = art::paintStone (916, 1226);
        ok &= save (sv.stone, outDir, "bgstone.png", true, 101u);
        ok &= save (sv.veins, outDir, "bgveins.png", true, 102u);
        // Each image is also kept as a JUCE image, with the same alpha flag and seed as its file,
        // for the preview. Images skipped by --only are left as images holds them.
        images.stone = art::toImage (sv.stone, true, 101u);
        images.veins = art::toImage (sv.veins, true, 102u);
    }
    if (wanted ("knob"))
    {
        const auto c = art::paintKnob (512, false);
        ok &= save (c, outDir, "knob.png", true, 103u);
        images.knob = art::toImage (c, true, 103u);
    }
    if (wanted ("knobsmall"))
    {
        const auto c = art::paintKnob (372, true);
        ok &= save (c, outDir, "knobsmall.png", true, 104u);
        images.knobSmall = art::toImage (c, true, 104u);
    }
    if (wanted ("logo"))
    {
        const auto c = art::paintLogo (700, 394);
        ok &= save (c, outDir, "logo.png", true, 105u);
        images.logo = art::toImage (c, true, 105u);
    }
    if (wanted ("nave"))
    {
        const auto c = art::paintNave (1942, 809, 580);
        // The nave is written without an alpha channel.
        ok &= save (c, outDir, "nave.png", false, 106u);
        images.nave = art::toImage (c, false, 106u);
    }

    if (previewPath.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (previewPath);
        file.getParentDirectory().createDirectory();
        // The old file is deleted first because a JUCE FileOutputStream opened on an existing file
        // appends to it instead of replacing it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // A stream that fails to open, or a failed encode, counts as a failure. The preview line
        // is printed either way.
        ok &= out.openedOk() && png.writeImageToStream (art::paintPreview (images), out);
        std::cout << "preview: " << file.getFullPathName() << std::endl;
    }

    std::cout << "done in " << juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1)
              << " s" << std::endl;
    // Returns 0 when every write succeeded, 1 otherwise.
    return ok ? 0 : 1;
}
