// The editor's hottest paths on the message thread: one full paint, at scale 1.0 and 2.0, of
// a busy picture (a landscape fed by noise, 180 motes, the veins glowing), and one animation
// tick. Targets: 8 ms and 25 ms median for the paints, 1 ms for the tick.
// A running editor's timer ticks and then repaints only what the tick changed: EditorFrame
// measures the two as a real frame costs them, the tick and the paint of the repainted areas
// (children included) with loud noise playing, and counts how much of the editor that was.
// The landscape alone, drawn with paths and with the editor's scanline fill, and the band
// composed behind it, show where a busy frame's time goes.
// Peer: JUCE's generic parameter editor for the same processor, painted whole at the same scale.

#include "editor/EditorLayout.h"
#include "editor/TarnEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int samplesPerTick = 1600;

void feedNoise (TarnProcessor& processor, juce::Random& random, int ticks, TarnEditor* editor)
{
    juce::AudioBuffer<float> block (2, samplesPerTick);
    juce::MidiBuffer midi;

    for (int t = 0; t < ticks; ++t)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samplesPerTick; ++i)
                block.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        processor.processBlock (block, midi);
        if (editor != nullptr)
            editor->tick (1.0f / 30.0f);
    }
}

/** A processor and editor with a busy landscape, a full glow and 180 motes. */
struct BusyEditor
{
    explicit BusyEditor (float scale)
    {
        processor.uiScale = scale;
        processor.prepareToPlay (48000.0, samplesPerTick);
        processor.apvts.getParameter ("mix")->setValueNotifyingHost (1.0f);
        editor = std::make_unique<TarnEditor> (processor);
        editor->setVisible (true);

        juce::Random random (42);
        feedNoise (processor, random, 90, editor.get());

        auto& list = editor->motes.list;
        list.clear();
        for (int i = 0; i < TarnEditor::maxMotes; ++i)
        {
            const auto life = 0.3f + 4.0f * random.nextFloat();
            list.push_back ({ 40.0f + 880.0f * random.nextFloat(), 140.0f + 220.0f * random.nextFloat(),
                              0.0f, -10.0f, life, 4.5f, 0.54f + 0.8f * random.nextFloat() });
        }
        editor->glow = 1.0f;
    }

    ~BusyEditor() { editor.reset(); }

    TarnProcessor processor;
    std::unique_ptr<TarnEditor> editor;
};

juce::Image canvas (float scale)
{
    return juce::Image (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (640.0f * scale), true);
}

void EditorPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    auto image = canvas (scale);

    for (auto _ : state)
    {
        // The veins flicker with the clock and the glow follows the audio: every paint
        // composes its backdrop and the band behind the landscape afresh, as every paint of
        // a busy editor does.
        busy.editor->clock += 1.0 / 30.0;
        busy.editor->glow = 0.9f + 0.1f * (float) std::sin (busy.editor->clock);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.editor->paint (g);
    }

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", editor paint only");
}

void EditorPaintWithChildren (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    auto image = canvas (scale);

    for (auto _ : state)
    {
        busy.editor->clock += 1.0 / 30.0;
        busy.editor->glow = 0.9f + 0.1f * (float) std::sin (busy.editor->clock);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.editor->paintEntireComponent (g, true);
    }

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", knobs, plaque and all");
}

void EditorFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    // The window's image as the X11 peer keeps it with shared memory: ARGB, each repainted
    // area cleared before the paint.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (960.0f * scale), juce::roundToInt (640.0f * scale), true);
    juce::Random random (7);
    double repainted = 0;

    // The first frame repaints everything; the measured ones only what their tick changed.
    busy.editor->frame (true);

    for (auto _ : state)
    {
        state.PauseTiming();
        feedNoise (busy.processor, random, 1, nullptr);
        state.ResumeTiming();

        // What the timer does, then what the window's peer paints for it: the editor and
        // its children inside the areas the frame asked for, in device pixels.
        const auto areas = busy.editor->frame (true);
        juce::RectangleList<int> device;
        for (const auto& r : areas)
            device.add ((r.toFloat() * scale).getSmallestIntegerContainer());
        if (! device.isEmpty())
        {
            for (const auto& r : device)
                image.clear (r);
            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, device);
            juce::Graphics g (context);
            g.addTransform (juce::AffineTransform::scale (scale));
            busy.editor->paintEntireComponent (g, true);
        }

        for (const auto& r : areas)
            repainted += (double) r.getWidth() * r.getHeight();
    }

    state.counters["repainted %"] = benchmark::Counter (repainted / (960.0 * 640.0) * 100.0 / (double) state.iterations());
    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", one timer frame and the paint of the areas it repaints");
}

void EditorPaintUncached (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    busy.editor->backdrop.cached = false;
    busy.editor->cacheLayers = false;
    auto image = canvas (scale);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.editor->paint (g);
    }

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", every layer drawn directly");
}

void EditorTick (benchmark::State& state)
{
    BusyEditor busy (1.0f);
    juce::Random random (7);

    for (auto _ : state)
    {
        // Fresh audio each tick, outside the timing, as the audio thread would provide it.
        state.PauseTiming();
        feedNoise (busy.processor, random, 1, nullptr);
        state.ResumeTiming();
        busy.editor->tick (1.0f / 30.0f);
    }

    state.counters["motes"] = (double) busy.editor->motes.list.size();
}

void PeerGenericEditorPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    TarnProcessor processor;
    juce::GenericAudioProcessorEditor editor (processor);
    editor.setSize (960, 640);
    editor.setVisible (true);
    auto image = canvas (scale);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }

    state.SetLabel ("peer: JUCE generic editor, 960 x 640 logical");
}

/** The band's picture as the editor's layer holds it: device pixels of an opaque image. */
struct BandImage
{
    explicit BandImage (float scale)
        : device ((editorLayout::band * scale).getSmallestIntegerContainer()),
          image (juce::Image::RGB, device.getWidth(), device.getHeight(), true)
    {
    }

    juce::Rectangle<int> device;
    juce::Image image;
};

// The landscape alone, 44 rows of a noisy history: drawn with the framework's paths into the
// band of a picture of the whole editor, and by the editor's own scanline fill into the
// band's layer, back to back so that both see the same machine.
void LandscapeWithPaths (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    auto image = canvas (scale);
    const auto rowOf = [&] (int age) -> const Landscape::Row& { return busy.editor->waterfall->row (age); };

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (editorLayout::band.toNearestInt());
        busy.editor->landscape.drawDirect (g, rowOf);
    }

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", filled and stroked paths");
}

void LandscapeScanlines (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    BandImage band (scale);
    const auto rowOf = [&] (int age) -> const Landscape::Row& { return busy.editor->waterfall->row (age); };

    for (auto _ : state)
        busy.editor->landscape.draw (band.image, band.device.getPosition(), scale, rowOf);

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3) + ", scanline fill into the band's layer");
}

// The band behind the landscape composed for a new glow, as a frame with audio does.
void BandCompose (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 100.0f;
    BusyEditor busy (scale);
    BandImage band (scale);
    float glow = 0.5f;

    for (auto _ : state)
    {
        glow = glow > 0.99f ? 0.5f : glow + 1.0f / 4096.0f;
        busy.editor->backdrop.composeBand (band.image, band.device.getPosition(), scale, glow);
    }

    state.SetLabel ("scale " + std::to_string (scale).substr (0, 3));
}

void asMedian (benchmark::internal::Benchmark* b)
{
    b->Unit (benchmark::kMillisecond)->Repetitions (7)->ReportAggregatesOnly (true);
}
} // namespace

BENCHMARK (EditorPaint)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (EditorPaintWithChildren)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (EditorFrame)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (EditorPaintUncached)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (LandscapeWithPaths)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (LandscapeScanlines)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (BandCompose)->Arg (100)->Arg (200)->Apply (asMedian);
BENCHMARK (EditorTick)->Apply (asMedian)->Unit (benchmark::kMicrosecond);
BENCHMARK (PeerGenericEditorPaint)->Arg (100)->Arg (200)->Apply (asMedian);
