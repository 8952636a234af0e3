// A home folder whose every setting differs from its default, loaded, started, shown and saved:
// mixer.json, presets.json and the first snapshot frame must come out byte for byte as the
// files in fixtures/golden, which were written by the code before the settings were described
// once. A difference writes the actual bytes beside the build's screenshots for a diff.

#include "ControllerWorld.hpp"
#include "TestSupport/TestPaths.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tavrix::test {
namespace {

// Built from the source folder, so the comparison uses the checked-in files whatever the working
// directory is.
std::filesystem::path goldenFile(std::string_view name) {
    return std::filesystem::path(testpaths::sourceDir) / "tests/Tavrix/Core/fixtures/golden" / std::string(name);
}

// A file that cannot be opened gives an empty string, so a missing golden file shows up as a
// difference. Binary mode keeps the bytes unaltered.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses a non-fatal failure, so one run reports and writes out every document that differs, not
// just the first.
void expectGolden(std::string_view name, const std::string& actual) {
    const std::string expected = readFile(goldenFile(name));
    if (actual == expected) return;
    const auto out = std::filesystem::path(testpaths::screenshotDir) / "golden";
    std::filesystem::create_directories(out);
    std::ofstream(out / std::string(name), std::ios::binary) << actual;
    ADD_FAILURE() << name << " differs from " << goldenFile(name) << "; written to " << (out / std::string(name));
}

// A new setting belongs here with a value unlike its default; left at the default, losing it on
// load or save would go unnoticed.
MixerConfig everySettingChanged() {
    MixerConfig c;
    c.configVersion = MixerConfig::currentConfigVersion;
    AppMixerRule rule = AppMixerRule::defaultRule("com.example.player", "Player");
    rule.volume = 0.5;
    rule.isMuted = true;
    rule.isPinned = true;
    c.rules[rule.appKey] = rule;
    c.eqActive = false;
    c.mixerEnabled = false;
    c.liveAllAppMeters = false;
    c.eqWindowPinned = true;
    c.micLocked = false;
    c.keepBuiltInMicForBT = false;
    // The optional map has to be created before an entry can be added through it.
    c.deviceInputMap.emplace();
    c.deviceInputMap->emplace("Headset", "Mic");
    c.language = AppLanguage::de;
    c.showEQMenuIcon = true;
    c.autoDuckingEnabled = true;
    c.loudnessEnabled = true;
    c.hotKeysEnabled = false;
    c.hotKeyBindings = std::map<std::string, HotKeyBinding>{{"toggleEQ", HotKeyBinding{7, 0x100, false}}};
    c.autoExcludeDAWVoIP = true;
    c.softwareMasterVolumeEnabled = false;
    c.softwareDeviceVolumes = std::map<std::string, float>{{"Headset", 0.25f}};
    c.softwareDeviceMutes = std::map<std::string, bool>{{"Headset", true}};
    c.autoHeadphoneCrossfeed = false;
    c.menuBarScrollEnabled = false;
    c.menuBarScrollInverted = true;
    c.popoverMode = PopoverLayoutMode::compact;
    c.themeMode = AppThemeMode::dark;
    c.quickEQExpanded = true;
    c.allowExternalURLAutomation = true;
    c.volumeKeyInterceptEnabled = true;
    c.replaceNativeVolumeHUD = true;
    c.onboardingCompleted = true;
    c.surroundPolicy = SurroundAudioPolicy::stereoEQPassThrough;
    c.focusAppKey = "com.example.player";
    c.warmDuckingEnabled = false;
    c.duckingDepthDB = 7.5;
    c.automaticUpdateChecksEnabled = true;
    c.appSceneRules.emplace();
    c.appSceneRules->emplace("com.example.player", "builtin_cinema");
    c.autoAppScenesEnabled = false;
    return c;
}

// The text is 36 characters plus the terminating null. The number fills the last group as twelve
// hex digits: 1001 is 3e9, which gives 00000000-0000-4000-8000-0000000003e9.
UUID numberedID(std::uint64_t n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx", static_cast<unsigned long long>(n));
    return UUID::fromLiteral(text);
}

// The factory curves' band ids are made at random; the golden files need them fixed.
void numberBands(EQPreset& preset, std::uint64_t& next) {
    // The counter is raised before use and passed by reference, so numbering runs on from one
    // preset to the next without repeats.
    for (EQBand& band : preset.bands) band.id = numberedID(++next);
}

PresetLibrary presetsChanged() {
    PresetLibrary l;
    l.presets = NamedPreset::builtInFactoryPresets();
    l.activePresetID = "builtin_cinema";
    l.autoDeviceProfiles = false;
    l.devicePresetMap.emplace();
    l.devicePresetMap->emplace("Headset", "builtin_night");
    // Names a different preset from the active one, so the two settings cannot be mistaken for
    // each other in the output.
    l.slotBPreset = EQPreset::lateNight();
    l.spectrumEnabled = false;
    l.builtInCatalogVersion = NamedPreset::currentCatalogVersion;
    l.quickEQOffset = QuickEQOffset{1.5, 0, -2};
    // Band ids start at 1001, well away from the ids the controller draws from the test's own
    // source, which start at 1.
    std::uint64_t next = 1000;
    for (NamedPreset& p : l.presets) numberBands(p.preset, next);
    // Slot B holds its own factory curve with random band ids, so it needs numbering as well as
    // the library.
    numberBands(*l.slotBPreset, next);
    return l;
}

TEST(SettingsGolden, EverySettingChangedIsSavedAndShownByteForByteAsBefore) {
    ControllerWorld w;
    w.shutdown();
    std::uint64_t nextID = 0;
    // Set before makeController, so ids drawn by the new controller are the same on every run; a
    // random one would break the byte comparison.
    w.uuidSource = [&] { return numberedID(++nextID); };
    const auto mixer = json::encode(everySettingChanged());
    const auto presets = json::encode(presetsChanged());
    ASSERT_TRUE(mixer.ok() && presets.ok());
    w.settings.write("mixer.json", *mixer);
    w.settings.write("presets.json", *presets);
    w.makeController();
    w.controller->start(false, false);
    w.manual->runUntilIdle();

    // The frame is taken while the controller is still running; the two files are read only after
    // shutdown.
    const auto frame = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{w.controller->makeSnapshot()}));
    ASSERT_TRUE(frame.ok());
    w.shutdown();

    expectGolden("snapshot.json", *frame);
    expectGolden("mixer.json", w.settings.read("mixer.json").value_or(""));
    // A file that was never written reads as an empty string here and fails against its golden
    // copy.
    expectGolden("presets.json", w.settings.read("presets.json").value_or(""));
}

} // namespace
} // namespace tavrix::test
