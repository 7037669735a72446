#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
void writeSettings (const juce::String& text)
{
    settingsFolder().createDirectory();
    ASSERT_TRUE (settingsFolder().getChildFile ("settings.xml").replaceWithText (text));
}
} // namespace

TEST (MachineSettings, MissingFileGivesDefaultsAndCreatesOnlyTheFolder)
{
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
    file.createDirectory(); // a folder where the file should be
    TarnProcessor p;
    EXPECT_EQ (p.uiScale, 1.0f);
    EXPECT_TRUE (p.showTooltips);
    file.deleteRecursively();
}
