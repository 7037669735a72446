// The editor's frames repaint only what a tick changed. What the screen then holds, the old
// picture with only the repainted areas painted afresh as a window's peer paints them, must
// be the picture a full repaint gives, at every scale; a still scene repaints nothing; a
// knob turn repaints its readout at once; a hidden window paints nothing.

#include "editor/EditorLayout.h"
#include "EditorHarness.h"
#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace editor_testing;

namespace
{
/** Paints the editor into the screen inside the areas only, as a peer paints its dirty
    region: a clip of device pixels, the device scale as the transform. */
void paintAreas (TarnEditor& editor, juce::Image& screen, float s, const juce::RectangleList<int>& areas)
{
    juce::RectangleList<int> device;
    for (const auto& r : areas)
        device.add ((r.toFloat() * s).getSmallestIntegerContainer());
    if (device.isEmpty())
        return;

    juce::LowLevelGraphicsSoftwareRenderer context (screen, {}, device);
    juce::Graphics g (context);
    g.addTransform (juce::AffineTransform::scale (s));
    editor.paintEntireComponent (g, true);
}

juce::RectangleList<int> frameRepaints (Harness& h, bool visible = true)
{
    return repaintsDuring (*h.editor, [&] { h.editor->frame (visible); });
}

/** The largest difference of any channel between two pictures of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* p = pa.getLinePointer (y);
        const auto* q = pb.getLinePointer (y);
        for (int i = 0; i < a.getWidth() * pa.pixelStride; ++i)
            largest = std::max (largest, std::abs ((int) p[i] - (int) q[i]));
    }
    return largest;
}

/** Where two pictures differ, in device pixels: the bounds of every differing pixel. */
juce::Rectangle<int> whereTheyDiffer (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                bounds = any ? bounds.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }
    return bounds;
}

int area (const juce::RectangleList<int>& areas)
{
    int sum = 0;
    for (const auto& r : areas)
        sum += r.getWidth() * r.getHeight();
    return sum;
}

/** Ticks until 60 frames in a row repaint nothing; gives how many ticks that took. */
int ticksToRest (Harness& h, int most)
{
    int quiet = 0;
    for (int t = 1; t <= most; ++t)
    {
        h.processSilence();
        quiet = frameRepaints (h).isEmpty() ? quiet + 1 : 0;
        if (quiet == 60)
            return t - 59;
    }
    return -1;
}
} // namespace

TEST (EditorRepaint, FramesOfDirtyAreasAreTheFullPicture)
{
    for (auto s : { 1.0f, 1.15f, 2.0f })
    {
        SCOPED_TRACE (s);
        Harness h (s);
        testing_support::setParam (h.processor, "mix", 100.0f);

        // The first frame repaints everything.
        auto screen = h.snapshot (s);
        ASSERT_TRUE (frameRepaints (h).containsRectangle (h.editor->getLocalBounds()));

        int worst = 0, partial = 0;
        for (int t = 0; t < 75; ++t)
        {
            // Loud, then a quieter stretch, a knob moved by the host, then silence.
            if (t < 30)
                h.process (testing_support::noise (2, samplesPerTick, 0.7f, 10 + t));
            else if (t < 45)
                h.process (testing_support::noise (2, samplesPerTick, 0.02f, 10 + t));
            else
                h.processSilence();
            // The host's change moves the knob, which repaints itself and, through the
            // editor, its readout and graph; a window's peer paints all three with the frame.
            const auto areas = repaintsDuring (*h.editor, [&] {
                if (t == 40)
                    testing_support::setParam (h.processor, "decay", 6.5f);
                h.editor->frame (true);
            });
            partial += area (areas) < 960 * 640 ? 1 : 0;
            paintAreas (*h.editor, screen, s, areas);
            const auto full = h.snapshot (s);
            const auto difference = largestDifference (screen, full);
            if (difference > worst)
                std::cout << "scale " << s << ", tick " << t << ": " << difference << " levels off in (device) "
                          << whereTheyDiffer (screen, full).toString() << std::endl;
            worst = std::max (worst, difference);
        }

        // Under a clip of many rectangles the renderer now and then rounds an edge's
        // coverage one level apart from a paint of the whole: a pixel or three, one level.
        EXPECT_LE (worst, 1);
        EXPECT_GT (partial, 40) << "most frames should repaint only a part of the editor";
    }
}

TEST (EditorRepaint, AStillSceneRepaintsNothing)
{
    Harness h;
    testing_support::setParam (h.processor, "mix", 100.0f);
    h.editor->frame (true);
    for (int t = 0; t < 30; ++t)
    {
        h.process (testing_support::noise (2, samplesPerTick, 0.7f, t));
        ASSERT_FALSE (frameRepaints (h).isEmpty()) << "a busy scene moves every tick";
    }

    // With the default decay the glow, the landscape, the motes and the meters all die
    // away well within 20 s of silence; from then on no tick repaints anything.
    const auto rest = ticksToRest (h, 30 * 30);
    ASSERT_GT (rest, 0);
    EXPECT_LE (rest, 20 * 30);
    EXPECT_TRUE (h.editor->motes.list.empty());

    // The resting picture is the picture of the silent scene.
    const auto still = h.snapshot();
    for (int t = 0; t < 30; ++t)
    {
        h.processSilence();
        EXPECT_TRUE (frameRepaints (h).isEmpty());
    }
    EXPECT_EQ (largestDifference (still, h.snapshot()), 0);
}

TEST (EditorRepaint, AKnobTurnRepaintsItsReadoutAndGraphAtOnce)
{
    for (auto s : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (s);
        Harness h (s);
        h.editor->frame (true);
        auto screen = h.snapshot (s);

        // decay is the big knob in the middle: its readout lies below it, its graph is SPACE.
        auto& knob = h.editor->knobs[3];
        ASSERT_EQ (knob.id, "decay");
        const auto areas = repaintsDuring (*h.editor, [&] { knob.slider.setValue (7.5, juce::sendNotificationSync); });
        EXPECT_TRUE (areas.intersectsRectangle ({ (int) knob.x - 60, (int) (knob.y + 1.12f * knob.radius + 10.0f), 120, 14 }));
        EXPECT_TRUE (areas.intersectsRectangle ({ 40, 430, 250, 80 })) << "the SPACE graph";
        EXPECT_FALSE (areas.intersectsRectangle ({ 660, 430, 250, 80 })) << "the TONE graph does not change";

        EXPECT_TRUE (areas.containsRectangle (knob.slider.getBounds())) << "the knob itself";
        paintAreas (*h.editor, screen, s, areas);
        EXPECT_EQ (largestDifference (screen, h.snapshot (s)), 0);
    }
}

TEST (EditorRepaint, AHiddenWindowPaintsNothingAndShowsTheRightPictureAgain)
{
    Harness h;
    testing_support::setParam (h.processor, "mix", 100.0f);
    h.editor->frame (true);
    auto screen = h.snapshot();

    const auto motesBefore = h.editor->motes.list.size();
    const auto clockBefore = h.editor->clock;
    for (int t = 0; t < 40; ++t)
    {
        h.process (testing_support::noise (2, samplesPerTick, 0.7f, t));
        EXPECT_TRUE (frameRepaints (h, false).isEmpty());
    }

    // The state went on: the clock, the glow and the motes moved while nothing was painted.
    EXPECT_NEAR (h.editor->clock - clockBefore, 40.0 / 30.0, 1e-4);
    EXPECT_GT (h.editor->glow, 0.5f);
    EXPECT_GT (h.editor->motes.list.size(), motesBefore);

    // Shown again, the first frame repaints everything, with the state of now.
    h.process (testing_support::noise (2, samplesPerTick, 0.7f, 99));
    const auto areas = frameRepaints (h);
    EXPECT_TRUE (areas.containsRectangle (h.editor->getLocalBounds()));
    paintAreas (*h.editor, screen, 1.0f, areas);
    EXPECT_EQ (largestDifference (screen, h.snapshot()), 0);
}

TEST (EditorRepaint, UnderAnOpenPageOnlyTheVeiledPartIsRepainted)
{
    for (auto s : { 1.0f, 1.15f })
    {
        SCOPED_TRACE (s);
        Harness h (s);
        testing_support::setParam (h.processor, "mix", 100.0f);
        h.editor->frame (true);
        h.editor->menuItemChosen (TarnEditor::settingsItem);
        ASSERT_TRUE (h.editor->settingsPanel.isVisible());
        auto screen = h.snapshot (s);
        const auto card = h.editor->settingsPanel.cardBounds();

        int worst = 0;
        for (int t = 0; t < 20; ++t)
        {
            h.process (testing_support::noise (2, samplesPerTick, 0.7f, t));
            const auto areas = frameRepaints (h);
            EXPECT_FALSE (areas.isEmpty()) << "the meters and the band move under the veil";
            EXPECT_FALSE (areas.intersectsRectangle (card.reduced (10))) << "the card hides what lies under it";
            paintAreas (*h.editor, screen, s, areas);
            worst = std::max (worst, largestDifference (screen, h.snapshot (s)));
        }
        EXPECT_LE (worst, 1); // as for the frames above
    }
}

TEST (EditorRepaint, TheBackdropUpdatedStepByStepIsTheBackdropComposedAfresh)
{
    for (auto s : { 1.0f, 1.15f, 2.0f })
    {
        SCOPED_TRACE (s);
        Backdrop stepped, afresh;
        const auto draw = [s] (Backdrop& backdrop, float darkness, float veins) {
            juce::Image image (juce::Image::RGB, juce::roundToInt (960.0f * s), juce::roundToInt (640.0f * s), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (s));
            // As the editor paints it: the band, painted over it, hides rows never composed.
            g.excludeClipRegion (editorLayout::band.toNearestInt());
            backdrop.drawStoneAndVeins (g, darkness, veins);
            return image;
        };
        auto before = draw (stepped, 0.6f, 0.3f);

        // The veins flickering at one darkness, as under steady audio, then the darkness
        // moving too, then the veins alone again.
        struct Step
        {
            float darkness, veins;
        };
        std::vector<Step> steps;
        for (int i = 0; i < 12; ++i)
            steps.push_back ({ 0.6f, 0.3f + 0.05f * (float) i });
        steps.push_back ({ 0.5f, 0.9f });
        for (int i = 0; i < 6; ++i)
            steps.push_back ({ 0.5f, 0.9f - 0.1f * (float) i });
        steps.push_back ({ 0.5f, 0.9f - 0.1f * 5.0f }); // nothing changes

        for (const auto& step : steps)
        {
            const auto areas = stepped.update (step.darkness, step.veins);
            const auto now = draw (stepped, step.darkness, step.veins);

            // The other one composes every byte: its darkening changes before each step.
            afresh.update (step.darkness + 0.1f, step.veins);
            ASSERT_EQ (largestDifference (now, draw (afresh, step.darkness, step.veins)), 0)
                << "darkness " << step.darkness << ", veins " << step.veins;

            // Every pixel that changed lies in the areas update gave.
            juce::RectangleList<int> device;
            for (const auto& r : areas)
                device.add ((r.toFloat() * s).getSmallestIntegerContainer());
            for (int y = 0; y < now.getHeight(); ++y)
                for (int x = 0; x < now.getWidth(); ++x)
                    if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                        ASSERT_TRUE (device.containsPoint ({ x, y })) << x << ", " << y;
            before = now;
        }
    }
}
