#include "JackRun.h"

#include <jack/jack.h>

#include <atomic>
#include <thread>

namespace
{
struct Session
{
    Session (const juce::AudioBuffer<float>& in, std::vector<JackRecording>& out) : input (in), recordings (out) {}

    const juce::AudioBuffer<float>& input;
    std::vector<JackRecording>& recordings;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    std::vector<jack_port_t*> outs, ins;
    std::atomic<bool> go { false };
    std::atomic<bool> started { false };
    jack_nframes_t startFrame = 0; // published by `started`
    int played = 0;
    std::atomic<int> recorded { 0 };

    ~Session()
    {
        // Closing deactivates, so no callback runs on a half-destroyed session.
        if (recorder != nullptr)
            jack_client_close (recorder);
        if (player != nullptr)
            jack_client_close (player);
    }
};

int playCycle (jack_nframes_t n, void* arg)
{
    auto& s = *static_cast<Session*> (arg);
    if (! s.started.load (std::memory_order_relaxed) && s.go.load())
    {
        s.startFrame = jack_last_frame_time (s.player);
        s.started.store (true, std::memory_order_release);
    }

    const auto isPlaying = s.started.load (std::memory_order_relaxed);
    const auto count = isPlaying ? juce::jlimit (0, (int) n, s.input.getNumSamples() - s.played) : 0;
    for (size_t ch = 0; ch < s.outs.size(); ++ch)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (s.outs[ch], n));
        const auto source = std::min ((int) ch, s.input.getNumChannels() - 1);
        std::fill (out, out + n, 0.0f);
        if (count > 0)
            std::copy_n (s.input.getReadPointer (source, s.played), count, out);
    }
    s.played += count;
    return 0;
}

int recordCycle (jack_nframes_t n, void* arg)
{
    auto& s = *static_cast<Session*> (arg);
    if (! s.started.load (std::memory_order_acquire))
        return 0;

    // Frame times wrap; their difference as a signed number does not.
    const auto offset = (int) (int32_t) (jack_last_frame_time (s.recorder) - s.startFrame);
    size_t port = 0;
    for (auto& r : s.recordings)
        for (int ch = 0; ch < r.audio.getNumChannels(); ++ch, ++port)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (s.ins[port], n));
            for (int i = 0; i < (int) n; ++i)
                if (offset + i >= 0 && offset + i < r.audio.getNumSamples())
                    r.audio.setSample (ch, offset + i, in[i]);
        }
    s.recorded.store (offset + (int) n, std::memory_order_release);
    return 0;
}

jack_client_t* open (const char* name, juce::String& error)
{
    jack_status_t status {};
    auto* client = jack_client_open (name, JackNoStartServer, &status);
    if (client == nullptr)
        error = juce::String ("cannot open JACK client ") + name + " (status 0x" + juce::String::toHexString ((int) status) + "): is the server named by JACK_DEFAULT_SERVER running?";
    return client;
}
} // namespace

juce::String runThroughJack (const juce::AudioBuffer<float>& input,
                             const std::vector<juce::StringArray>& destinations,
                             std::vector<JackRecording>& recordings,
                             double timeoutSeconds)
{
    Session s { input, recordings };
    juce::String error;
    if ((s.player = open ("qtarn-player", error)) == nullptr || (s.recorder = open ("qtarn-recorder", error)) == nullptr)
        return error;

    const auto rate = jack_get_sample_rate (s.player);
    if (rate != 48000)
        return "the JACK server runs at " + juce::String (rate) + " Hz, the test signals are 48000 Hz";

    for (int ch = 0; ch < 2; ++ch)
        s.outs.push_back (jack_port_register (s.player, ("out_" + juce::String (ch + 1)).toRawUTF8(),
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    for (auto& r : recordings)
    {
        r.audio.setSize (r.sources.size(), input.getNumSamples());
        r.audio.clear();
        for (int ch = 0; ch < r.sources.size(); ++ch)
            s.ins.push_back (jack_port_register (s.recorder, ("in_" + juce::String ((int) s.ins.size() + 1)).toRawUTF8(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    for (auto* p : s.outs)
        if (p == nullptr)
            return "cannot register the player's ports";
    for (auto* p : s.ins)
        if (p == nullptr)
            return "cannot register the recorder's ports";

    jack_set_process_callback (s.player, playCycle, &s);
    jack_set_process_callback (s.recorder, recordCycle, &s);
    if (jack_activate (s.player) != 0 || jack_activate (s.recorder) != 0)
        return "cannot activate the JACK clients";

    for (const auto& pair : destinations)
        for (int ch = 0; ch < pair.size() && ch < (int) s.outs.size(); ++ch)
            if (jack_connect (s.player, jack_port_name (s.outs[(size_t) ch]), pair[ch].toRawUTF8()) != 0)
                return "cannot connect the player to " + pair[ch] + " (does that port exist?)";

    size_t port = 0;
    for (const auto& r : recordings)
        for (const auto& source : r.sources)
            if (jack_connect (s.recorder, source.toRawUTF8(), jack_port_name (s.ins[port++])) != 0)
                return "cannot connect " + source + " to the recorder (does that port exist?)";

    // Connections take effect at a cycle boundary; a few cycles later the graph is settled.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    s.go = true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    while (s.recorded.load (std::memory_order_acquire) < input.getNumSamples())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return "timed out after " + juce::String (timeoutSeconds) + " s with " + juce::String (s.recorded.load()) + " of " + juce::String (input.getNumSamples()) + " frames recorded";
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return {};
}
