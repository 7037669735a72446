// The editor's frame: what it shows when it opens, how the machine settings scale it and
// switch its tooltips, and that it goes away cleanly.

#include "EditorHarness.h"

#include <gtest/gtest.h>

using namespace editor_testing;

TEST (EditorFrame, OpensWithPanelsHiddenAndEverythingElseVisible)
{
    // Default harness: scale 1 with tooltips on.
    Harness h;
    auto& e = *h.editor;

    EXPECT_FALSE (e.settingsPanel.isVisible());
    EXPECT_FALSE (e.aboutPanel.isVisible());
    EXPECT_TRUE (e.plaque.isVisible());
    EXPECT_TRUE (e.logoButton.isVisible());
    for (auto& knob : e.knobs)
        EXPECT_TRUE (knob.slider.isVisible()) << knob.id;

    // The logical size is 960 x 640; the pages cover the whole editor.
    EXPECT_EQ (e.getLocalBounds(), juce::Rectangle<int> (0, 0, 960, 640));
    EXPECT_EQ (e.logoButton.getBounds(), juce::Rectangle<int> (385, 4, 190, 92));
    EXPECT_EQ (e.plaque.getBounds(), juce::Rectangle<int> (258, 106, 444, 32));
    EXPECT_EQ (e.settingsPanel.getBounds(), e.getLocalBounds());
    EXPECT_EQ (e.aboutPanel.getBounds(), e.getLocalBounds());
    EXPECT_FALSE (e.isResizable());

    // The pages lie above every other child, settings under about.
    const auto n = e.getNumChildComponents();
    // The two last children are drawn on top, so settings sits second from the top and about is
    // topmost.
    EXPECT_EQ (e.getChildComponent (n - 2), &e.settingsPanel);
    EXPECT_EQ (e.getChildComponent (n - 1), &e.aboutPanel);
    EXPECT_EQ (e.plaque.getTooltip(), "Reverb type: ROOM, HALL, CHAMBER, PLATE, DARK or GATED (the tail stops dead)");
    EXPECT_TRUE (e.logoButton.getTooltip().isNotEmpty());
}

TEST (EditorFrame, ScaleIsClampedAndTheLogicalSizeNeverChanges)
{
    struct Case
    {
        float stored, applied;
    };
    // Stored scales below 0.5 are raised to 0.5 and those above 2 are lowered to 2; scales in
    // between are applied as stored.
    const Case cases[] { { 0.3f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 1.15f, 1.15f }, { 2.0f, 2.0f }, { 3.0f, 2.0f } };

    for (const auto& c : cases)
    {
        Harness h (c.stored);
        auto& e = *h.editor;
        // mat00 is the transform's horizontal scale factor.
        EXPECT_FLOAT_EQ (e.getTransform().mat00, c.applied) << c.stored;
        EXPECT_EQ (e.getWidth(), 960);
        EXPECT_EQ (e.getHeight(), 640);
        EXPECT_EQ (e.getBoundsInParent(), juce::Rectangle<int> (0, 0, 960, 640).transformedBy (e.getTransform()));
        // The outer width is the logical width scaled, so 1.15 gives roundToInt (1104.0) = 1104.
        EXPECT_EQ (e.getBoundsInParent().getWidth(), juce::roundToInt (960.0f * c.applied)) << c.stored;
        // The layout inside does not move with the scale.
        EXPECT_EQ (e.knobs[3].slider.getBounds(), juce::Rectangle<int> (357, 447, 126, 126));
    }
}

TEST (EditorFrame, TooltipsOffMeansNoTipEverAndTheSwitchWorksWhileOpen)
{
    // Opens with tooltips switched off.
    Harness h (1.0f, false);
    auto& e = *h.editor;
    EXPECT_EQ (e.tooltipDelayMs(), TarnEditor::tooltipsOffDelayMs);
    // When off, the delay is at least a billion milliseconds, so no tip ever appears.
    EXPECT_GE (e.tooltipDelayMs(), 1000000000);

    // The tooltip window is still there: turning tips on needs no reopening.
    EXPECT_EQ (e.tooltipWindow.getParentComponent(), &e);

    // The toggle lives on the settings page, so that page is opened first.
    e.menuItemChosen (TarnEditor::settingsItem);
    e.settingsPanel.tooltipsToggle.triggerClick();
    // The harness runs no message loop, so this briefly dispatches pending messages to let the
    // click's effects land.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (h.processor.showTooltips);
    EXPECT_EQ (e.tooltipDelayMs(), TarnEditor::tooltipsOnDelayMs);
    EXPECT_EQ (e.tooltipDelayMs(), 700);

    e.settingsPanel.tooltipsToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (h.processor.showTooltips);
    EXPECT_EQ (e.tooltipDelayMs(), TarnEditor::tooltipsOffDelayMs);
}

TEST (EditorFrame, ChangingTheScaleInTheSettingsPageRescalesAtOnce)
{
    Harness h;
    auto& e = *h.editor;
    e.menuItemChosen (TarnEditor::settingsItem);

    // Id 150 stands for 150 %, so the processor stores 1.5; a synchronous notification lets the
    // checks run straight away, and 960 x 1.5 = 1440.
    e.settingsPanel.scaleBox.setSelectedId (150, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (h.processor.uiScale, 1.5f);
    EXPECT_FLOAT_EQ (e.getTransform().mat00, 1.5f);
    EXPECT_EQ (e.getLocalBounds(), juce::Rectangle<int> (0, 0, 960, 640));
    EXPECT_EQ (e.getBoundsInParent().getWidth(), 1440);
    EXPECT_EQ (e.logoButton.getBounds(), juce::Rectangle<int> (385, 4, 190, 92));
}

TEST (EditorFrame, DestructionWithAPageOpenIsCleanAndTheEditorReopens)
{
    // The processor is reused for both pages, so the second pass also shows that an editor can be
    // made again after one is deleted.
    TarnProcessor processor;

    for (auto item : { TarnEditor::settingsItem, TarnEditor::aboutItem })
    {
        auto* editor = dynamic_cast<TarnEditor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);
        editor->menuItemChosen (item);
        // Ticking and painting with a page open exercises that page before the editor is
        // destroyed.
        editor->tick (dt);
        (void) editor->createComponentSnapshot (editor->getLocalBounds());
        delete editor;
        // Deleting the editor must clear the processor's active editor.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}

TEST (EditorFrame, TheProcessorMakesThisEditor)
{
    TarnProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<TarnEditor*> (editor.get()), nullptr);
}
