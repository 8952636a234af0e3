/*
 * Checks the text and colour of single diagnostics rows against tables of report values. A test
 * changes fields of the shared report, and sometimes of the store, then asks row() for the
 * finished row, which is built afresh on each call. Labels are compared as keys and values as
 * English text, which is why the fixture fixes the language and the resources directory first.
 */
#include "TavrixUI/Diagnostics/Model/DiagnosticsReportRows.hpp"

#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using Color = DiagnosticsValueColor;

namespace {

class ReportValues : public ::testing::Test {
protected:
    ReportValues() {
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
        store.language.set(AppLanguage::en);
    }
    // The override is static and would outlast this fixture, so it is cleared for the tests that
    // run later in the same process.
    ~ReportValues() override { L10n::setResourcesDirectoryOverride(std::nullopt); }

    // Rows are numbered from 1 here. at() throws for a number past the end, and for 0 too, since 0
    // - 1 wraps to the largest size_t. The row is returned by value because the panel content it
    // comes from is a temporary.
    DiagnosticsRow row(size_t number) { return diagnosticsPanelContent(report, store, false).rows.at(number - 1); }

    EQStore store;
    DiagnosticsReport report = DiagnosticsReport::placeholder();
};

} // namespace

TEST_F(ReportValues, TheLatencyRowShowsTheLookAheadOnlyWhileTheMainPipelineRuns) {
    struct Case {
        bool running;
        double total, lookahead;
        const char* text;
    };
    // Both figures are rounded to two decimals, so 12.3456 reads 12.35. A look-ahead of zero is
    // still shown while the pipeline runs; once it stops, the reported latency is ignored and the
    // row reads 0.00 ms.
    const Case cases[] = {
        {true, 12.3456, 1.5, "12.35 ms (lookahead 1.50 ms)"},
        {true, 3, 0, "3.00 ms (lookahead 0.00 ms)"},
        {false, 12.3456, 1.5, "0.00 ms"},
    };
    for (const auto& c : cases) {
        report.engine.isMainPipelineRunning = c.running;
        report.engine.totalLatencyMs = c.total;
        report.engine.lookaheadLatencyMs = c.lookahead;
        EXPECT_EQ(row(6), (DiagnosticsRow{"diagLatencyLabel", c.text, Color::primary})) << c.running;
    }
}

TEST_F(ReportValues, TheOverloadsRowIsGreenOnlyWithoutOverloads) {
    // The -1 case pins the rule down: orange needs a count above zero, not merely one that differs
    // from zero.
    const std::tuple<int64_t, const char*, Color> cases[] = {
        {0, "0", Color::green}, {1, "1", Color::orange}, {27, "27", Color::orange}, {-1, "-1", Color::green}};
    for (const auto& [count, text, color] : cases) {
        report.engine.totalOverloadCount = count;
        EXPECT_EQ(row(19), (DiagnosticsRow{"diagOverloadsLabel", text, color})) << count;
    }
}

TEST_F(ReportValues, TheMicrophoneLockRowIsOrangeForUncontrollableInputsBeforeRedForALock) {
    // All four combinations are listed. Uncontrollable inputs give orange whether or not the lock
    // is on, so red is left for a lock without them.
    const std::tuple<bool, bool, Color> cases[] = {
        {false, false, Color::primary}, {true, false, Color::red}, {true, true, Color::orange}, {false, true, Color::orange}};
    for (const auto& [locked, uncontrollable, color] : cases) {
        report.micLocked = locked;
        report.micLockHasUncontrollable = uncontrollable;
        const DiagnosticsRow r = row(14);
        EXPECT_EQ(r.labelKey, "diagMicLockLabel");
        EXPECT_EQ(r.color, color) << locked << uncontrollable;
    }
    EXPECT_EQ(row(14).value, "Off") << "the store's status, unlocked";
}

TEST_F(ReportValues, TheModulesRowNamesEachActiveModuleInItsPlace) {
    struct Case {
        bool eq, mixer, ducking, duckingActive, micLock, crossfeedPaused;
        std::optional<std::string> solo;
        const char* text;
    };
    // The parts keep a fixed order and an inactive one leaves no gap, except EQ and mixer, which
    // are named in both states. Ducking reads armed while enabled but idle, and shows its depth
    // once active.
    const Case cases[] = {
        {false, true, false, false, false, false, std::nullopt, "EQ off \u2022 Mixer on"},
        {true, true, true, false, false, false, std::nullopt, "EQ on \u2022 Mixer on \u2022 Ducking armed"},
        {true, true, false, false, true, false, std::nullopt, "EQ on \u2022 Mixer on \u2022 Mic lock"},
        {true, true, false, false, false, true, std::nullopt, "EQ on \u2022 Mixer on \u2022 Crossfeed paused"},
        {true, false, true, true, true, true, "Player",
         "EQ on \u2022 Mixer paused \u2022 Ducking -12 dB \u2022 Mic lock \u2022 Solo: Player \u2022 Crossfeed paused"},
    };
    // The depth comes from the store, not from the report, so it is set once for all cases.
    store.duckingDepthDB.set(-12);
    for (const auto& c : cases) {
        report.eqEnabled = c.eq;
        report.mixerEnabled = c.mixer;
        report.loudnessEnabled = false;
        report.autoDuckingEnabled = c.ducking;
        report.autoDuckingActive = c.duckingActive;
        report.micLocked = c.micLock;
        report.autoCrossfeedPaused = c.crossfeedPaused;
        report.soloAppName = c.solo;
        EXPECT_EQ(row(11), (DiagnosticsRow{"diagModulesLabel", c.text, Color::primary}));
    }
}
