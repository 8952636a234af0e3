/*
 * Tests the report that the controller's makeDiagnosticsReport builds for the diagnostics view and
 * the clipboard. Every test drives a fresh PresetEditingWorld into a known state through commands
 * or controller calls, asks for a report and compares its texts. The first argument decides
 * whether application names and log lines appear, the second whether the report also carries the
 * lists of known device and application names. The log test puts its own file at the path
 * AppIdentity gives for the world's home folder.
 */
#include "PresetEditingWorld.hpp"

#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;

using DiagnosticsWorld = PresetEditingWorld;

TEST(CoreControllerDiagnostics, TheLoudnessTextFollowsTheMasterVolume) {
    struct Case {
        float volume;
        const char* text;
    };
    // At full volume the boost is merely armed, as it adds nothing from 60% upwards; at 5% it is
    // active and the text gives both gains and the rounded percentage.
    for (const Case& test : {Case{1.0f, "Armed (0.0 dB @ \u226560% vol)"},
                             Case{0.05f, "Active (+5.5 dB bass / +2.4 dB air @ 5% vol)"}}) {
        SCOPED_TRACE(test.text);
        DiagnosticsWorld w;
        auto& c = *w.controller;
        ASSERT_TRUE(c.state().isOn);
        ASSERT_FALSE(c.state().isBypassed);
        ASSERT_FALSE(c.state().masterMuted);
        // This is a toggle, so the loop needs a new world per case: a second call on the same
        // controller would switch loudness off again.
        c.toggleLoudness();
        c.setMasterVolume(test.volume);
        ASSERT_EQ(c.state().masterVolume, test.volume);
        EXPECT_EQ(c.makeDiagnosticsReport(true, false).report.loudnessBoostText, test.text);
    }
    DiagnosticsWorld w;
    ASSERT_FALSE(w.controller->state().loudnessEnabled);
    EXPECT_EQ(w.controller->makeDiagnosticsReport(true, false).report.loudnessBoostText, "Off");
}

TEST(CoreControllerDiagnostics, ExcludedApplicationsAndTheSoloedSystemGroupAreNamedOnlyWithNames) {
    DiagnosticsWorld w;
    auto& c = *w.controller;
    // With automatic exclusion off and no rules stored, the count of 6 below can come from nothing
    // but the six commands.
    if (c.state().autoExcludeDAWVoIP) w.command(UICommand::ToggleAutoExcludeDAWVoIP{});
    ASSERT_TRUE(c.state().mixerRules.empty());
    for (int i = 1; i <= 6; ++i)
        w.command(
            UICommand::ToggleAppExcluded{"com.example.app" + std::to_string(i), "App " + std::to_string(i)});
    w.command(UICommand::ToggleAppSolo{std::string(AudioAppInfo::systemGroupKey)});
    ASSERT_EQ(c.state().soloAppKey, AudioAppInfo::systemGroupKey);
    const std::string systemText = L10n::tr(L10nKey::systemAndOther, AppLanguage::en);

    const auto named = c.makeDiagnosticsReport(true, false).report;
    EXPECT_EQ(named.excludedAppsCount, 6);
    // Four names are listed and an ellipsis stands for the other two, while the count in front
    // stays complete.
    EXPECT_EQ(named.excludedAppsSummary, "6 (App 1, App 2, App 3, App 4\u2026)");
    EXPECT_EQ(named.soloAppName, systemText);

    const auto withoutNames = c.makeDiagnosticsReport(false, false);
    EXPECT_EQ(withoutNames.report.excludedAppsSummary, "6 (<active-app> redacted)");
    // The system group's label is a fixed translated text and reveals no application, so it
    // survives the redaction.
    EXPECT_EQ(withoutNames.report.soloAppName, systemText);
    EXPECT_TRUE(withoutNames.recentLogLines.empty());
    EXPECT_TRUE(withoutNames.knownDeviceNames.empty());
    EXPECT_TRUE(withoutNames.knownAppNames.empty());

    // Names stay redacted here, yet the second argument fills the known-name lists with both the
    // key and the display name of every excluded application.
    const auto forClipboard = c.makeDiagnosticsReport(false, true);
    for (int i = 1; i <= 6; ++i)
        for (const std::string& name : {"com.example.app" + std::to_string(i), "App " + std::to_string(i)})
            EXPECT_NE(std::find(forClipboard.knownAppNames.begin(), forClipboard.knownAppNames.end(), name),
                      forClipboard.knownAppNames.end())
                << name;
    EXPECT_FALSE(forClipboard.knownDeviceNames.empty());
}

TEST(CoreControllerDiagnostics, TheClipboardGetsTheLastThirtyLogLinesWithTheHomeFolderRedacted) {
    DiagnosticsWorld w;
    const fs::path log = AppIdentity::logFileURL(w.controller->state().home);
    fs::create_directories(log.parent_path());
    {
        std::ofstream out(log);
        // A blank line follows every entry. The 30 lines kept must be entries 71 to 100, so blank
        // lines do not count; if they did, the first would be entry 86.
        for (int i = 1; i <= 100; ++i)
            out << "line " << i << " at " << w.controller->state().home.string() << "/x\n\n";
    }
    const auto message = w.controller->makeDiagnosticsReport(true, true);
    ASSERT_EQ(message.recentLogLines.size(), 30u);
    EXPECT_EQ(message.recentLogLines.front().rfind("line 71 at ", 0), 0u);
    EXPECT_EQ(message.recentLogLines.back().rfind("line 100 at ", 0), 0u);
    for (const auto& line : message.recentLogLines)
        EXPECT_EQ(line.find(w.controller->state().home.string()), std::string::npos) << line;
}

} // namespace
} // namespace tavrix::test
