/*
 * Checks how the machine settings file is turned into a processor's uiScale and showTooltips, and
 * how machine_settings writes and reads it. Every test prepares the file in the test support's
 * settings folder and then constructs a fresh TarnProcessor, because the values are read at
 * construction. Any file that is missing, cannot be parsed or cannot be opened gives the defaults:
 * 1.0 scale and tooltips on. Stored scales are clamped to 0.5 through 2.0, and the same clamp is
 * applied when the editor is given a scale.
 */
#include "EditorHarness.h"
#include "TestSupport.h"

#include "engine/MachineSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_support;

namespace
{
// An earlier test may have deleted the folder, so it is created first. ASSERT_TRUE inside a void
// helper returns only from this helper, so a failed write is reported while the caller carries on.
void writeSettings (const juce::String& text)
{
    settingsFolder().createDirectory();
    ASSERT_TRUE (settingsFolder().getChildFile ("settings.xml").replaceWithText (text));
}
} // namespace

TEST (MachineSettings, MissingFileGivesDefaultsAndCreatesOnlyTheFolder)
{
    // Deleting the parent of the settings folder means neither the folder nor the file exists when
    // the processor is built.
    settingsFolder().getParentDirectory().deleteRecursively();
    TarnProcessor p;
    EXPECT_EQ (p.uiScale, 1.0f);
    EXPECT_TRUE (p.showTooltips);
    EXPECT_TRUE (settingsFolder().isDirectory());
    EXPECT_FALSE (settingsFolder().getChildFile ("settings.xml").exists());
    EXPECT_EQ (settingsFile(), settingsFolder().getChildFile ("settings.xml"));
    // The folder is the framework's per-user one, which follows HOME.
    EXPECT_TRUE (settingsFolder().isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}))));
}

TEST (MachineSettings, ValuesAreParsedAndClamped)
{
    struct Case
    {
        const char* attributes;
        float scale;
        bool tips;
    };
    // Scale: out-of-range values clamp to 0.5 or 2.0, so "5" gives 2.0, "0.2" gives 0.5, and text
    // that does not parse ("abc", "nan") lands on 0.5. Tooltips: only the first non-space
    // character counts, so "   true", "T" and "Yep" are on while "no", "false" and "" are off. A
    // missing attribute keeps its default, and the extra attribute and child element are ignored.
    const Case cases[] {
        { R"(uiScale="1.3" showTooltips="1")", 1.3f, true },
        { R"(uiScale="5" showTooltips="0")", 2.0f, false },
        { R"(uiScale="0")", 0.5f, true },
        { R"(uiScale="abc" showTooltips="yes")", 0.5f, true },
        { R"(uiScale="0.2" showTooltips="   true")", 0.5f, true },
        { R"(uiScale=" 0.75" showTooltips="no")", 0.75f, false },
        { R"(showTooltips="false")", 1.0f, false },
        { R"(showTooltips="")", 1.0f, false },
        { R"(showTooltips="Yep")", 1.0f, true },
        { R"(uiScale="1.5" showTooltips="T" extra="x")", 1.5f, true },
        { R"(UISCALE="1.5" SHOWTOOLTIPS="0")", 1.0f, true }, // names are case-sensitive
        { R"(uiScale="nan")", 0.5f, true },
        { R"(uiScale="1e999")", 2.0f, true },
        { R"(uiScale="1e99999999999999")", 2.0f, true },
        { R"(uiScale="1.25e-0000000000000000000000")", 1.25f, true },
    };

    // The file is rewritten and a new processor is built for each case, since values are read only
    // in the constructor.
    for (const auto& c : cases)
    {
        writeSettings (juce::String ("<?xml version=\"1.0\"?>\n<QTARNSETTINGS ") + c.attributes + "><child/></QTARNSETTINGS>");
        TarnProcessor p;
        EXPECT_EQ (p.uiScale, c.scale) << c.attributes;
        EXPECT_EQ (p.showTooltips, c.tips) << c.attributes;
    }
}

TEST (MachineSettings, AnyRootTagIsReadButBrokenFilesGiveDefaults)
{
    // The root tag is not checked; only the attribute names matter.
    writeSettings (R"(<SOMETHINGELSE uiScale="1.25" showTooltips="0"/>)");
    {
        TarnProcessor p;
        EXPECT_EQ (p.uiScale, 1.25f);
        EXPECT_FALSE (p.showTooltips);
    }

    // Character references as the framework writes them are read.
    writeSettings (R"(<QTARNSETTINGS uiScale="1&#46;5" showTooltips="&#x30;" note="a &amp; b"/>)");
    {
        TarnProcessor p;
        EXPECT_EQ (p.uiScale, 1.5f);
        EXPECT_FALSE (p.showTooltips);
    }

    // The last two end in a reference cut short, which the framework's parser reads past.
    for (auto text : { "", "not xml at all", "<QTARNSETTINGS uiScale=\"1.5", "<QTARNSETTINGS uiScale=1.5/>", "\x01\x02\xff\xfe",
                       "<QTARNSETTINGS uiScale=\"1.5\">T&#x", "<QTARNSETTINGS uiScale=\"1.5\"/> & more" })
    {
        // Empty, non-XML, unterminated, unquoted and binary text all end up at the defaults, not
        // at any partly read value.
        writeSettings (text);
        TarnProcessor p;
        EXPECT_EQ (p.uiScale, 1.0f) << text;
        EXPECT_TRUE (p.showTooltips) << text;
    }
}

TEST (MachineSettings, UnreadableFileGivesDefaults)
{
    writeSettings (R"(<QTARNSETTINGS uiScale="1.5" showTooltips="0"/>)");
    const auto file = settingsFolder().getChildFile ("settings.xml");
    file.deleteFile();
    // The read fails because the path is a directory. The directory is removed at the end so that
    // later tests can write the file.
    file.createDirectory(); // a folder where the file should be
    TarnProcessor p;
    EXPECT_EQ (p.uiScale, 1.0f);
    EXPECT_TRUE (p.showTooltips);
    file.deleteRecursively();
}

TEST (MachineSettings, ScalesAreClampedOnceForEveryone)
{
    // Each pair is a stored value and the scale that is applied. NaN goes to the lower bound and
    // both infinities clamp to the nearer bound.
    const std::pair<float, float> cases[] { { 0.3f, 0.5f }, { 0.5f, 0.5f }, { 0.75f, 0.75f }, { 2.0f, 2.0f }, { 2.01f, 2.0f }, { -1.0f, 0.5f }, { std::numeric_limits<float>::infinity(), 2.0f }, { -std::numeric_limits<float>::infinity(), 0.5f }, { std::numeric_limits<float>::quiet_NaN(), 0.5f } };

    for (auto [stored, applied] : cases)
    {
        EXPECT_EQ (machine_settings::clampScale (stored), applied) << stored;

        // The editor takes the same clamp, so no value a caller stores can give it a scale
        // the settings file could not hold.
        editor_testing::Harness h (stored);
        EXPECT_EQ (h.editor->getTransform().mat00, applied) << stored;
        // The scale box uses percent ids, so an applied 0.75 must select id 75.
        EXPECT_EQ (h.editor->settingsPanel.scaleBox.getSelectedId(), juce::roundToInt (applied * 100.0f)) << stored;
    }
}

TEST (MachineSettings, WhatIsWrittenReadsBackExactlyAndLeavesNoTemporaryFile)
{
    for (int percent = 50; percent <= 200; ++percent)
    {
        // A value such as 115 * 0.01f is not exactly 1.15, yet it must survive the write and read
        // round trip bit for bit.
        const machine_settings::Values written { (float) percent * 0.01f, percent % 2 == 0 };
        machine_settings::write (written);
        const auto read = machine_settings::read();
        ASSERT_EQ (read.uiScale, written.uiScale) << percent;
        ASSERT_EQ (read.showTooltips, written.showTooltips) << percent;
    }

    // Exactly one visible entry, settings.xml, and no dot-files show that each write left no
    // temporary file behind.
    EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (settingsFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    // A stored scale the editor cannot take is clamped when it is read back.
    machine_settings::write ({ 7.5f, true });
    EXPECT_EQ (machine_settings::read().uiScale, 2.0f);
}
