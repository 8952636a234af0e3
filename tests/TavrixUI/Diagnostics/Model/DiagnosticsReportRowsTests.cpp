/*
 * Checks the text and colour of the diagnostics rows as plain data, with no window involved.
 * Content is computed from three inputs: the report, the store and whether names may be shown.
 * Some rows read the report, some the store and some both, so a test changes one of them and
 * builds the content again. Earlier store edits stay in force within a test, and several tests
 * rely on that to build up a state step by step.
 */
#include "TavrixUI/Diagnostics/Model/DiagnosticsReportRows.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using Color = DiagnosticsValueColor;
using tavrix::test::givenCoreChange;

namespace {

class DiagnosticsRowsTest : public ::testing::Test {
protected:
    // The text tables are switched to the source tree for the whole process, so the destructor has
    // to undo it. English is set in the store because the rows take their language from there.
    DiagnosticsRowsTest() {
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    }
    ~DiagnosticsRowsTest() override { L10n::setResourcesDirectoryOverride(std::nullopt); }

    // Rebuilds all content on every call and returns row `number`, counted from 1, so row 3 is
    // rows[2]. The reference points into the fixture's content and goes stale with the next call;
    // copy the row to keep it. A number past the end throws through at(). The panel flags can be
    // read from `content` afterwards.
    const DiagnosticsRow& row(size_t number, const DiagnosticsReport& r, bool names = false) {
        content = diagnosticsPanelContent(r, store, names);
        return content.rows.at(number - 1);
    }

    EQStore store;
    DiagnosticsReport report = DiagnosticsReport::placeholder();
    DiagnosticsPanelContent content;
};

} // namespace

TEST_F(DiagnosticsRowsTest, ThePlaceholderReadsAsStandby) {
    report.deviceName = "Output";
    report.deviceTransport = "CoreAudio";
    content = diagnosticsPanelContent(report, store, false);
    // Fixes the number of rows and, with the first and last label, their ends. The other tests
    // pick rows by position, so inserting a row shifts their numbers too.
    ASSERT_EQ(content.rows.size(), 21u);
    EXPECT_EQ(content.rows[0].labelKey, "diagArchLabel");
    EXPECT_EQ(content.rows[20].labelKey, "diagMemoryLabel");
    EXPECT_EQ(content.rows[2].value, "Output (CoreAudio)");
    EXPECT_EQ(content.rows[3].value, "48.0 kHz");
    EXPECT_EQ(content.rows[4].value, "Standby");
    EXPECT_EQ(content.rows[5].value, "0.00 ms");
    // With no taps there is nothing to compensate, so the row uses the neutral colour instead of
    // green or a warning.
    EXPECT_EQ(content.rows[16].value, "Not needed (no taps)");
    EXPECT_EQ(content.rows[16].color, Color::primary);
    EXPECT_EQ(content.rows[18].value, "0");
    EXPECT_EQ(content.rows[18].color, Color::green);
    EXPECT_EQ(content.rows[20].value, "0.0 MB (resident 0.0 MB)");
    EXPECT_FALSE(content.showsOverloadCapWarning);
    EXPECT_FALSE(content.showsSilentTapBanner);
}

TEST_F(DiagnosticsRowsTest, KnownTransportsAreTranslatedAndOthersShownAsTheyAre) {
    report.deviceName = "Phones";
    report.deviceTransport = "Wired Headphones";
    EXPECT_EQ(row(3, report).value, "Phones (Wired headphones)");
    // Lower case is not recognised as the known transport, so the raw text is passed through
    // unchanged.
    report.deviceTransport = "bluetooth";
    EXPECT_EQ(row(3, report).value, "Phones (bluetooth)") << "matched exactly, letter case included";
}

TEST_F(DiagnosticsRowsTest, SampleRatesUseOneDecimalWithAPoint) {
    // 44100 Hz divided by 1000 gives 44.1; the decimal is kept even when it is zero, as in 96.0.
    for (auto [rate, text] : {std::pair{44100.0, "44.1 kHz"}, {96000.0, "96.0 kHz"}}) {
        report.engine.sampleRate = rate;
        EXPECT_EQ(row(4, report).value, text);
    }
}

TEST_F(DiagnosticsRowsTest, TheBufferRowAndTheOverloadWarning) {
    report.engine.actualBufferFrames = 512;
    EXPECT_EQ(row(5, report).value, "512 frames");
    EXPECT_EQ(row(5, report).color, Color::primary);
    // Each step adds to the last: an adaptive override alone turns the row orange, and the
    // overload cap then takes precedence with red. The warning flag checked at the end comes from
    // the last rebuild.
    report.engine.adaptiveBufferOverride = 1024;
    EXPECT_EQ(row(5, report).value, "512 frames (adaptive 1024)");
    EXPECT_EQ(row(5, report).color, Color::orange);
    report.engine.overloadMaxBufferWarning = true;
    EXPECT_EQ(row(5, report).color, Color::red);
    EXPECT_TRUE(content.showsOverloadCapWarning);
}

// A reduction of -0.04 rounds to zero and must be shown without a minus sign. The change from
// green to orange lies somewhere between -0.3 and -0.6 dB, and clipping gives red however small
// the reduction is.
TEST_F(DiagnosticsRowsTest, TheLimiterRowRoundsSmallReductionsToZeroAndColoursByDepth) {
    struct Case {
        double gr;
        bool clipped;
        std::string text;
        Color color;
    };
    const Case cases[] = {
        {-0.04, false, "GR 0.0 dB  \u2022  no clipping", Color::green},
        {-0.3, false, "GR -0.3 dB  \u2022  no clipping", Color::green},
        {-0.6, false, "GR -0.6 dB  \u2022  no clipping", Color::orange},
        {-0.04, true, "GR 0.0 dB  \u2022  clipped", Color::red},
    };
    for (const Case& c : cases) {
        report.engine.limiterGRdB = c.gr;
        report.engine.clipped = c.clipped;
        EXPECT_EQ(row(20, report).value, c.text) << c.gr;
        EXPECT_EQ(row(20, report).color, c.color) << c.gr;
    }
}

TEST_F(DiagnosticsRowsTest, TheSoftwareMasterRowFollowsTheStore) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.defaultOutputDeviceID = 7;
        core.defaultOutputDeviceUID = "dev";
    });
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.softwareMasterVolumeEnabled = true; });
    // The level is rounded to whole percent before it is judged: 0.996 gives 99.6, rounds to 100
    // and counts as full level, while 0.994 rounds to 99 and is shown as a number.
    test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.996f; });
    EXPECT_EQ(row(13, report).value, "Active, at full level");
    test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.994f; });
    EXPECT_EQ(row(13, report).value, "Active at 99%");
    // 12.5 percent is a tie and rounds up to 13.
    test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.125f; });
    EXPECT_EQ(row(13, report).value, "Active at 13%");
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.masterMuted = true; });
    EXPECT_EQ(row(13, report).value, "Active, muted");
    // Hardware control changes the wording although the software master is still enabled in the
    // store. Volume and mute carry over from the steps above.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.canHardwareControlMasterVolume = true; });
    EXPECT_EQ(row(13, report).value, "Hardware volume 13%, muted");
    // The text follows the store, but the colour follows this flag in the report, so the row turns
    // blue while its text still speaks of hardware volume.
    report.isUsingSoftwareMaster = true;
    EXPECT_EQ(row(13, report).color, Color::blue);
}

TEST_F(DiagnosticsRowsTest, TheModuleSummaryJoinsTheActiveModules) {
    report.eqEnabled = true;
    report.mixerEnabled = false;
    report.loudnessEnabled = true;
    report.autoDuckingEnabled = true;
    report.autoDuckingActive = true;
    // The depth comes from the store, while the report says whether ducking is active. The tie at
    // -12.5 rounds away from zero to -13.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.duckingDepthDB = -12.5; });
    report.soloAppName = "Player";
    EXPECT_EQ(row(11, report).value, "EQ on \u2022 Mixer paused \u2022 Loudness \u2022 Ducking -13 dB \u2022 Solo: Player");
}

TEST_F(DiagnosticsRowsTest, TheFocusRowNamesTheAppOnlyWhenNamesAreIncluded) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.isFocusBubbleActive = true;
        s.focusAppKey = std::string(AudioAppInfo::systemGroupKey);
    });
    EXPECT_EQ(row(9, report).value, "Focused on " + L10n::trRaw("systemAndOther", AppLanguage::en).value());
    EXPECT_EQ(row(9, report).color, Color::violet);
    AudioAppInfo app;
    app.appKey = "com.example.player";
    app.displayName = "Player";
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.audioApps = {app};
        s.focusAppKey = "com.example.player";
    });
    EXPECT_EQ(row(9, report, false).value, "Focused on <active-app>");
    EXPECT_EQ(row(9, report, true).value, "Focused on Player");
    // When no listed app has the focused key, the key itself is shown in place of a display name.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.focusAppKey = "com.example.gone"; });
    EXPECT_EQ(row(9, report, true).value, "Focused on com.example.gone");
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isFocusBubbleActive = false; });
    EXPECT_EQ(row(9, report).value, "off");
}

TEST_F(DiagnosticsRowsTest, SurroundChannelsAboveTwoAreShownInViolet) {
    report.engine.surroundChannelCount = 2;
    EXPECT_EQ(row(8, report).color, Color::primary);
    // 3 is the smallest count above stereo, so together with 2 it pins the limit exactly.
    report.engine.surroundChannelCount = 3;
    EXPECT_EQ(row(8, report).value, "Bypass on surround outputs (3 ch)");
    EXPECT_EQ(row(8, report).color, Color::violet);
}

TEST_F(DiagnosticsRowsTest, DriftWakeAndMemoryRows) {
    report.engine.totalActiveTaps = 2;
    // Zero compensated taps out of two is still a good state; the green colour doesn't require any
    // tap to need compensation.
    report.engine.driftCompensatedTaps = 0;
    EXPECT_EQ(row(17, report).value, "0 of 2 taps");
    EXPECT_EQ(row(17, report).color, Color::green);
    report.engine.lastWakeToStartMs = 412.26;
    report.engine.nonZeroInputCallbacks = 10;
    EXPECT_EQ(row(15, report).value, "wake 412.3 ms \u2022 capture OK (10 with sound, 0 silent) \u2022 App Nap allowed");
    report.engine.isSilentTapPermissionSuspected = true;
    EXPECT_EQ(row(15, report).color, Color::orange);
    EXPECT_TRUE(content.showsSilentTapBanner) << "a suspected tap shows the banner unless dismissed";
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isSilentTapWarningDismissed = true; });
    // The comma expression calls row() only to rebuild the content, then tests the fresh flag.
    // Without that call the flag would still date from before the dismissal.
    EXPECT_FALSE((row(15, report), content.showsSilentTapBanner));
    // 80.25 has an exact binary form and lies midway between two decimals; the expected result is
    // 80.2, not 80.3. Once the UI's own figure is present, the row shows core and UI instead of
    // the resident size.
    report.physFootprintMB = 80.25;
    report.uiHelperFootprintMB = 40.5;
    EXPECT_EQ(row(21, report).value, "core 80.2 MB \u2022 UI 40.5 MB");
}

// With the pipeline stopped, the stored latencies are ignored and zero is shown, so old
// measurements don't look current. While it runs, the look-ahead is listed even when it is zero.
TEST_F(DiagnosticsRowsTest, TheLatencyRowShowsTheLookAheadOnlyWhileTheMainPipelineRuns) {
    struct Case {
        bool running;
        double total, lookahead;
        const char* text;
    };
    const Case cases[] = {
        {true, 12.3456, 1.5, "12.35 ms (lookahead 1.50 ms)"},
        {true, 3, 0, "3.00 ms (lookahead 0.00 ms)"},
        {false, 12.3456, 1.5, "0.00 ms"},
    };
    for (const auto& c : cases) {
        report.engine.isMainPipelineRunning = c.running;
        report.engine.totalLatencyMs = c.total;
        report.engine.lookaheadLatencyMs = c.lookahead;
        EXPECT_EQ(row(6, report), (DiagnosticsRow{"diagLatencyLabel", c.text, Color::primary})) << c.running;
    }
}

// Only a count above zero turns the row orange. A negative count is printed as it is and stays
// green.
TEST_F(DiagnosticsRowsTest, TheOverloadsRowIsGreenOnlyWithoutOverloads) {
    const std::tuple<int64_t, const char*, Color> cases[] = {
        {0, "0", Color::green}, {1, "1", Color::orange}, {27, "27", Color::orange}, {-1, "-1", Color::green}};
    for (const auto& [count, text, color] : cases) {
        report.engine.totalOverloadCount = count;
        EXPECT_EQ(row(19, report), (DiagnosticsRow{"diagOverloadsLabel", text, color})) << count;
    }
}

// Covers all four combinations. An uncontrollable input gives orange whether or not the lock is
// on, so that test has to come before the one for red.
TEST_F(DiagnosticsRowsTest, TheMicrophoneLockRowIsOrangeForUncontrollableInputsBeforeRedForALock) {
    const std::tuple<bool, bool, Color> cases[] = {
        {false, false, Color::primary}, {true, false, Color::red}, {true, true, Color::orange}, {false, true, Color::orange}};
    for (const auto& [locked, uncontrollable, color] : cases) {
        report.micLocked = locked;
        report.micLockHasUncontrollable = uncontrollable;
        // Copied rather than bound to the reference, so label and colour are read from one and the
        // same build.
        const DiagnosticsRow r = row(14, report);
        EXPECT_EQ(r.labelKey, "diagMicLockLabel");
        EXPECT_EQ(r.color, color) << locked << uncontrollable;
    }
    // The last case leaves the report unlocked as well, but the store was never changed in this
    // test, so its status reads "Off" throughout.
    EXPECT_EQ(row(14, report).value, "Off") << "the store's status, unlocked";
}

// EQ and Mixer are listed whether on or not; the other modules appear only when they apply. The
// last case turns on everything but loudness and so fixes the order: ducking, mic lock, solo,
// crossfeed. Ducking shows its depth only while active and reads "armed" otherwise.
TEST_F(DiagnosticsRowsTest, TheModulesRowNamesEachActiveModuleInItsPlace) {
    struct Case {
        bool eq, mixer, ducking, duckingActive, micLock, crossfeedPaused;
        std::optional<std::string> solo;
        const char* text;
    };
    const Case cases[] = {
        {false, true, false, false, false, false, std::nullopt, "EQ off \u2022 Mixer on"},
        {true, true, true, false, false, false, std::nullopt, "EQ on \u2022 Mixer on \u2022 Ducking armed"},
        {true, true, false, false, true, false, std::nullopt, "EQ on \u2022 Mixer on \u2022 Mic lock"},
        {true, true, false, false, false, true, std::nullopt, "EQ on \u2022 Mixer on \u2022 Crossfeed paused"},
        {true, false, true, true, true, true, "Player",
         "EQ on \u2022 Mixer paused \u2022 Ducking -12 dB \u2022 Mic lock \u2022 Solo: Player \u2022 Crossfeed paused"},
    };
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.duckingDepthDB = -12; });
    for (const auto& c : cases) {
        report.eqEnabled = c.eq;
        report.mixerEnabled = c.mixer;
        report.loudnessEnabled = false;
        report.autoDuckingEnabled = c.ducking;
        report.autoDuckingActive = c.duckingActive;
        report.micLocked = c.micLock;
        report.autoCrossfeedPaused = c.crossfeedPaused;
        report.soloAppName = c.solo;
        EXPECT_EQ(row(11, report), (DiagnosticsRow{"diagModulesLabel", c.text, Color::primary}));
    }
}

// The output's name can reach the panel through the engine state as well as the report. The search
// covers every row, so a name leaking into an unexpected one is found too.
TEST_F(DiagnosticsRowsTest, WithoutNamesTheEngineLineHidesTheOutputAsTheDeviceLineDoes) {
    const std::string name = "Zephyr Desk Array";
    AudioDeviceInfo output;
    output.id = 7;
    output.uid = "zephyr";
    output.name = name;
    report.deviceName = "<Redacted Device>";
    // These states each carry the device name inside them, so hiding it in the report alone would
    // not be enough.
    const EngineState states[] = {EngineState::Active{name, 48000, 1}, EngineState::Sleeping{name},
                                  EngineState::ExclusiveBypass{name}, EngineState::SurroundBypass{name, 6},
                                  EngineState::PermissionSuspectedSilentTap{name}};
    for (const EngineState& state : states) {
        SCOPED_TRACE(state.localizedLabel(AppLanguage::en));
        // The real name is put in the state, the current device and the device list, while the
        // report holds the redacted text.
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.engineState = state;
            s.currentDeviceName = name;
            s.outputDevices = {output};
        });
        content = diagnosticsPanelContent(report, store, false);
        for (const DiagnosticsRow& r : content.rows)
            EXPECT_EQ(r.value.find("Zephyr"), std::string::npos) << r.labelKey;
        // Absence alone would also pass for an empty line, so the redacted text must stand in the
        // name's place.
        EXPECT_NE(row(7, report).value.find("<Redacted Device>"), std::string::npos);
        EXPECT_NE(row(7, report, true).value.find(name), std::string::npos) << "shown when names are wanted";
    }
}
