#include "RenderInput.h"
#include "RenderError.h"
#include "RenderOutput.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** More samples per channel than Ogg Vorbis (255 packets of 4096 per page of about 540 bytes)
    can pack into one byte. */
constexpr juce::int64 maxSamplesPerCompressedByte = 8192;

/** Corrections to header fields, each byte by its offset in the file. */
using Patches = std::map<juce::int64, juce::uint8>;

/** Reads through pread, remembers the first read error, and shows corrected header fields in
    place of the stored ones. */
class FdInputStream : public juce::InputStream
{
public:
    FdInputStream (int fileDescriptor, juce::int64 length, int& errorSink)
        : fd (fileDescriptor), size (length), error (errorSink)
    {
    }

    void patch (const Patches& corrections) { patches = corrections; }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, size, newPosition);
        return true;
    }

    int read (void* destination, int wanted) override
    {
        auto* bytes = static_cast<char*> (destination);
        int done = 0;
        while (done < wanted && position + done < size)
        {
            const auto got = ::pread (fd, bytes + done, (size_t) (wanted - done), (off_t) (position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && error == 0)
                error = errno;
            if (got <= 0)
                break;
            done += (int) got;
        }

        for (auto p = patches.lower_bound (position); p != patches.end() && p->first < position + done; ++p)
            bytes[p->first - position] = (char) p->second;

        position += done;
        return done;
    }

private:
    int fd;
    juce::int64 size, position = 0;
    Patches patches;
    int& error;
};

std::string readTag (juce::InputStream& in)
{
    char tag[4] {};
    in.read (tag, 4);
    return std::string (tag, 4);
}

juce::String encodingName (int format)
{
    switch (format)
    {
        case 0x0002: return "Microsoft ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG";
        case 0x0055: return "MP3";
        default: return "format 0x" + juce::String::toHexString (format).paddedLeft ('0', 4);
    }
}

struct Kind
{
    const char* name;
    const char* extension; // how the framework looks its format up
};

/** The format the first 12 bytes of a file announce, or nothing. */
const Kind* formatOf (const char* head)
{
    static const Kind wav { "WAV", ".wav" }, aiff { "AIFF", ".aiff" }, flac { "FLAC", ".flac" }, ogg { "Ogg Vorbis", ".ogg" };
    const std::string magic (head, 4), type (head + 8, 4);
    if ((magic == "RIFF" || magic == "RF64") && type == "WAVE")
        return &wav;
    if (magic == "FORM" && (type == "AIFF" || type == "AIFC"))
        return &aiff;
    if (magic == "fLaC" || magic.substr (0, 3) == "ID3")
        return &flac;
    if (magic == "OggS")
        return &ogg;
    return nullptr;
}

[[noreturn]] void notAudio (const juce::String& name)
{
    fail ("cannot read input file (not a WAV, AIFF, FLAC or Ogg Vorbis file): " + name);
}

/** A four-character code as it can be shown in a message: quoted, or in hex if it is not text. */
juce::String printable (const std::string& code)
{
    if (std::all_of (code.begin(), code.end(), [] (char c) { return c >= 0x20 && c < 0x7f; }))
        return "'" + juce::String (code) + "'";
    return "0x" + juce::String::toHexString (code.data(), (int) code.size(), 0);
}

/** Copies a stream that cannot seek to a file that can. What is plainly not audio (say
    /dev/zero) is refused at its first bytes rather than copied without end. */
int spool (int source, const juce::String& name)
{
    const auto copy = createUnnamedTemporary();
    char buffer[65536];
    char head[12] {};
    size_t total = 0;
    for (;;)
    {
        const auto got = ::read (source, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close (copy);
            fail ("cannot read input: " + name + " (" + systemReason (errno) + ")");
        }
        if (got == 0)
            return copy;
        if (total < sizeof (head))
        {
            const auto n = std::min (sizeof (head) - total, (size_t) got);
            std::memcpy (head + total, buffer, n);
            if (total + n == sizeof (head) && formatOf (head) == nullptr)
            {
                ::close (copy);
                notAudio (name);
            }
        }
        total += (size_t) got;
        for (ssize_t done = 0; done < got;)
        {
            const auto put = ::write (copy, buffer + done, (size_t) (got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                const auto reason = put < 0 ? errno : EIO;
                ::close (copy);
                fail ("cannot keep a copy of the input from " + name + " (" + systemReason (reason) + ")");
            }
            done += put;
        }
    }
}
} // namespace

/** What the readers do not say about an uncompressed file: where its samples start and how
    many bytes it claims for them. */
struct InputFile::Layout
{
    juce::String kind;
    int channels = 0, bits = 0, container = 0;
    double rate = 0.0;
    bool floating = false;
    juce::int64 dataStart = -1, claimedBytes = -1, claimedFrames = -1, bitsField = -1;
    bool bigEndian = false;
    Patches patches;

    /** Shows the readers a value instead of the n-byte field at offset. */
    void correct (juce::int64 offset, int n, juce::uint32 value)
    {
        for (int i = 0; i < n; ++i)
            patches[offset + i] = (juce::uint8) (value >> (8 * (bigEndian ? n - 1 - i : i)));
    }

    /** A chunk cut short by the end of the file: the readers would allocate its stated size
        (a damaged length can ask for gigabytes) and read what there is, so they are shown
        what there is. */
    juce::uint32 cutShort (juce::int64 start, juce::uint32 length, juce::int64 fileSize)
    {
        if (start + length <= fileSize)
            return length;
        const auto held = (juce::uint32) std::max<juce::int64> (0, fileSize - start);
        correct (start - 4, 4, held);
        return held;
    }
};

InputFile::InputFile (const juce::String& path, juce::AudioFormatManager& formats)
{
    name = path == "-" ? juce::String ("standard input") : path;

    if (path == "-")
    {
        fd = spool (STDIN_FILENO, name);
    }
    else
    {
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fail ("input file not found: " + path);
        if (fd < 0)
            fail ("cannot read input file: " + path + " (" + systemReason (errno) + ")");

        struct stat st;
        if (::fstat (fd, &st) != 0)
            fail ("cannot read input file: " + path + " (" + systemReason (errno) + ")");
        if (S_ISDIR (st.st_mode))
            fail ("input is a folder: " + path);
        if (! S_ISREG (st.st_mode))
        {
            const auto copy = spool (fd, name);
            ::close (fd);
            fd = copy;
        }
    }

    struct stat st;
    if (::fstat (fd, &st) != 0)
        fail ("cannot read input file: " + name + " (" + systemReason (errno) + ")");
    size = st.st_size;

    FdInputStream probe (fd, size, error);
    char head[12] {};
    probe.read (head, sizeof (head));
    if (error != 0)
        fail ("cannot read input file: " + name + " (" + systemReason (error) + ")");

    const auto* kind = formatOf (head);
    if (kind == nullptr)
        notAudio (name);
    Layout layout;
    layout.kind = kind->name;
    auto* format = formats.findFormatForFileExtension (kind->extension);
    if (layout.kind == "WAV")
        probeWav (layout);
    else if (layout.kind == "AIFF")
        probeAiff (layout);

    if (layout.dataStart >= 0)
        checkLayout (layout);

    // Samples narrower than their container are stored left-justified in it, so they read
    // correctly as the container's width; the readers would take the narrow width as the
    // frame size and read noise.
    if (layout.container != layout.bits)
        layout.correct (layout.bitsField, 2, (juce::uint32) layout.container);
    auto stream = std::make_unique<FdInputStream> (fd, size, error);
    stream->patch (layout.patches);

    reader.reset (format->createReaderFor (stream.get(), false));
    if (reader == nullptr)
        damaged (layout.kind, "its header cannot be read");
    stream.release(); // the reader owns it now

    if (layout.dataStart < 0)
    {
        layout.channels = (int) reader->numChannels;
        layout.rate = reader->sampleRate;
        layout.bits = layout.container = (int) reader->bitsPerSample;
        checkLayout (layout);
    }
    else if ((int) reader->numChannels != layout.channels || (int) reader->bitsPerSample != layout.container
             || reader->sampleRate != std::floor (layout.rate) || reader->usesFloatingPointData != layout.floating)
    {
        // The frame count below rests on this file's own reading of the header.
        damaged (layout.kind, "its header contradicts itself");
    }

    if (layout.kind == "FLAC")
    {
        reader->lengthInSamples = countFlacFrames();
    }
    else if (layout.dataStart >= 0)
    {
        const auto frameBytes = (juce::int64) layout.channels * (layout.container / 8);
        auto frames = std::max<juce::int64> (0, size - layout.dataStart) / frameBytes;
        if (layout.claimedBytes >= 0)
            frames = std::min (frames, layout.claimedBytes / frameBytes);
        if (layout.claimedFrames >= 0)
            frames = std::min (frames, layout.claimedFrames);
        reader->lengthInSamples = frames;
    }
    else if (reader->lengthInSamples / maxSamplesPerCompressedByte > size)
    {
        damaged (layout.kind, "its header claims " + juce::String (reader->lengthInSamples) + " samples, more than its "
                                  + juce::String (size) + " bytes can hold");
    }
}

InputFile::Descriptor::~Descriptor()
{
    if (value >= 0)
        ::close (value);
}

void InputFile::damaged (const juce::String& kind, const juce::String& why)
{
    fail ("damaged " + kind + " file (" + why + "): " + name);
}

void InputFile::checkLayout (const Layout& l)
{
    if (l.channels < 1)
        damaged (l.kind, "no channels");
    if (l.channels > 2)
        fail ("input file has " + juce::String (l.channels) + " channels; the reverb takes mono or stereo: " + name);
    if (! (l.rate >= 1000.0 && l.rate <= 768000.0))
        fail ("input file has an unsupported sample rate (" + juce::String (l.rate, l.rate == std::floor (l.rate) ? 0 : 2)
              + " Hz): " + name);
    // The readers convert at most 32 bits a sample, and loop forever on a frame wider than
    // their buffer, which a damaged header's sample size can ask for.
    if (l.bits < 1 || l.container > 32 || (l.floating && l.bits != 32))
        fail ("input file has an unsupported sample size (" + juce::String (l.bits) + " bits"
              + (l.floating ? " float" : "") + "): " + name);
}

void InputFile::probeWav (Layout& l)
{
    // The chunks are walked as the framework's reader walks them (only as far as the RIFF
    // chunk's size says), so that both see the same header.
    FdInputStream in (fd, size, error);
    const auto rf64 = readTag (in) == "RF64";
    auto end = 8 + (juce::int64) (juce::uint32) in.readInt();
    juce::int64 rf64DataBytes = -1;
    in.setPosition (12);
    if (rf64 && readTag (in) == "ds64")
    {
        const auto length = (juce::uint32) in.readInt();
        const auto chunkEnd = in.getPosition() + length + (length & 1);
        end = 8 + in.readInt64();
        rf64DataBytes = in.readInt64();
        in.setPosition (chunkEnd);
    }
    else
    {
        in.setPosition (12);
    }
    end = std::min (end, size);

    int format = -1;
    while (end - in.getPosition() >= 8)
    {
        const auto type = readTag (in);
        auto length = (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        if (type != "data")
            length = l.cutShort (start, length, size);
        juce::int64 skip = length;

        if (type == "fmt ")
        {
            format = (juce::uint16) in.readShort();
            l.channels = (juce::uint16) in.readShort();
            l.rate = (juce::uint32) in.readInt();
            in.skipNextBytes (6);
            l.bitsField = in.getPosition();
            l.bits = (juce::uint16) in.readShort();
            if (format == 0xfffe && length >= 40)
            {
                in.skipNextBytes (8);
                format = (juce::uint16) in.readShort(); // the sub-format's GUID starts with the format code
            }
        }
        else if (type == "data")
        {
            l.dataStart = start;
            l.claimedBytes = rf64 ? rf64DataBytes : (juce::int64) length;
            // Written to a pipe, a WAV file cannot go back to fill in its length.
            if (l.claimedBytes <= 0 || l.claimedBytes == 0xffffffff)
            {
                l.claimedBytes = -1;
                break;
            }
            skip = l.claimedBytes;
        }
        in.setPosition (start + skip + (skip & 1));
    }

    if (format < 0)
        damaged ("WAV", "no format chunk");
    if (format == 0xfffe)
        damaged ("WAV", "extensible format chunk too short");
    if (format != 1 && format != 3)
        fail ("unsupported WAV encoding: " + encodingName (format) + " (PCM and 32-bit float can be read): " + name);
    if (l.dataStart < 0)
        damaged ("WAV", "no audio data");
    l.floating = format == 3;
    l.container = (l.bits + 7) / 8 * 8;
}

void InputFile::probeAiff (Layout& l)
{
    FdInputStream in (fd, size, error);
    in.setPosition (4);
    const auto end = std::min (size, 8 + (juce::int64) in.readIntBigEndian());
    in.setPosition (12);
    l.bigEndian = true;
    bool gotComm = false;
    while (end - in.getPosition() >= 8)
    {
        const auto type = readTag (in);
        auto length = (juce::uint32) in.readIntBigEndian();
        const auto start = in.getPosition();
        if (type != "SSND")
            length = l.cutShort (start, length, size);

        if (type == "COMM")
        {
            gotComm = true;
            l.channels = (juce::uint16) in.readShortBigEndian();
            l.claimedFrames = (juce::uint32) in.readIntBigEndian();
            l.bitsField = in.getPosition();
            l.bits = (juce::uint16) in.readShortBigEndian();
            // An 80-bit extended float: sign and 15-bit exponent, then a 64-bit mantissa.
            const auto exponent = ((juce::uint16) in.readShortBigEndian()) & 0x7fff;
            const auto mantissa = (juce::uint64) in.readInt64BigEndian();
            l.rate = std::ldexp ((double) mantissa, exponent - 16383 - 63);

            if (length > 18)
            {
                const auto compression = readTag (in);
                l.floating = compression == "fl32" || compression == "FL32";
                if (compression != "NONE" && compression != "twos" && compression != "sowt" && ! l.floating)
                    fail ("unsupported AIFF-C encoding " + printable (compression) + " (uncompressed and 32-bit float can be read): " + name);
            }
        }
        else if (type == "SSND")
        {
            const auto offset = (juce::uint32) in.readIntBigEndian();
            l.dataStart = start + 8 + offset;
            l.claimedBytes = std::max<juce::int64> (0, (juce::int64) length - 8 - offset);
        }
        const auto chunkEnd = start + length;
        in.setPosition (chunkEnd + (chunkEnd & 1));
    }

    if (! gotComm)
        damaged ("AIFF", "no COMM chunk");
    if (l.dataStart < 0)
        damaged ("AIFF", "no audio data");
    l.container = (l.bits + 7) / 8 * 8;
}

juce::int64 InputFile::countFlacFrames()
{
    // The reader pads whatever the stream lacks with silence, up to the length its header
    // claims; the decoder itself says how many samples there really are.
    struct Count
    {
        int fd;
        juce::int64 size, position = 0, frames = 0;
        int error = 0;
    } count { fd, size };

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        fail ("out of memory");

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
        auto& c = *static_cast<Count*> (data);
        ssize_t got;
        do
            got = ::pread (c.fd, buffer, *bytes, (off_t) c.position);
        while (got < 0 && errno == EINTR);
        if (got < 0)
        {
            c.error = errno;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = (size_t) got;
        c.position += got;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data) {
        static_cast<Count*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto ignoreError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, ignoreError, &count)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_delete (decoder);

    if (count.error != 0)
        fail ("cannot read input file: " + name + " (" + systemReason (count.error) + ")");
    return count.frames;
}

void InputFile::read (juce::AudioBuffer<float>& block, juce::int64 start, int n)
{
    block.clear();
    const auto available = (int) juce::jlimit<juce::int64> (0, n, frames() - start);
    if (available <= 0)
        return;
    if (! reader->read (&block, 0, available, start, true, true) || error != 0)
        fail ("error while reading the input file: " + name + (error != 0 ? " (" + systemReason (error) + ")" : juce::String()));
}
