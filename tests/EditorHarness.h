#pragma once

// A real processor with a real editor on top, fed blocks of audio as a host would, for the
// editor tests. No message loop runs, so the editor's timer never fires: ticks are explicit.

#include "editor/TarnEditor.h"
#include "TestSupport.h"

#include <functional>
#include <memory>

namespace editor_testing
{
constexpr int samplesPerTick = 1600; // 1/30 s at 48 kHz
constexpr float dt = 1.0f / 30.0f;

struct Harness
{
    explicit Harness (float uiScale = 1.0f, bool showTooltips = true)
    {
        processor.uiScale = uiScale;
        processor.showTooltips = showTooltips;
        processor.prepareToPlay (48000.0, samplesPerTick);
        editor = std::make_unique<TarnEditor> (processor);
        editor->setVisible (true);
    }

    ~Harness() { editor.reset(); }

    /** Processes one block of the given audio (its length is free). */
    void process (juce::AudioBuffer<float> block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    void processSilence (int samples = samplesPerTick)
    {
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        process (block);
    }

    /** One tick's worth of white noise at a peak level, then one tick. */
    void noiseTick (float level = 0.5f)
    {
        process (testing_support::noise (2, samplesPerTick, level, seed++));
        editor->tick (dt);
    }

    void silentTick()
    {
        processSilence();
        editor->tick (dt);
    }

    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    TarnProcessor processor;
    std::unique_ptr<TarnEditor> editor;
    juce::int64 seed = 99;
};

/** Counts the host-visible gestures and value changes of every parameter. */
struct GestureLog : juce::AudioProcessorListener
{
    explicit GestureLog (juce::AudioProcessor& p) : processor (p)
    {
        const auto n = p.getParameters().size();
        begins.assign ((size_t) n, 0);
        ends.assign ((size_t) n, 0);
        changes.assign ((size_t) n, 0);
        processor.addListener (this);
    }

    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[(size_t) index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[(size_t) index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[(size_t) index]; }

    juce::AudioProcessor& processor;
    std::vector<int> begins, ends, changes;
};

/** Records every area repainted on the editor or any child, in the editor's coordinates,
    where a window's peer would collect them. */
struct Repaints : juce::CachedComponentImage
{
    explicit Repaints (juce::RectangleList<int>& into) : areas (into) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add ({ 0, 0, 960, 640 });
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int>& areas;
};

inline juce::RectangleList<int> repaintsDuring (TarnEditor& editor, const std::function<void()>& act)
{
    juce::RectangleList<int> areas;
    editor.setCachedComponentImage (new Repaints (areas));
    // Setting it repaints everything once; that is not the act's.
    areas.clear();
    act();
    // Removed before anything paints: the editor paints through it while it is set.
    editor.setCachedComponentImage (nullptr);
    return areas;
}

inline int parameterIndex (TarnProcessor& p, const juce::String& id)
{
    return p.apvts.getParameter (id)->getParameterIndex();
}
} // namespace editor_testing
