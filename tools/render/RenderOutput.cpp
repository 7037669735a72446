#include "RenderOutput.h"
#include "RenderError.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Read by the signal handler, so plain storage written before the flag is raised.
char temporaryPath[PATH_MAX + 32];
volatile sig_atomic_t temporaryExists = 0;

extern "C" void removeTemporaryAndExit (int signal)
{
    if (temporaryExists != 0)
        ::unlink (temporaryPath);
    ::_exit (128 + signal);
}

/** Holds back the handled signals, so the temporary's name and its flag change together. */
struct SignalsHeld
{
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset (&set);
        for (int s : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&set, s);
        sigprocmask (SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld() { sigprocmask (SIG_SETMASK, &previous, nullptr); }
    sigset_t previous;
};

bool writeAll (int fd, const void* data, size_t size, int& error)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto done = ::write (fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
        {
            error = done < 0 ? errno : EIO;
            return false;
        }
        bytes += done;
        size -= (size_t) done;
    }
    return true;
}

/** Unbuffered, and remembers the first failed write: the framework's writers ignore what
    their stream's write returns while finishing a file. */
class FdOutputStream : public juce::OutputStream
{
public:
    FdOutputStream (int fileDescriptor, int& errorSink) : fd (fileDescriptor), error (errorSink) {}

    void flush() override {}
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (error != 0)
            return false;
        if (! writeAll (fd, data, size, error))
            return false;
        position += (juce::int64) size;
        return true;
    }

private:
    int fd;
    int& error;
    juce::int64 position = 0;
};

juce::String followLinks (const juce::String& path)
{
    auto current = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        if (::lstat (current.toRawUTF8(), &st) != 0 || ! S_ISLNK (st.st_mode))
            return current;
        char target[PATH_MAX];
        const auto length = ::readlink (current.toRawUTF8(), target, sizeof (target) - 1);
        if (length < 0)
            fail ("cannot follow the output's link: " + current + " (" + systemReason (errno) + ")");
        target[length] = 0;
        current = juce::File (current).getParentDirectory().getChildFile (juce::String::fromUTF8 (target)).getFullPathName();
    }
    fail ("too many levels of links: " + path);
}
} // namespace

void installSignalHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = removeTemporaryAndExit;
    sigemptyset (&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        sigaction (s, &action, nullptr);
    std::signal (SIGPIPE, SIG_IGN);
}

int createUnnamedTemporary()
{
    const auto* tmp = std::getenv ("TMPDIR");
    auto name = juce::String (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/.qtarn-XXXXXX";
    juce::HeapBlock<char> buffer (name.getNumBytesAsUTF8() + 1);
    std::memcpy (buffer.get(), name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);

    SignalsHeld held;
    const auto fd = ::mkstemp (buffer.get());
    if (fd < 0)
        fail ("cannot create a temporary file in " + name.upToLastOccurrenceOf ("/", false, false) + " (" + systemReason (errno) + ")");
    ::unlink (buffer.get());
    return fd;
}

OutputTarget::OutputTarget (const juce::String& path)
{
    if (path == "-")
    {
        displayName = "standard output";
        direct = true;
        if (::isatty (STDOUT_FILENO))
            fail ("standard output is a terminal; redirect it or give an output file");
        return;
    }

    displayName = path;
    realPath = followLinks (path);
    directory = juce::File (realPath).getParentDirectory().getFullPathName();

    struct stat st;
    if (::stat (realPath.toRawUTF8(), &st) == 0)
    {
        if (S_ISDIR (st.st_mode))
            fail ("output is a folder: " + path);
        direct = ! S_ISREG (st.st_mode);
        existing = ! direct;
        existingMode = st.st_mode & 07777;
        existingUid = st.st_uid;
        existingGid = st.st_gid;
    }
    else if (errno != ENOENT)
    {
        fail ("cannot write output file: " + path + " (" + systemReason (errno) + ")");
    }
    else if (! juce::File (directory).isDirectory())
    {
        fail ("output folder does not exist: " + directory);
    }

    if (! direct && directory.getNumBytesAsUTF8() + 16 > PATH_MAX)
        fail ("output path is too long: " + path);
}

OutputTarget::~OutputTarget()
{
    {
        SignalsHeld held;
        if (temporaryExists != 0)
            ::unlink (temporaryPath);
        temporaryExists = 0;
    }
    for (auto descriptor : { fd, spoolFd })
        if (descriptor > STDERR_FILENO)
            ::close (descriptor);
}

juce::String OutputTarget::extension() const
{
    return realPath.isEmpty() ? juce::String (".wav") : juce::File (displayName).getFileExtension();
}

std::unique_ptr<juce::OutputStream> OutputTarget::open (bool writerSeeks)
{
    if (direct)
    {
        fd = realPath.isEmpty() ? STDOUT_FILENO : ::open (realPath.toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            fail ("cannot write output file: " + displayName + " (" + systemReason (errno) + ")");
        if (! writerSeeks)
            return std::make_unique<FdOutputStream> (fd, error);
        spoolFd = createUnnamedTemporary();
        return std::make_unique<FdOutputStream> (spoolFd, error);
    }

    {
        SignalsHeld held;
        const auto name = directory + "/.qtarn-XXXXXX";
        std::memcpy (temporaryPath, name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
        fd = ::mkstemp (temporaryPath);
        if (fd < 0)
            fail ("cannot write output file: " + displayName + " (" + systemReason (errno) + ")");
        temporaryExists = 1;
    }

    if (existing)
    {
        // Only root may give the file away; anyone keeps its mode. Ownership first, since
        // changing it clears the set-id bits.
        [[maybe_unused]] auto ignored = ::fchown (fd, existingUid, existingGid);
        ::fchmod (fd, existingMode);
    }
    else
    {
        const auto mask = ::umask (0);
        ::umask (mask);
        ::fchmod (fd, 0666 & ~mask);
    }
    return std::make_unique<FdOutputStream> (fd, error);
}

void OutputTarget::copySpoolToTarget()
{
    if (::lseek (spoolFd, 0, SEEK_SET) < 0)
        error = errno;
    char buffer[65536];
    while (error == 0)
    {
        const auto got = ::read (spoolFd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        writeAll (fd, buffer, (size_t) got, error);
    }
}

void OutputTarget::commit()
{
    if (spoolFd >= 0 && error == 0)
        copySpoolToTarget();

    auto check = [this] (int result) {
        if (result != 0 && error == 0)
            error = errno;
    };

    // Devices and pipes cannot be synced; a regular file, also behind standard output, can.
    if (error == 0 && ::fsync (fd) != 0 && ! (direct && (errno == EINVAL || errno == EROFS)))
        error = errno;
    check (::close (fd)); // standard output too: its close can report a lost write
    fd = -1;

    if (error != 0)
        fail ("error while writing the output file: " + displayName + " (" + systemReason (error) + ")");
    if (direct)
        return;

    const auto target = realPath;
    SignalsHeld held;
    if (::rename (temporaryPath, target.toRawUTF8()) != 0)
        fail ("cannot write output file: " + displayName + " (" + systemReason (errno) + ")");
    temporaryExists = 0;
}

WavStreamWriter::WavStreamWriter (juce::OutputStream* destination, double rate, int channels, int bits, juce::int64 frames)
    : juce::AudioFormatWriter (destination, "WAV file", rate, (unsigned int) channels, (unsigned int) bits)
{
    usesFloatingPointData = bits == 32;
    const auto blockAlign = channels * bits / 8;
    dataBytes = frames * blockAlign;

    const int fmtSize = usesFloatingPointData ? 18 : 16;
    const int factSize = usesFloatingPointData ? 12 : 0;
    const auto riffBody = (juce::int64) (4 + 8 + fmtSize + factSize + 8) + dataBytes + (dataBytes & 1);
    const auto rf64 = riffBody + 36 > (juce::int64) 0xffffffffu;

    juce::MemoryOutputStream header;
    auto tag = [&] (const char* name) { header.write (name, 4); };
    if (rf64)
    {
        tag ("RF64");
        header.writeInt (-1);
        tag ("WAVE");
        tag ("ds64");
        header.writeInt (28);
        header.writeInt64 (riffBody + 36);
        header.writeInt64 (dataBytes);
        header.writeInt64 (frames);
        header.writeInt (0);
    }
    else
    {
        tag ("RIFF");
        header.writeInt ((int) (juce::uint32) riffBody);
        tag ("WAVE");
    }

    tag ("fmt ");
    header.writeInt (fmtSize);
    header.writeShort (usesFloatingPointData ? 3 : 1);
    header.writeShort ((short) channels);
    header.writeInt ((int) rate);
    header.writeInt ((int) rate * blockAlign);
    header.writeShort ((short) blockAlign);
    header.writeShort ((short) bits);
    if (usesFloatingPointData)
    {
        header.writeShort (0);
        tag ("fact");
        header.writeInt (4);
        header.writeInt ((int) (juce::uint32) std::min<juce::int64> (frames, 0xffffffff));
    }
    tag ("data");
    header.writeInt (rf64 ? -1 : (int) (juce::uint32) dataBytes);

    output->write (header.getData(), header.getDataSize());
}

WavStreamWriter::~WavStreamWriter()
{
    if ((dataBytes & 1) != 0)
        output->writeByte (0);
}

bool WavStreamWriter::write (const int** samples, int numSamples)
{
    using namespace juce;
    const auto channels = (int) numChannels;
    const auto bytes = (int) bitsPerSample / 8;
    const auto size = (size_t) (numSamples * channels * bytes);
    if (size > interleavedSize)
    {
        interleaved.realloc (size);
        interleavedSize = size;
    }
    interleaved.clear (size);

    // The same conversions as the framework's own WAV writer, so the samples come out alike.
    for (int ch = 0; ch < channels; ++ch)
    {
        if (samples[ch] == nullptr)
            continue;
        auto* dest = interleaved.get() + ch * bytes;
        if (bitsPerSample == 32)
            AudioData::Pointer<AudioData::Float32, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst> (dest, channels)
                .convertSamples (AudioData::Pointer<AudioData::Float32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const> (samples[ch]), numSamples);
        else if (bitsPerSample == 24)
            AudioData::Pointer<AudioData::Int24, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst> (dest, channels)
                .convertSamples (AudioData::Pointer<AudioData::Int32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const> (samples[ch]), numSamples);
        else
            AudioData::Pointer<AudioData::Int16, AudioData::LittleEndian, AudioData::Interleaved, AudioData::NonConst> (dest, channels)
                .convertSamples (AudioData::Pointer<AudioData::Int32, AudioData::NativeEndian, AudioData::NonInterleaved, AudioData::Const> (samples[ch]), numSamples);
    }
    return output->write (interleaved.get(), size);
}
