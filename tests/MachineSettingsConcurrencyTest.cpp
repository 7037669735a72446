// Several processes writing and reading the machine settings file at once: nobody ever sees a
// partial or unparsable file, nothing is left beside it, and the last writer wins. The workers
// are this test binary again, running the disabled worker test below with a shared HOME.
#include "panels/SettingsPanel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace testing_support;

namespace
{
/** The pairs the workers write. Each scale goes with one tooltip state, so a file mixing two
    writes shows up; none is the reader's fallback (100 % with tooltips on). */
struct Written
{
    int scaleId;
    bool tooltips;
};
constexpr Written pairs[] { { 75, false }, { 90, true }, { 115, false }, { 130, true }, { 150, false } };

constexpr int workers = 4;
constexpr int rounds = 150;

const Written* pairOf (float scale, bool tooltips)
{
    for (const auto& p : pairs)
        if (juce::roundToInt (scale * 100.0f) == p.scaleId && p.tooltips == tooltips)
            return &p;
    return nullptr;
}

/** The pair a worker writes last: its own, so the winner can be told apart. */
const Written& finalPairOf (int worker) { return pairs[(size_t) worker]; }

juce::String describeFile (const juce::String& text) { return "file was: [" + text + "]"; }

/** What a processor constructed with HOME at home reads. */
const Written* readAt (const juce::File& home)
{
    const juce::String ownHome (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto* read = [] {
        TarnProcessor reader;
        return pairOf (reader.uiScale, reader.showTooltips);
    }();
    setenv ("HOME", ownHome.toRawUTF8(), 1);
    return read;
}
} // namespace

// Run only as a child of the test below (gtest skips disabled tests unless asked).
TEST (MachineSettingsConcurrency, DISABLED_Worker)
{
    const auto* home = std::getenv ("QTARN_SHARED_HOME");
    const auto* index = std::getenv ("QTARN_WORKER");
    ASSERT_TRUE (home != nullptr && index != nullptr);
    setenv ("HOME", home, 1);
    const auto worker = std::atoi (index);

    TarnProcessor processor;
    tarnui::SettingsPanel panel (processor);
    const auto write = [&] (const Written& w) {
        panel.tooltipsToggle.setToggleState (w.tooltips, juce::dontSendNotification);
        panel.scaleBox.setSelectedId (w.scaleId, juce::dontSendNotification);
        panel.apply();
    };

    for (int round = 0; round < rounds; ++round)
    {
        write (pairs[(size_t) ((worker + round) % (int) std::size (pairs))]);

        // The raw document, read to the end of the file opened...
        std::ifstream file (settingsFile().getFullPathName().toStdString(), std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << describeFile (text);
        ASSERT_EQ (xml->getTagName(), "QTARNSETTINGS") << describeFile (text);
        ASSERT_EQ (xml->getNumAttributes(), 2) << describeFile (text);
        EXPECT_NE (pairOf ((float) xml->getDoubleAttribute ("uiScale"), xml->getIntAttribute ("showTooltips") == 1), nullptr)
            << describeFile (text);

        // ...and as the processor reads it.
        TarnProcessor reader;
        EXPECT_NE (pairOf (reader.uiScale, reader.showTooltips), nullptr) << reader.uiScale << " " << reader.showTooltips;
        if (HasFailure())
            return;
    }

    const auto before = juce::Time::getHighResolutionTicks();
    write (finalPairOf (worker));
    const auto after = juce::Time::getHighResolutionTicks();
    std::cout << "final-write " << before << " " << after << std::endl;
}

TEST (MachineSettingsConcurrency, ParallelWritersAndReadersNeverSeeAPartialFileAndTheLastWriterWins)
{
    const auto home = juce::File::createTempFile ("qtarn-shared-home");
    ASSERT_TRUE (home.createDirectory());
    setenv ("QTARN_SHARED_HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto folder = home.getChildFile (".config/Hesk/Q-Tarn");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    const auto start = [&] (int worker) {
        setenv ("QTARN_WORKER", juce::String (worker).toRawUTF8(), 1);
        auto child = std::make_unique<juce::ChildProcess>();
        const juce::StringArray command { self, "--gtest_filter=MachineSettingsConcurrency.DISABLED_Worker",
                                          "--gtest_also_run_disabled_tests" };
        EXPECT_TRUE (child->start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        return child;
    };

    // All at once.
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    for (int w = 0; w < workers; ++w)
        children.push_back (start (w));

    struct Interval
    {
        juce::int64 before = 0, after = 0;
    };
    std::vector<Interval> finals ((size_t) workers);
    for (int w = 0; w < workers; ++w)
    {
        const auto output = children[(size_t) w]->readAllProcessOutput();
        ASSERT_TRUE (children[(size_t) w]->waitForProcessToFinish (120000));
        EXPECT_EQ (children[(size_t) w]->getExitCode(), 0u) << "worker " << w << ":\n"
                                                            << output;
        const auto line = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf ("final-write ", false, false), " \n", "");
        ASSERT_GE (line.size(), 2) << output;
        finals[(size_t) w] = { line[0].getLargeIntValue(), line[1].getLargeIntValue() };
    }

    // The file holds a final write whose writer cannot have finished before another began
    // its own final write.
    const auto* held = readAt (home);
    ASSERT_NE (held, nullptr);
    const auto winner = (int) (held - pairs);
    ASSERT_LT (winner, workers) << "the file holds a pair that was no worker's last write";
    for (int w = 0; w < workers; ++w)
        EXPECT_FALSE (finals[(size_t) winner].after < finals[(size_t) w].before)
            << "worker " << winner << " finished its last write before worker " << w << " began its own";

    // One after the other: the later write is what stays.
    for (int w : { 2, 0 })
    {
        auto child = start (w);
        child->readAllProcessOutput();
        ASSERT_TRUE (child->waitForProcessToFinish (120000));
        EXPECT_EQ (readAt (home), &finalPairOf (w));
    }

    // Every write replaced the file whole: nothing half-written is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << folder.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFullPathName();
    home.deleteRecursively();
}
