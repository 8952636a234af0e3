/*
 * Checks how the controller exports its settings as a backup and how it restores one. Each restore
 * test starts from BackupWorld::bundle, changes the fields its case is about, sends it with
 * ImportBackupBundle and reads the answer from results, which the callback set in BackupWorld's
 * constructor fills. It then looks at the controller's state and, where the case needs it, at the
 * settings on disk, the log or the microphone's own mute value. Local settings have to be in place
 * before the import, because the point is which of them survive it. largeLibrary serves both the
 * refused export and the refused restore.
 */
#include "PresetEditingWorld.hpp"

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;

const std::string speakers{BuiltInPresets::speakersID};
const std::string cinema{BuiltInPresets::cinemaID};
const std::string systemKey{AudioAppInfo::systemGroupKey};

/// The process's time zone for one test.
struct ScopedTimeZone {
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // no longer be valid once the variable changes. tzset makes the C library read TZ again.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before is removed again rather than set to an empty text, so
    // later tests see the same environment as earlier ones.
    ~ScopedTimeZone() {
        if (previous)
            ::setenv("TZ", previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> previous;
};

// Reads the mute property from the input device itself, so a test can tell a lock that reached the
// device from one that only changed the controller's state.
std::optional<std::uint32_t> micMute() {
    return audioObjectUInt32(ControllerWorld::deviceID("Mic", scope::input), selector::mute, scope::input, 0);
}

/// 500 presets of 32 bands: within the library's own limits, but its backup is past 2 MiB and
/// its snapshot past the budget.
std::vector<NamedPreset> largeLibrary() {
    std::vector<NamedPreset> library;
    for (int i = 0; i < 500; ++i) {
        EQPreset p;
        // Each band is the front of a one-band curve, with gains from 1.5 (k = 0) to 4.6 (k = 31).
        // The ids run from user_10000000 to user_10000499, so a test can name the first one as
        // active.
        for (int k = 0; k < 32; ++k) p.bands.push_back(PresetEditingWorld::curve({1.5 + k * 0.1}).bands.front());
        library.push_back(PresetEditingWorld::entry("user_" + std::to_string(10000000 + i), p));
    }
    return library;
}

struct BackupWorld : PresetEditingWorld {
    BackupWorld() {
        controller->setOnBackupImportResult(
            [this](bool success, const std::string& message) { results.emplace_back(success, message); });
    }

    /// A backup of one custom preset, active, with one application rule.
    static TavrixBackupBundle bundle(std::optional<std::string> platform) {
        // With no platform the restore is logged as "legacy" and handled like one from the same
        // platform. The active preset and the rule's key match entries in the bundle, so a test
        // that wants a dangling reference must break one itself.
        TavrixBackupBundle b;
        b.exportedAtISO8601 = "2025-03-14T10:00:00Z";
        b.appVersion = "1.0";
        b.sourcePlatform = std::move(platform);
        b.presetLibrary.presets = {entry("user_00000001", curve({3, -2}))};
        b.presetLibrary.activePresetID = "user_00000001";
        b.mixerConfig.configVersion = MixerConfig::currentConfigVersion;
        AppMixerRule rule = AppMixerRule::defaultRule("com.backup.player", "Backup Player");
        rule.volume = 0.4;
        b.mixerConfig.rules[rule.appKey] = rule;
        return b;
    }

    std::vector<std::pair<bool, std::string>> results;
};

TEST(CoreControllerBackup, ExportSuggestsTheLocalDateAndItsBytesReadBackAsThisPlatformsBackup) {
    // POSIX zone names count hours west as positive, so "UTC-14" is fourteen hours ahead of UTC.
    // The zone is declared before the world and is therefore restored only after the world is
    // destroyed.
    const ScopedTimeZone zone("UTC-14");
    BackupWorld w;
    // The world's first controller is shut down before the clock is set, and the one under test is
    // made afterwards.
    w.shutdown();
    // 2025-03-13 12:00 UTC is already 14 March fourteen hours east.
    w.wallClock = std::chrono::system_clock::time_point(std::chrono::seconds(1741867200));
    w.makeController();
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    auto& started = *w.controller;
    // Changes the curve after the start, so the -6 found at the end can only come from the live
    // curve.
    w.editCurve([](EQPreset& p) { p.preamp = -6; });

    const auto backup = started.makeBackupExport();
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(backup->second, "Tavrix-Backup-2025-03-14.tavrix-backup");
    // The decoder is given text, so the payload's bytes are copied into a string first.
    const std::string bytes(backup->first.bytes.begin(), backup->first.bytes.end());
    const auto decoded = TavrixBackupBundle::decodeAndSanitize(bytes);
    ASSERT_TRUE(bool(decoded));
    EXPECT_EQ(decoded->schemaVersion, 1);
    EXPECT_EQ(decoded->sourcePlatform, std::string(TavrixBackupBundle::currentPlatform));
    // The first 20 characters hold the time to the second with its Z. The time stays in UTC and
    // says the 13th, while the file name uses the local date and says the 14th.
    EXPECT_EQ(decoded->exportedAtISO8601.substr(0, 20), "2025-03-13T12:00:00Z");
    // Looks the preset up by id, as its position in the exported library is not part of what is
    // checked.
    const auto active =
        std::find_if(decoded->presetLibrary.presets.begin(), decoded->presetLibrary.presets.end(),
                     [&](const NamedPreset& p) { return p.id == started.state().activePresetID; });
    ASSERT_NE(active, decoded->presetLibrary.presets.end());
    EXPECT_EQ(active->preset.preamp, -6) << "the live curve is in the backup";
}

TEST(CoreControllerBackup, AnExportTooLargeToSendOrRestoreIsRefusedWithOneNotice) {
    BackupWorld w;
    w.useLibrary(largeLibrary(), "user_10000000");
    int ready = 0;
    w.controller->setOnBackupExportReady([&](const BinaryData&, const std::string&) { ++ready; });

    w.controller->handleCommand(1, UICommand::RequestBackupExport{});
    EXPECT_EQ(ready, 0) << "no payload";
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.notices.front(),
              (HUDNotice{"exclamationmark.triangle.fill", L10n::tr(L10nKey::settingsBackupExportError, AppLanguage::en),
                         HUDTintName::red}));
    // The comparison above would also pass if both sides held the marker for a missing
    // translation, so this makes sure a real text was shown.
    EXPECT_EQ(w.notices.front().message.find(std::string(L10n::missingSentinel)), std::string::npos);
}

TEST(CoreControllerBackup, ASamePlatformRestoreReplacesTheSettingsAndWritesThemBeforeAnswering) {
    BackupWorld w;
    auto& c = *w.controller;
    // Onboarding is completed here while the bundle says it is not. The check after the import
    // shows that a restore does not take the user back to onboarding.
    w.command(UICommand::CompleteOnboarding{false});
    ASSERT_TRUE(c.state().onboardingCompleted);
    // Leaves an undo step behind, without which the later check that nothing can be undone would
    // prove nothing.
    w.editCurve([](EQPreset& p) { p.preamp = -2; }, UndoCommitMode::Discrete{});
    ASSERT_TRUE(c.state().canUndo);
    TavrixBackupBundle b = BackupWorld::bundle(std::nullopt);
    // No preset has this id, so the restore has to fall back to the built-in speakers preset.
    b.presetLibrary.activePresetID = "user_gone";
    // Without a version the stored liveAllAppMeters is not followed: it is false in the bundle and
    // true after the restore.
    b.mixerConfig.configVersion.reset();
    b.mixerConfig.liveAllAppMeters = false;
    b.mixerConfig.onboardingCompleted = false;
    b.mixerConfig.language = AppLanguage::en;

    w.command(UICommand::ImportBackupBundle{b});

    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_TRUE(w.results.front().first);
    const auto builtIns = NamedPreset::builtInFactoryPresets();
    // One custom preset plus the whole built-in catalogue. The test stops here on a wrong size,
    // because the comparison below steps through as many entries as there are built-ins.
    ASSERT_EQ(c.state().presets.size(), builtIns.size() + 1);
    EXPECT_EQ(c.state().presets.front().id, "user_00000001");
    EXPECT_TRUE(std::equal(builtIns.begin(), builtIns.end(), c.state().presets.begin() + 1,
                           [](const NamedPreset& a, const NamedPreset& b) { return a.id == b.id; }))
        << "the missing built-ins follow in catalogue order";
    EXPECT_EQ(c.state().activePresetID, speakers);
    EXPECT_TRUE(c.state().liveAllAppMeters) << "a configuration without a version shows all meters";
    EXPECT_TRUE(c.state().onboardingCompleted);
    EXPECT_FALSE(c.state().canUndo);
    EXPECT_FALSE(c.state().canRedo);
    EXPECT_EQ(c.state().mixerRules.count("com.backup.player"), 1u);
    // The first number counts the presets after the restore, including the built-ins that were
    // added, not the single preset in the bundle. The second is the number of rules.
    EXPECT_EQ(w.results.front().second, formatLocalized(L10nKey::settingsBackupImportSuccess, AppLanguage::en,
                                                        int64_t(c.state().presets.size()), int64_t(1)));

    const LoadedSettings onDisk = w.settings.load();
    EXPECT_EQ(onDisk.presets.activePresetID, speakers) << "written synchronously, before the answer";
    EXPECT_EQ(onDisk.mixer.rules.count("com.backup.player"), 1u);
    const std::string logged = "Restored .tavrix-backup successfully (sourcePlatform=legacy, " +
                               std::to_string(c.state().presets.size()) + " presets, 1 mixer rules)";
    EXPECT_NE(std::find(w.settings.lines->begin(), w.settings.lines->end(), logged), w.settings.lines->end());
}

TEST(CoreControllerBackup, AForeignRestoreKeepsWhatNamesThisMachine) {
    BackupWorld w;
    auto& c = *w.controller;
    c.setAppVolume("com.local.app", "Local", 0.2);
    ASSERT_EQ(c.state().mixerRules.size(), 1u);
    // "Headset" points to a built-in preset, which exists after the restore too. "Gone" points to
    // an id that is in neither library, so its entry must be dropped while the other stays.
    heldState(c).devicePresetMap = {{"Headset", cinema}, {"Gone", "user_deleted"}};
    heldState(c).softwareDeviceVolumes = {{"Headset", 0.5f}};
    heldState(c).deviceInputMap = {{"Headset", "Mic"}};
    w.command(UICommand::ToggleAppFocus{"com.local.app"});
    ASSERT_EQ(c.state().focusAppKey, "com.local.app");
    auto binding = c.state().hotKeyBindings.at(HotKeyAction::toggleEQ);
    binding.keyCode = 99;
    w.command(UICommand::UpdateHotKeyBinding{binding, HotKeyAction::toggleEQ});
    // A copy taken after the change, so the whole table can be compared once the import is done.
    const auto bindings = c.state().hotKeyBindings;
    ASSERT_EQ(bindings.at(HotKeyAction::toggleEQ).keyCode, 99);
    heldState(c).appSceneRules = {{"com.local.app", cinema}, {"com.other.app", "user_deleted"}};
    w.command(UICommand::SetAutoAppScenesEnabled{true});

    TavrixBackupBundle b = BackupWorld::bundle("windows");
    // The system group's key means the same on every machine, unlike an application's key. It is
    // the one rule taken from a foreign backup, while com.backup.player is left out.
    AppMixerRule system = AppMixerRule::defaultRule(systemKey, "System");
    system.volume = 0.6;
    b.mixerConfig.rules[systemKey] = system;
    // The preset named here does arrive with the restore, so this entry is left out because it
    // names a foreign device and not because its target is missing.
    b.presetLibrary.devicePresetMap = std::map<std::string, std::string>{{"Theirs", "user_00000001"}};
    w.command(UICommand::ImportBackupBundle{b});

    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_TRUE(w.results.front().first);
    EXPECT_EQ(c.state().activePresetID, "user_00000001");
    EXPECT_EQ(c.state().mixerRules.count("com.local.app"), 1u);
    EXPECT_EQ(c.state().mixerRules.count("com.backup.player"), 0u);
    ASSERT_EQ(c.state().mixerRules.count(systemKey), 1u);
    EXPECT_DOUBLE_EQ(c.state().mixerRules.at(systemKey).volume, 0.6);
    EXPECT_EQ(c.state().devicePresetMap, (std::map<std::string, std::string>{{"Headset", cinema}}));
    EXPECT_EQ(c.state().softwareDeviceVolumes, (std::map<std::string, float>{{"Headset", 0.5f}}));
    EXPECT_EQ(c.state().deviceInputMap, (std::map<std::string, std::string>{{"Headset", "Mic"}}));
    EXPECT_EQ(c.state().focusAppKey, "com.local.app");
    EXPECT_EQ(c.state().hotKeyBindings, bindings);
    EXPECT_EQ(c.state().appSceneRules, (std::map<std::string, std::string>{{"com.local.app", cinema}}));
    EXPECT_TRUE(c.state().autoAppScenesEnabled);
}

TEST(CoreControllerBackup, TheBackupsMicrophoneLockIsAppliedOnlyWhenItCarriesOne) {
    {
        BackupWorld w;
        TavrixBackupBundle b = BackupWorld::bundle("macos");
        b.mixerConfig.micLocked = true;
        w.command(UICommand::ImportBackupBundle{b});
        w.manual->runUntilIdle();
        EXPECT_TRUE(w.controller->state().isMicLocked);
        EXPECT_EQ(micMute(), 1u);
    }
    {
        BackupWorld w;
        // Locks the microphone locally first, so the restore has something it could wrongly undo.
        w.controller->state().micLockManager->setLocked(true);
        w.manual->runUntilIdle();
        TavrixBackupBundle b = BackupWorld::bundle("macos");
        // An absent value differs from false: absent says nothing about the lock, so the local one
        // stays.
        b.mixerConfig.micLocked.reset();
        w.command(UICommand::ImportBackupBundle{b});
        w.manual->runUntilIdle();
        EXPECT_TRUE(w.controller->state().isMicLocked) << "no key leaves the lock";
        EXPECT_EQ(micMute(), 1u);
    }
}

TEST(CoreControllerBackup, ARestoreThatCannotBeWrittenOrCarriedAnswersFalse) {
    {
        BackupWorld w;
        // A folder where presets.json belongs: the write cannot replace it, also for root.
        fs::remove(w.settings.file("presets.json"));
        fs::create_directories(w.settings.file("presets.json") / "keep");
        w.command(UICommand::ImportBackupBundle{BackupWorld::bundle("macos")});
        ASSERT_EQ(w.results.size(), 1u);
        EXPECT_FALSE(w.results.front().first);
        EXPECT_FALSE(w.results.front().second.empty()) << "the write error's description";
    }
    {
        BackupWorld w;
        // A copy, not a reference, so it still holds the old presets when it is compared after the
        // import.
        const auto before = w.controller->state().presets;
        TavrixBackupBundle b = BackupWorld::bundle("macos");
        // The library is valid by its own limits, so the refusal comes from the size budget and
        // carries its own message instead of a write error.
        b.presetLibrary.presets = largeLibrary();
        w.command(UICommand::ImportBackupBundle{b});
        ASSERT_EQ(w.results.size(), 1u);
        EXPECT_FALSE(w.results.front().first);
        EXPECT_EQ(w.results.front().second, L10n::tr(L10nKey::presetLibraryTooLarge, AppLanguage::en));
        EXPECT_EQ(w.controller->state().presets, before) << "nothing changed";
    }
}

} // namespace
} // namespace tavrix::test
