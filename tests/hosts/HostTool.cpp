// qtarn-hosttool: the small jobs the host scripts need done with the real processor and real
// audio files: test signals, state blocks, the standalone app's settings file, parameter
// values as hosts see them, and the comparison of a host's recording with qtarn-render's.

#include "AudioMatch.h"
#include "JackRun.h"
#include "engine/TarnProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;

int fail (const juce::String& message)
{
    std::cerr << "qtarn-hosttool: " << message << std::endl;
    return 2;
}

juce::String usage()
{
    return "usage:\n"
           "  qtarn-hosttool signal impulse|noise OUT.wav SECONDS [TAIL_SECONDS]\n"
           "  qtarn-hosttool jack-run IN.wav --play PORT,PORT... --record OUT.wav=PORT,PORT... [--timeout S]\n"
           "  qtarn-hosttool compare REFERENCE.wav CAPTURED.wav TOLERANCE\n"
           "  qtarn-hosttool level FILE.wav FROM_S TO_S\n"
           "  qtarn-hosttool state OUT [--load FILE] [ID=VALUE...]\n"
           "  qtarn-hosttool params [ID=VALUE...]\n"
           "  qtarn-hosttool same-state EXPECTED_STATE FILE_HOLDING_A_STATE\n"
           "  qtarn-hosttool lv2state DIR STATE_FILE URI\n"
           "  qtarn-hosttool lv2decode BASE64_TEXT_FILE OUT\n"
           "  qtarn-hosttool ardour-region SESSION.ardour AUDIO_FILE_NAME FRAMES\n"
           "  qtarn-hosttool settings OUT --state FILE --last-state-file PATH\n"
           "  qtarn-hosttool filterstate SETTINGS OUT\n";
}

std::optional<juce::AudioBuffer<float>> readAudio (const juce::File& file, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read audio file " + file.getFullPathName();
        return std::nullopt;
    }
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& b)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) b.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

/** Applies ID=VALUE pairs (plain values; `type` also takes a name) as a host would. */
bool applyParams (TarnProcessor& p, const juce::StringArray& pairs, juce::String& error)
{
    for (const auto& pair : pairs)
    {
        const auto id = pair.upToFirstOccurrenceOf ("=", false, false);
        const auto text = pair.fromFirstOccurrenceOf ("=", false, false);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.apvts.getParameter (id));
        if (param == nullptr || !pair.containsChar ('='))
        {
            error = "not a parameter setting: " + pair;
            return false;
        }
        auto value = text.getFloatValue();
        if (id == "type" && TarnProcessor::typeNames.contains (text, true))
            value = (float) TarnProcessor::typeNames.indexOf (text, true);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    return true;
}

int makeSignal (const juce::StringArray& args)
{
    if (args.size() < 3 || (args[0] != "impulse" && args[0] != "noise"))
        return fail (usage());
    // The signal starts after a quarter second of silence: by then the processor's pre-delay
    // and mix ramps, which begin at prepareToPlay, have settled, so a host that has been
    // running for a while and a render that starts with the file are in the same state.
    constexpr int lead = (int) (0.25 * rate);
    const auto length = (int) std::lround (args[2].getDoubleValue() * rate);
    const auto tail = args.size() > 3 ? (int) std::lround (args[3].getDoubleValue() * rate) : 0;
    juce::AudioBuffer<float> b (2, lead + length + tail);
    b.clear();
    juce::Random random (20260101);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            // Noise at -12 dBFS peak keeps the reverberated sum well clear of clipping.
            b.setSample (ch, lead + i, args[0] == "impulse" ? (i == 0 ? 1.0f : 0.0f) : 0.25f * (random.nextFloat() * 2.0f - 1.0f));
    return writeFloatWav (juce::File (args[1]), b) ? 0 : fail ("cannot write " + args[1]);
}

int jackRun (const juce::StringArray& args)
{
    if (args.isEmpty())
        return fail (usage());
    juce::String error;
    auto input = readAudio (juce::File (args[0]), error);
    if (!input)
        return fail (error);

    std::vector<juce::StringArray> destinations;
    std::vector<JackRecording> recordings;
    juce::StringArray outputs;
    double timeout = 60.0;
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--play")
            destinations.push_back (juce::StringArray::fromTokens (args[i + 1], ",", {}));
        else if (args[i] == "--record")
        {
            outputs.add (args[i + 1].upToFirstOccurrenceOf ("=", false, false));
            recordings.push_back ({ juce::StringArray::fromTokens (args[i + 1].fromFirstOccurrenceOf ("=", false, false), ",", {}), {} });
        }
        else if (args[i] == "--timeout")
            timeout = args[i + 1].getDoubleValue();
        else
            return fail ("unknown jack-run option " + args[i]);
    }
    if (destinations.empty() || recordings.empty())
        return fail (usage());

    error = runThroughJack (*input, destinations, recordings, timeout);
    if (error.isNotEmpty())
        return fail (error);
    for (size_t r = 0; r < recordings.size(); ++r)
        if (!writeFloatWav (juce::File (outputs[(int) r]), recordings[r].audio))
            return fail ("cannot write " + outputs[(int) r]);
    return 0;
}

int compare (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    juce::String error;
    auto reference = readAudio (juce::File (args[0]), error);
    auto captured = readAudio (juce::File (args[1]), error);
    if (!reference || !captured)
        return fail (error);

    const auto tolerance = args[2].getFloatValue();
    const auto m = matchAudio (*reference, *captured);
    if (!m.aligned)
    {
        std::cout << "NOT ALIGNED: " << m.problem << std::endl;
        return 1;
    }
    const auto ok = m.maxDifference <= tolerance;
    std::cout << (ok ? "MATCH" : "MISMATCH") << ": lag " << m.lag << " samples, max difference "
              << m.maxDifference << " (tolerance " << tolerance << ", reference peak " << m.referencePeak
              << "), residual " << juce::String (m.residualDb, 1) << " dB" << std::endl;
    return ok ? 0 : 1;
}

int level (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    juce::String error;
    auto b = readAudio (juce::File (args[0]), error);
    if (!b)
        return fail (error);
    const auto from = juce::jlimit (0, b->getNumSamples(), (int) (args[1].getDoubleValue() * rate));
    const auto to = juce::jlimit (from, b->getNumSamples(), (int) (args[2].getDoubleValue() * rate));
    double energy = 0.0;
    for (int ch = 0; ch < b->getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            energy += (double) b->getSample (ch, i) * b->getSample (ch, i);
    const auto count = std::max (1, (to - from) * b->getNumChannels());
    std::cout << juce::String (10.0 * std::log10 (energy / count + 1.0e-30), 1) << std::endl;
    return 0;
}

int state (const juce::StringArray& args)
{
    if (args.isEmpty())
        return fail (usage());
    TarnProcessor p;
    juce::StringArray pairs;
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--load" && i + 1 < args.size())
        {
            juce::MemoryBlock block;
            if (!juce::File (args[++i]).loadFileAsData (block))
                return fail ("cannot read " + args[i]);
            p.setStateInformation (block.getData(), (int) block.getSize());
        }
        else
        {
            pairs.add (args[i]);
        }
    }
    juce::String error;
    if (!applyParams (p, pairs, error))
        return fail (error);
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::File (args[0]).replaceWithData (block.getData(), block.getSize()) ? 0 : fail ("cannot write " + args[0]);
}

int params (const juce::StringArray& args)
{
    TarnProcessor p;
    juce::String error;
    if (!applyParams (p, args, error))
        return fail (error);
    // One line per parameter in host order: index, id, plain value, normalised value.
    const auto& all = p.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        std::cout << i << ' ' << param->getParameterID() << ' '
                  << juce::String (param->convertFrom0to1 (param->getValue()), 6) << ' '
                  << juce::String (param->getValue(), 9) << std::endl;
    }
    return 0;
}

int lv2State (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    juce::MemoryBlock block;
    if (!juce::File (args[1]).loadFileAsData (block))
        return fail ("cannot read " + args[1]);

    // A folder that is both a state directory for jalv -l and an LV2 preset bundle for hosts
    // that load presets: the plug-in keeps its whole state as the host's base-64 text of the
    // state block, in one string property.
    const juce::File dir (args[0]);
    const auto& uri = args[2];
    dir.createDirectory();
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto state = prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n" + "\trdfs:label \"Q-TARN host test\" ;\n" + "\tstate:state [\n\t\t<" + uri + ":StateString> \"" + block.toBase64Encoding() + "\"\n\t] .\n";
    const auto manifest = prefixes + "<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n" + "\trdfs:seeAlso <state.ttl> .\n";
    const auto ok = dir.getChildFile ("state.ttl").replaceWithText (state) && dir.getChildFile ("manifest.ttl").replaceWithText (manifest);
    return ok ? 0 : fail ("cannot write " + args[0]);
}

int lv2Decode (const juce::StringArray& args)
{
    if (args.size() != 2)
        return fail (usage());
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (juce::File (args[0]).loadFileAsString().trim()))
        return fail (args[0] + " does not hold the host's base-64 text of a state block");
    return juce::File (args[1]).replaceWithData (block.getData(), block.getSize()) ? 0 : fail ("cannot write " + args[1]);
}

int ardourRegion (const juce::StringArray& args)
{
    if (args.size() != 3)
        return fail (usage());
    const juce::File sessionFile (args[0]);
    const auto& fileName = args[1];
    const auto frames = args[2];
    auto session = juce::parseXML (sessionFile);
    if (session == nullptr || !session->hasTagName ("Session"))
        return fail (args[0] + " is not an Ardour session");

    // Ardour's scripting has no file import, so the stereo file (already copied into the
    // session's audiofiles folder) goes in by hand: one source per channel, one region of the
    // whole file at the start of the only track's playlist, and a session range that spans it.
    auto nextId = session->getIntAttribute ("id-counter") + 1;
    auto* sources = session->getChildByName ("Sources");
    auto* locations = session->getChildByName ("Locations");
    auto* playlists = session->getChildByName ("Playlists");
    auto* playlist = playlists != nullptr ? playlists->getChildByName ("Playlist") : nullptr;
    if (sources == nullptr || locations == nullptr || playlist == nullptr)
        return fail (args[0] + " lacks sources, locations or a track playlist");

    juce::StringArray sourceIds;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* source = sources->createNewChildElement ("Source");
        sourceIds.add (juce::String (nextId++));
        source->setAttribute ("name", fileName);
        source->setAttribute ("type", "audio");
        source->setAttribute ("flags", "");
        source->setAttribute ("id", sourceIds[ch]);
        source->setAttribute ("captured-for", "");
        source->setAttribute ("channel", ch);
        source->setAttribute ("origin", fileName);
        source->setAttribute ("gain", 1);
    }

    auto* region = playlist->createNewChildElement ("Region");
    region->setAttribute ("name", fileName.upToLastOccurrenceOf (".", false, false));
    region->setAttribute ("id", nextId++);
    region->setAttribute ("type", "audio");
    region->setAttribute ("position", 0);
    region->setAttribute ("start", 0);
    region->setAttribute ("length", frames);
    region->setAttribute ("muted", 0);
    region->setAttribute ("opaque", 1);
    region->setAttribute ("whole-file", 0);
    region->setAttribute ("scale-amplitude", 1);
    region->setAttribute ("envelope-active", 0);
    region->setAttribute ("channels", 2);
    for (int ch = 0; ch < 2; ++ch)
    {
        region->setAttribute ("source-" + juce::String (ch), sourceIds[ch]);
        region->setAttribute ("master-source-" + juce::String (ch), sourceIds[ch]);
    }

    auto* range = locations->createNewChildElement ("Location");
    range->setAttribute ("id", nextId++);
    range->setAttribute ("name", "session");
    range->setAttribute ("start", 0);
    range->setAttribute ("end", frames);
    range->setAttribute ("flags", "IsSessionRange");
    range->setAttribute ("locked", 0);
    range->setAttribute ("timestamp", 0);

    session->setAttribute ("id-counter", nextId);
    return session->writeTo (sessionFile) ? 0 : fail ("cannot write " + args[0]);
}

/** Loads a state block found anywhere in a file (hosts wrap it in their own containers). */
bool loadStateFrom (TarnProcessor& p, const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return false;
    const juce::MemoryBlock magic ("VC2!", 4);
    for (size_t i = 0; i + 8 < data.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (data.getData()) + i, magic.getData(), 4) == 0)
        {
            p.setStateInformation (static_cast<const char*> (data.getData()) + i, (int) (data.getSize() - i));
            return true;
        }
    return false;
}

int sameState (const juce::StringArray& args)
{
    if (args.size() != 2)
        return fail (usage());
    TarnProcessor expected, actual;
    if (!loadStateFrom (expected, juce::File (args[0])) || !loadStateFrom (actual, juce::File (args[1])))
        return fail ("no state block in " + args[0] + " or " + args[1]);

    int wrong = 0;
    for (int i = 0; i < expected.getParameters().size(); ++i)
    {
        auto* e = dynamic_cast<juce::RangedAudioParameter*> (expected.getParameters()[i]);
        auto* a = dynamic_cast<juce::RangedAudioParameter*> (actual.getParameters()[i]);
        // A host may carry a value once through its normalised form; that costs at most an ulp.
        if (std::abs (e->getValue() - a->getValue()) > 1.0e-6f)
        {
            std::cout << "WRONG " << e->getParameterID() << ": expected " << e->getCurrentValueAsText()
                      << ", got " << a->getCurrentValueAsText() << std::endl;
            ++wrong;
        }
    }
    if (wrong == 0)
        std::cout << "RESTORED: all " << expected.getParameters().size() << " values" << std::endl;
    return wrong == 0 ? 0 : 1;
}

int settings (const juce::StringArray& args)
{
    const auto stateIndex = args.indexOf ("--state");
    const auto lastIndex = args.indexOf ("--last-state-file");
    if (args.size() != 5 || stateIndex < 0 || lastIndex < 0)
        return fail (usage());
    juce::MemoryBlock block;
    if (!juce::File (args[stateIndex + 1]).loadFileAsData (block))
        return fail ("cannot read " + args[stateIndex + 1]);

    // The standalone host's own properties: JACK as the device, input not muted (a script has
    // no feedback loop to fear), the plug-in state to start with, and where its file chooser
    // opens.
    juce::XmlElement props ("PROPERTIES");
    auto addValue = [&props] (const juce::String& name)
    {
        auto* v = props.createNewChildElement ("VALUE");
        v->setAttribute ("name", name);
        return v;
    };
    addValue ("shouldMuteInput")->setAttribute ("val", "0");
    auto* device = addValue ("audioSetup")->createNewChildElement ("DEVICESETUP");
    device->setAttribute ("deviceType", "JACK");
    // JUCE names a JACK device after the client whose ports it connects to.
    device->setAttribute ("audioOutputDeviceName", "system");
    device->setAttribute ("audioInputDeviceName", "system");
    device->setAttribute ("audioDeviceRate", rate);
    device->setAttribute ("audioDeviceBufferSize", 512);
    addValue ("filterState")->setAttribute ("val", block.toBase64Encoding());
    addValue ("lastStateFile")->setAttribute ("val", args[lastIndex + 1]);
    return props.writeTo (juce::File (args[0])) ? 0 : fail ("cannot write " + args[0]);
}

int filterState (const juce::StringArray& args)
{
    if (args.size() != 2)
        return fail (usage());
    auto xml = juce::parseXML (juce::File (args[0]));
    if (xml == nullptr)
        return fail ("cannot parse " + args[0]);
    for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
        if (v->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock block;
            if (!block.fromBase64Encoding (v->getStringAttribute ("val")))
                return fail ("filterState in " + args[0] + " is not the host's base-64 text");
            return juce::File (args[1]).replaceWithData (block.getData(), block.getSize()) ? 0 : fail ("cannot write " + args[1]);
        }
    return fail ("no filterState in " + args[0]);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));
    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "signal")
        return makeSignal (args);
    if (command == "jack-run")
        return jackRun (args);
    if (command == "lv2state")
        return lv2State (args);
    if (command == "lv2decode")
        return lv2Decode (args);
    if (command == "ardour-region")
        return ardourRegion (args);
    if (command == "same-state")
        return sameState (args);
    if (command == "compare")
        return compare (args);
    if (command == "level")
        return level (args);
    if (command == "state")
        return state (args);
    if (command == "params")
        return params (args);
    if (command == "settings")
        return settings (args);
    if (command == "filterstate")
        return filterState (args);
    std::cerr << usage();
    return 2;
}
