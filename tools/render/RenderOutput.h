#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Makes SIGINT, SIGTERM and SIGHUP remove the temporary output file and exit with 128 + the
    signal; a write to a closed pipe becomes an error to report rather than a silent death. */
void installSignalHandlers();

/** An already unlinked file in the temporary folder, open for reading and writing: nothing is
    left behind whatever ends the process. Fails with the reason. */
int createUnnamedTemporary();

/** Where the rendered file goes. A regular file (new, existing, or behind symlinks) is written to
    a hidden temporary beside it that replaces it only once complete and on disk; a device, a
    FIFO or standard output ("-") is written directly. */
class OutputTarget
{
public:
    /** Resolves OUTPUT; fails with the reason if it can never be written. */
    explicit OutputTarget (const juce::String& path);
    ~OutputTarget(); // removes the temporary unless committed

    /** The extension that decides the format: standard output is always WAV. */
    juce::String extension() const;
    const juce::String& name() const { return displayName; }

    /** Opens the target. A writer that must seek back to finish its header gets a seekable
        stream even when the target is a pipe (it then goes through an unnamed temporary). The
        stream belongs to the caller, the file descriptor to this object. */
    std::unique_ptr<juce::OutputStream> open (bool writerSeeks);

    /** The first error a write through the stream met, or 0. */
    int writeError() const { return error; }

    /** Once the writer is gone: fails if any write failed, else flushes, closes and moves the
        file into place. */
    void commit();

private:
    void copySpoolToTarget();

    juce::String displayName, realPath, directory;
    bool direct = false, existing = false;
    unsigned int existingMode = 0, existingUid = 0, existingGid = 0;
    int fd = -1, spoolFd = -1;
    int error = 0;
};

/** Writes WAV without ever seeking: the header states the exact length, known before rendering,
    so the file can go straight into a pipe. RF64 when the data outgrows 4 GiB. */
class WavStreamWriter : public juce::AudioFormatWriter
{
public:
    WavStreamWriter (juce::OutputStream* destination, double rate, int channels, int bits, juce::int64 frames);
    ~WavStreamWriter() override;

    bool write (const int** samples, int numSamples) override;

private:
    juce::int64 dataBytes = 0;
    juce::HeapBlock<char> interleaved;
    size_t interleavedSize = 0;
};
