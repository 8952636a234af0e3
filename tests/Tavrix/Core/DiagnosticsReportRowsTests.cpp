/*
 * Builds diagnostics reports from controllers in different states and checks the text that a
 * reader would see. rowsOf turns the formatted report into a map from caption to value, and the
 * table test compares four of those rows for each arranged state. The second test compares reports
 * with and without names, and also searches the full text and the encoded report, where a name
 * could appear outside the rows.
 */
#include "PresetEditingWorld.hpp"

#include "Tavrix/Devices/SimulatedMachine.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace tavrix::test {
namespace {

/// The controller's machine with built-in speakers, and an HDMI display and a USB converter
/// beside the USB headset.
MachineSpec reportMachine() {
    // Relies on controllerMachine() listing the speakers first. The display and the converter are
    // appended, so the existing devices keep their positions.
    MachineSpec m = controllerMachine();
    m.devices[0].transport = transport::builtIn;
    m.devices.push_back(outputDevice("Display", "Studio Display", transport::hdmi));
    m.devices.push_back(outputDevice("DAC", "Desk Converter", transport::usb));
    return m;
}

/// The report's rows by caption, as the clipboard text shows them.
std::map<std::string, std::string> rowsOf(EQCoreController& c, bool includeNames) {
    const auto m = c.makeDiagnosticsReport(includeNames, true);
    std::istringstream text(
        m.report.formattedTextReport(m.recentLogLines, m.knownDeviceNames, m.knownAppNames, includeNames));
    std::map<std::string, std::string> rows;
    for (std::string l; std::getline(text, l);) {
        const auto colon = l.find(" : ");
        // Captions are padded to 16 characters, so a row has its separator at index 16 and other
        // lines are skipped. "SW Master Volume" fills the width exactly, while "Output Device" has
        // 13 characters and three blanks, which are trimmed below. The value starts at index 19.
        if (colon != 16) continue;
        std::string caption = l.substr(0, colon);
        caption.erase(caption.find_last_not_of(' ') + 1);
        rows[caption] = l.substr(colon + 3);
    }
    return rows;
}

// Keeps what precedes the loudness part, for example "EQ=On, Mixer=On". If that part is absent,
// find gives npos and the whole text is returned.
std::string moduleSwitches(const std::string& modules) { return modules.substr(0, modules.find(", Loudness=")); }

// Queued work from the device change runs before the explicit refresh, so the report is made with
// the new output in the controller's state.
void useOutput(ControllerWorld& w, const std::string& uid) {
    w.hw->setDefaultOutput(uid);
    w.manual->runUntilIdle();
    w.controller->refreshOutputDeviceState();
}

// The command toggles, so this excludes the apps only in a world where they are not excluded yet.
// The names "App 1", "App 2" and so on are the ones the report lists.
void excludeApps(ControllerWorld& w, int count) {
    for (int i = 1; i <= count; ++i)
        w.command(
            UICommand::ToggleAppExcluded{"com.example.app" + std::to_string(i), "App " + std::to_string(i)});
}

TEST(DiagnosticsReportRows, EachRowSaysTheStateItWasMadeIn) {
    struct Case {
        const char* name;
        std::function<void(PresetEditingWorld&)> arrange;
        const char* output;
        const char* modules;
        const char* master;
        const char* excluded;
    };
    // The first row changes nothing and gives the baseline for the others. The excluded list names
    // at most four apps: with four it ends normally, with five the count says 5 and an ellipsis
    // follows the fourth name. A master of 0.4 shows as 40% and without the idle note, and the
    // headset shows its hardware volume instead of the software one.
    const Case cases[] = {
        {"built-in speakers", [](PresetEditingWorld&) {}, "Desk Speakers [Built-in]", "EQ=On, Mixer=On",
         "Active SW (100%, 0-tap idle)", "0"},
        {"an HDMI display", [](PresetEditingWorld& w) { useOutput(w, "Display"); },
         "Studio Display [HDMI / DisplayPort]", "EQ=On, Mixer=On", "Active SW (100%, 0-tap idle)", "0"},
        {"a USB converter", [](PresetEditingWorld& w) { useOutput(w, "DAC"); },
         "Desk Converter [USB / Thunderbolt DAC]", "EQ=On, Mixer=On", "Active SW (100%, 0-tap idle)", "0"},
        {"a headset with its own volume", [](PresetEditingWorld& w) { useOutput(w, "Headset"); },
         "USB Headset [Wired Headphones]", "EQ=On, Mixer=On", "Hardware (50%)", "0"},
        {"the equalizer bypassed and the mixer paused",
         [](PresetEditingWorld& w) {
             // Bypass and pause appear in the same row but with different words, Off for the
             // equalizer and Paused for the mixer.
             w.controller->setBypass(true);
             w.controller->setMixerEnabled(false);
         },
         "Desk Speakers [Built-in]", "EQ=Off, Mixer=Paused", "Active SW (100%, 0-tap idle)", "0"},
        {"an attenuating master", [](PresetEditingWorld& w) { w.controller->setMasterVolume(0.4f); },
         "Desk Speakers [Built-in]", "EQ=On, Mixer=On", "Active SW (40%)", "0"},
        {"four excluded apps", [](PresetEditingWorld& w) { excludeApps(w, 4); }, "Desk Speakers [Built-in]",
         "EQ=On, Mixer=On", "Active SW (100%, 0-tap idle)", "4 (App 1, App 2, App 3, App 4)"},
        {"five excluded apps", [](PresetEditingWorld& w) { excludeApps(w, 5); }, "Desk Speakers [Built-in]",
         "EQ=On, Mixer=On", "Active SW (100%, 0-tap idle)", "5 (App 1, App 2, App 3, App 4\u2026)"},
        {"the DAW and VoIP list",
         [](PresetEditingWorld& w) { w.command(UICommand::ToggleAutoExcludeDAWVoIP{}); },
         "Desk Speakers [Built-in]", "EQ=On, Mixer=On", "Active SW (100%, 0-tap idle)", "0 [Auto DAW/VoIP]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets its own world, so an output, volume or exclusion does not carry over to
        // the next.
        PresetEditingWorld w(false, reportMachine());
        k.arrange(w);
        // Not const, because operator[] needs to insert: a missing row reads as an empty string
        // and fails its comparison instead of throwing.
        auto rows = rowsOf(*w.controller, true);
        EXPECT_EQ(rows["Output Device"], k.output);
        EXPECT_EQ(moduleSwitches(rows["Active Modules"]), k.modules);
        EXPECT_EQ(rows["SW Master Volume"], k.master);
        EXPECT_EQ(rows["Excluded Apps"], k.excluded);
    }
}

TEST(DiagnosticsReportRows, ARedactedReportCarriesNoneOfTheUsersOwnPresetNames) {
    PresetEditingWorld w(false, reportMachine());
    auto& c = *w.controller;
    c.saveCurrentAsNewPreset("Kitchen Mix");
    // These checks establish that the saved preset is first in the list, is the user's own and is
    // active; otherwise its absence from the redacted report would prove nothing.
    ASSERT_EQ(c.state().presets.front().name, "Kitchen Mix");
    ASSERT_FALSE(c.state().presets.front().isBuiltIn);
    ASSERT_EQ(c.state().activePresetID, c.state().presets.front().id);

    EXPECT_EQ(rowsOf(c, true)["Active Preset"], "Kitchen Mix");
    auto redacted = rowsOf(c, false);
    EXPECT_EQ(redacted["Active Preset"], "<Custom Preset>");
    // Redaction replaces the device's name but keeps its kind, which is still useful in a report.
    EXPECT_EQ(redacted["Output Device"], "<Redacted Device> [Built-in]");
    const auto m = c.makeDiagnosticsReport(false, true);
    // Searches the complete text, because rowsOf drops the lines that are not rows, and a name
    // could stand in one of those.
    const std::string text =
        m.report.formattedTextReport(m.recentLogLines, m.knownDeviceNames, m.knownAppNames, false);
    EXPECT_EQ(text.find("Kitchen Mix"), std::string::npos);
    // The fallback is the forbidden name itself, so a failed encoding fails the search below
    // instead of passing as an empty string.
    const std::string sent = json::encode(c.makeDiagnosticsReport(false, false).report).valueOr("Kitchen Mix");
    EXPECT_EQ(sent.find("Kitchen Mix"), std::string::npos) << "nor does the report the window shows";
    EXPECT_EQ(sent.find("Desk Speakers"), std::string::npos);

    w.command(UICommand::SelectPreset{std::string(BuiltInPresets::cinemaID), false});
    ASSERT_EQ(c.state().activePresetID, BuiltInPresets::cinemaID);
    EXPECT_EQ(rowsOf(c, false)["Active Preset"], L10n::localizedPresetName(c.state().activePresetID, "Cinema",
                                                                          AppLanguage::en))
        << "a built-in name is no user's own";
}

} // namespace
} // namespace tavrix::test
