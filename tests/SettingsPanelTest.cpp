// The settings page: its controls follow the processor, and every change is stored and written.

#include "panels/SettingsPanel.h"
#include "look/Palette.h"
#include "panels/PanelLook.h"
#include "PixelProbe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Every test reads and writes the settings file at this path inside the folder supplied by
// testing_support, so the panel under test is expected to use the same location.
juce::File settingsXml()
{
    return testing_support::settingsFolder().getChildFile ("settings.xml");
}

// Seeds the settings file with exact text before a panel or processor is built; a failing
// ASSERT_TRUE here returns only from this helper, so the calling test continues and then fails on
// its own checks.
void writeSettings (const juce::String& text)
{
    testing_support::settingsFolder().createDirectory();
    ASSERT_TRUE (settingsXml().replaceWithText (text));
}

// Joins each item's label and id as "label=id", so one equality checks both, in order; the 75 %
// item becomes "75 %=75".
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));

    return texts;
}

// The six sizes the box offers when the stored scale is one of them; each id equals its
// percentage.
const juce::StringArray standardItems { "75 %=75", "90 %=90", "100 %=100", "115 %=115", "130 %=130", "150 %=150" };

/** A fresh machine: no settings file until the page writes one, and none left behind. */
struct FreshMachine
{
    // Deleting on both construction and destruction means each test starts with no settings file
    // and leaves none; deleteRecursively also removes a folder of that name, which the
    // failed-write test creates.
    FreshMachine() { settingsXml().deleteRecursively(); }
    ~FreshMachine() { settingsXml().deleteRecursively(); }
};

// Bases are built before members, so FreshMachine deletes the file before processor and panel
// exist and neither can pick up a file left by an earlier test.
struct SettingsPage : ::testing::Test, FreshMachine
{
    SettingsPage()
    {
        panel.setBounds (0, 0, 960, 640);
        // Capturing the file's text at notification time lets a test prove that the write finished
        // before onChanged ran.
        panel.onChanged = [this] {
            ++changes;
            fileAtChange = settingsXml().loadFileAsString();
        };
    }

    // sendNotificationSync runs the panel's reaction before this returns, so the checks that
    // follow see the stored value and the written file.
    void choose (int percent) { panel.scaleBox.setSelectedId (percent, juce::sendNotificationSync); }

    TarnProcessor processor;
    tarnui::SettingsPanel panel { processor };
    int changes = 0;
    juce::String fileAtChange;
};

// On construction the page shows the processor's defaults, 100 % and tooltips on, without writing
// a file or notifying.
TEST_F (SettingsPage, OpensOnTheProcessorsValuesWithoutWriting)
{
    EXPECT_EQ (itemTexts (panel.scaleBox), standardItems);
    EXPECT_EQ (panel.scaleBox.getSelectedId(), 100);
    EXPECT_TRUE (panel.tooltipsToggle.getToggleState());
    EXPECT_EQ (panel.tooltipsToggle.getButtonText(), "Show tooltips");
    EXPECT_FALSE (settingsXml().exists());
    EXPECT_EQ (changes, 0);

    // The page lays its controls out in the 960 x 640 editor's content area.
    EXPECT_EQ (panel.scaleBox.getBounds(), juce::Rectangle<int> (570, 235, 140, 34));
    EXPECT_EQ (panel.tooltipsToggle.getBounds(), juce::Rectangle<int> (250, 283, 460, 34));
}

TEST_F (SettingsPage, RefreshFollowsTheProcessorAndNeverWritesOrNotifies)
{
    // Text that a real write would never produce, so any rewrite by refresh is detected.
    writeSettings ("untouched");
    processor.uiScale = 1.5f;
    processor.showTooltips = false;

    panel.refresh();

    EXPECT_EQ (panel.scaleBox.getSelectedId(), 150);
    EXPECT_FALSE (panel.tooltipsToggle.getToggleState());
    EXPECT_EQ (settingsXml().loadFileAsString(), "untouched");
    EXPECT_EQ (changes, 0);
}

TEST_F (SettingsPage, ChoosingASizeStoresTheSinglePrecisionProductAndWritesTheFileBeforeNotifying)
{
    choose (130);

    // The expected value is computed the same way as the stored one, percent times 0.01f in single
    // precision, so the comparison can be exact.
    EXPECT_EQ (processor.uiScale, 130.0f * 0.01f);
    EXPECT_TRUE (processor.showTooltips);
    EXPECT_EQ (changes, 1);

    const auto text = settingsXml().loadFileAsString();
    EXPECT_EQ (fileAtChange, text); // written before onChanged was called
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // Once every CR LF pair is removed, any CR or LF still present would be a bare line ending.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line ends in CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QTARNSETTINGS");
    // Exactly two attributes in a fixed order, uiScale first, then showTooltips.
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "uiScale");
    EXPECT_EQ (xml->getAttributeName (1), "showTooltips");
    // The double read back is cast to float so it can equal the stored float exactly.
    EXPECT_EQ ((float) xml->getDoubleAttribute ("uiScale"), 130.0f * 0.01f);
    EXPECT_EQ (xml->getStringAttribute ("showTooltips"), "1");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // A new processor reads back exactly what was chosen.
    TarnProcessor next;
    // Built after the write, this processor loads the file, which closes the round trip.
    EXPECT_EQ (next.uiScale, 130.0f * 0.01f);
}

TEST_F (SettingsPage, WholeScalesAreWrittenWithOneDecimal)
{
    choose (150);
    // A scale of 1.5 is written as "1.5" and 1.0 as "1.0", not as "1".
    EXPECT_NE (settingsXml().loadFileAsString().indexOf ("uiScale=\"1.5\" showTooltips=\"1\""), -1);

    choose (100);
    EXPECT_NE (settingsXml().loadFileAsString().indexOf ("uiScale=\"1.0\""), -1);
}

TEST_F (SettingsPage, SwitchingTooltipsOffWritesBothValues)
{
    choose (75);
    // The 75 % choice already counted one change; resetting leaves only the toggle's change to be
    // counted.
    changes = 0;

    panel.tooltipsToggle.triggerClick();
    // triggerClick delivers the click through the message queue, so the loop has to run briefly
    // before the toggle's handler has taken effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE (processor.showTooltips);
    EXPECT_EQ (processor.uiScale, 0.75f);
    EXPECT_EQ (changes, 1);

    const auto xml = juce::parseXML (settingsXml());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("showTooltips"), "0");
    // Both values are written on a toggle change, and the earlier 0.75 is kept as "0.75".
    EXPECT_EQ (xml->getStringAttribute ("uiScale"), "0.75");
}

TEST_F (SettingsPage, EveryListedPercentageSurvivesTheRoundTrip)
{
    // Sweeping every percentage from 50 to 200, listed or not, checks that percent to float to id
    // comes back to the same number; none of these refreshes may notify.
    for (int percent = 50; percent <= 200; ++percent)
    {
        processor.uiScale = (float) percent * 0.01f;
        panel.refresh();
        EXPECT_EQ (panel.scaleBox.getSelectedId(), percent);
    }

    EXPECT_EQ (changes, 0);
}

TEST (SettingsPageFromFile, AnUnlistedScaleAddsItsOwnItemUntilTheNextRefresh)
{
    // Declared first so it is destroyed last, removing the seeded file after the panel and
    // processor are gone.
    const FreshMachine machine;
    writeSettings (R"(<?xml version="1.0" encoding="UTF-8"?><QTARNSETTINGS uiScale="0.8" showTooltips="0"/>)");
    TarnProcessor processor;
    tarnui::SettingsPanel panel (processor);

    // 0.8 is not among the standard sizes, so an 80 % item is appended after the six.
    auto withEighty = standardItems;
    withEighty.add ("80 %=80");
    EXPECT_EQ (itemTexts (panel.scaleBox), withEighty);
    EXPECT_EQ (panel.scaleBox.getSelectedId(), 80);
    EXPECT_FALSE (panel.tooltipsToggle.getToggleState());

    // Choosing a listed size keeps the extra item; the scale changes while the tooltip setting
    // loaded from the file stays off.
    panel.scaleBox.setSelectedId (130, juce::sendNotificationSync);
    EXPECT_EQ (itemTexts (panel.scaleBox), withEighty);
    EXPECT_EQ (processor.uiScale, 130.0f * 0.01f);
    EXPECT_FALSE (processor.showTooltips);

    // refresh rebuilds the list; 130 is listed, so the 80 % item is dropped.
    panel.refresh();
    EXPECT_EQ (itemTexts (panel.scaleBox), standardItems);
    EXPECT_EQ (panel.scaleBox.getSelectedId(), 130);
}

TEST (SettingsPageFromFile, AFailedWriteStillAppliesAndNotifies)
{
    // A folder where the file should be makes every write fail.
    const FreshMachine machine;
    // Creating a file inside settings.xml turns that path into a directory, so it cannot be
    // replaced by a file.
    ASSERT_TRUE (settingsXml().getChildFile ("keep").create());

    TarnProcessor processor;
    tarnui::SettingsPanel panel (processor);
    int changes = 0;
    panel.onChanged = [&] { ++changes; };

    panel.scaleBox.setSelectedId (150, juce::sendNotificationSync);

    EXPECT_EQ (processor.uiScale, 1.5f);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (settingsXml().isDirectory());
    EXPECT_TRUE (settingsXml().getChildFile ("keep").existsAsFile());
    // The count covers only files directly in the settings folder; "keep" sits inside the
    // directory and is not counted.
    EXPECT_EQ (testing_support::settingsFolder().getNumberOfChildFiles (juce::File::findFiles), 0); // no temporary left behind
}

TEST_F (SettingsPage, PaintsTheLabelAndTheExplanation)
{
    tarnui::PanelLook look;
    panel.setLookAndFeel (&look);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // The look is a local that dies before the fixture's panel, so it must be detached here.
    panel.setLookAndFeel (nullptr);

    // "Window size" left of the box in the first row; the explanation from y = 331, at most 60 px.
    EXPECT_TRUE (pixels::near (pixels::brightest (image, { 250, 235, 300, 34 }), suite::text, 12));
    // The explanation text is expected in the faint colour brightened by 0.4.
    const auto caption = suite::faint.brighter (0.4f);
    EXPECT_TRUE (pixels::near (pixels::brightest (image, { 250, 331, 460, 60 }), caption, 12))
        << pixels::describe (pixels::brightest (image, { 250, 331, 460, 60 })) << " vs " << pixels::describe (caption);

    // The toggle row ends at y 317 (283 + 34), so rows 318 to 330 form an empty gap above the
    // explanation.
    for (int y = 318; y < 331; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (image, y, 250, 710)) << "row " << y;

    // The explanation ends at 391 (331 + 60); the next rows must also be empty, which bounds its
    // height.
    for (int y = 391; y < 397; ++y)
        EXPECT_TRUE (pixels::rowIsUniform (image, y, 250, 710)) << "row " << y;
}
} // namespace
