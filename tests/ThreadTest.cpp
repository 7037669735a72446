// The audio thread and the message thread at once, as in a host: processBlock at real block
// cadence on its own thread while the message thread ticks and paints the editor, turns knobs,
// picks types, saves and restores the state and changes the machine settings, with the
// message loop running in between. scripts/tsan.sh runs it under ThreadSanitizer for 12 s
// (QTARN_THREAD_SECONDS); the suite runs it briefly.
#include "editor/TarnEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace testing_support;

TEST (Threads, AudioAtBlockCadenceWhileTheEditorWorks)
{
    const auto* secondsText = std::getenv ("QTARN_THREAD_SECONDS");
    const auto seconds = secondsText != nullptr ? std::atof (secondsText) : 2.0;
    constexpr int blockSize = 256;
    constexpr double rate = 48000.0;

    TarnProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto& editor = dynamic_cast<TarnEditor&> (*created);
    editor.setVisible (true);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, nonFiniteBlocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        const auto period = std::chrono::microseconds ((int) (1.0e6 * blockSize / rate));
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (block, midi);
            if (! std::isfinite (block.getMagnitude (0, blockSize)))
                ++nonFiniteBlocks;
            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    static constexpr int scaleIds[] { 75, 90, 100, 115, 130, 150 };
    juce::Random random (2);
    const auto started = std::chrono::steady_clock::now();
    const auto until = started + std::chrono::duration<double> (seconds);
    int frames = 0;

    while (std::chrono::steady_clock::now() < until)
    {
        editor.tick (1.0f / 30.0f);
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 0.5f);
        EXPECT_TRUE (picture.isValid());

        auto& knob = editor.knobs[(size_t) random.nextInt ((int) editor.knobs.size())];
        knob.slider.setValue (knob.slider.getMinimum() + random.nextDouble() * (knob.slider.getMaximum() - knob.slider.getMinimum()),
                              juce::sendNotificationSync);

        if (frames % 3 == 0 && editor.plaque.onPick)
            editor.plaque.onPick (random.nextInt (TarnProcessor::numTypes));

        if (frames % 5 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (frames % 7 == 0)
        {
            editor.settingsPanel.tooltipsToggle.setToggleState (random.nextBool(), juce::dontSendNotification);
            editor.settingsPanel.scaleBox.setSelectedId (scaleIds[random.nextInt ((int) std::size (scaleIds))], juce::sendNotificationSync);
        }

        // Timers, attachments and the parameter tree catch up here, as between host events.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ++frames;
    }

    running = false;
    audio.join();

    EXPECT_EQ (nonFiniteBlocks.load(), 0);
    // Both threads really ran side by side (how fast is the benchmarks' business).
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (frames, 4);

    // After all that, every knob still shows its parameter's value and the file holds the
    // scale the editor uses.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    for (auto& knob : editor.knobs)
        EXPECT_NEAR (knob.slider.getValue(), processor.apvts.getRawParameterValue (knob.id)->load(),
                     1.0e-3 * (knob.slider.getMaximum() - knob.slider.getMinimum()))
            << knob.id;
    const auto settings = juce::XmlDocument::parse (settingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_FLOAT_EQ ((float) settings->getDoubleAttribute ("uiScale"), processor.uiScale);
}
