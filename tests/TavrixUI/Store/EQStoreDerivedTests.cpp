/*
 * Checks the answers EQStore works out from several of its fields, such as whether a preset may be
 * edited or whether a permission needs attention. State goes in through applied snapshots and the
 * answer is read straight back; outgoing messages are not looked at. Within a test the snapshots
 * build on one another, so a step often relies on what an earlier one left in place and can't be
 * moved freely.
 */
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// The stored name differs from the id, so a text built from the wrong one of the two is noticed.
// The built-in flag is set apart from the id, because either can make a preset read-only.
NamedPreset namedPreset(std::string id, bool builtIn) {
    NamedPreset p;
    p.id = std::move(id);
    p.name = "Stored " + p.id;
    p.isBuiltIn = builtIn;
    p.preset = EQPreset::flat();
    return p;
}

AudioAppInfo app(std::string key) {
    AudioAppInfo a;
    a.appKey = std::move(key);
    a.displayName = "App";
    return a;
}

} // namespace

TEST(EQStoreDerived, ThePresetIsReadOnlyWhenBuiltInOrAReferenceProfile) {
    struct Case {
        std::string activeID;
        std::vector<NamedPreset> listed;
        bool readOnly;
    };
    // An id with the builtin_ prefix is read-only even when no such preset is listed, while an
    // unlisted user id stays editable. The ref_ prefix and the built-in flag each suffice by
    // themselves, as the third and last rows show.
    const Case cases[] = {
        {"builtin_missing", {}, true},
        {"user_1", {}, false},
        {"ref_headphone", {namedPreset("ref_headphone", false)}, true},
        {"user_2", {namedPreset("user_2", false)}, false},
        {"user_3", {namedPreset("user_3", true)}, true},
    };
    EQStore store;
    for (const Case& c : cases) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.presets = c.listed;
            s.activePresetID = c.activeID;
        });
        EXPECT_EQ(store.isActivePresetReadOnly(), c.readOnly) << c.activeID;
    }
}

TEST(EQStoreDerived, LoudnessPreviewFollowsTheVolumeAndIsSilencedByBypassOrSolo) {
    EQStore store;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.loudnessEnabled = true; });
    // The preview is full at 0.05 and below and gone from 0.6 up. Between them it falls evenly:
    // 0.325 is halfway, (0.6 - 0.325) / 0.55 = 0.5.
    const std::pair<float, double> volumes[] = {{0.6f, 0}, {0.9f, 0}, {0.05f, 1}, {0.0f, 1}, {0.325f, 0.5}};
    for (const auto& [volume, expected] : volumes) {
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = volume; });
        EXPECT_NEAR(store.loudnessPreview(), expected, 1e-6) << volume;
    }
    // At 0.9 the preview would be 0, so the 1 that follows can only come from the mute.
    test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.9f; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.masterMuted = true; });
    EXPECT_DOUBLE_EQ(store.loudnessPreview(), 1) << "muted counts as silent";
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = store.preset().bands.front().id; });
    EXPECT_DOUBLE_EQ(store.loudnessPreview(), 0);
    // The solo is taken away first, so that the next zero is due to the momentary bypass alone.
    // The mute is still on and would otherwise give 1.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloBandID = std::nullopt; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isMomentaryBypassed = true; });
    EXPECT_DOUBLE_EQ(store.loudnessPreview(), 0);
}

TEST(EQStoreDerived, AppRulesFallBackToDefaultsAndTheSystemGroupIsNeverExcluded) {
    EQStore store;
    AppMixerRule trimmed = AppMixerRule::defaultRule("com.a", "A");
    // Read back in tenths: 12.04 becomes 12.0, 0.04 becomes 0 and -3.33 becomes -3.3. Reading does
    // not force the half-decibel steps that the tone setter applies.
    trimmed.toneTrim = AppToneTrim{12.04, 0.04, -3.33};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = {{"com.a", trimmed}}; });
    const AppToneTrim trim = store.appToneTrim(app("com.a"));
    EXPECT_DOUBLE_EQ(trim.bassDB, 12.0);
    EXPECT_DOUBLE_EQ(trim.midDB, 0);
    EXPECT_DOUBLE_EQ(trim.trebleDB, -3.3);

    EXPECT_EQ(store.mixerRule(app("com.b")), AppMixerRule::defaultRule("com.b", "App"));
    EXPECT_EQ(store.mixerRules().count("com.b"), 0u) << "the default rule is not stored";

    AudioAppInfo system = app(std::string(AudioAppInfo::systemGroupKey));
    // The flag makes the store ignore an exclusion that is really present in the rules. The same
    // rule under an ordinary key then counts, which shows that the rule itself is effective.
    system.isSystemGroup = true;
    AppMixerRule excluded = AppMixerRule::defaultRule(system.appKey, "System");
    excluded.isExcludedFromProcessing = true;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = {{system.appKey, excluded}}; });
    EXPECT_FALSE(store.isAppExcluded(system));
    AudioAppInfo other = app("com.c");
    excluded.appKey = other.appKey;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = {{other.appKey, excluded}}; });
    EXPECT_TRUE(store.isAppExcluded(other));
}

TEST(EQStoreDerived, TheOutputSymbolAndSoftwareMasterVolumeReadTheDefaultDevice) {
    EQStore store;
    EXPECT_EQ(store.outputDeviceSymbolName(), "speaker.wave.2.fill");
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsBT = true; });
    EXPECT_EQ(store.outputDeviceSymbolName(), "headphones");

    test::givenCoreChange(store,
                          [](CoreStateSnapshot& core) { core.canHardwareControlMasterVolume = false; });
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.softwareMasterVolumeEnabled = true; });
    // A device id without a uid is not enough. The uid completes the conditions, and hardware
    // control then switches the software path off again.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.defaultOutputDeviceID = 3;
        core.defaultOutputDeviceUID = "";
    });
    EXPECT_FALSE(store.isSoftwareMasterVolumeActive());
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.defaultOutputDeviceUID = "uid-3"; });
    EXPECT_TRUE(store.isSoftwareMasterVolumeActive());
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.canHardwareControlMasterVolume = true; });
    EXPECT_FALSE(store.isSoftwareMasterVolumeActive());
}

TEST(EQStoreDerived, TheSoftwareMasterAttenuatesOnlyBelowFullLevel) {
    struct Case {
        float volume;
        bool attenuating;
    };
    EQStore store;
    // From 0.995 up the level counts as full. This limit is separate from the snap in the volume
    // setter, which already starts at 0.992.
    for (const Case c : {Case{0.994f, true}, {0.995f, false}, {1.0f, false}, {0.0f, true}}) {
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = c.volume; });
        EXPECT_EQ(store.isSoftwareMasterAttenuating(), c.attenuating) << c.volume;
    }
}

TEST(EQStoreDerived, CrossfeedPausesAwayFromHeadphonesOnlyUnderAutomaticCrossfeed) {
    EQStore store;
    EQPreset p = store.preset();
    // A mode other than off is needed, or a pause could not be told from crossfeed that was never
    // on.
    p.crossfeed = CrossfeedMode::studio;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = true; });
    EXPECT_EQ(store.effectiveCrossfeedMode(), CrossfeedMode::off);
    EXPECT_TRUE(store.isCrossfeedAutoPaused());
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = false; });
    EXPECT_EQ(store.effectiveCrossfeedMode(), CrossfeedMode::studio);
    EXPECT_FALSE(store.isCrossfeedAutoPaused());
}

TEST(EQStoreDerived, PermissionAttentionCoversAMissingPermissionAndASilentTap) {
    EQStore store;
    EXPECT_FALSE(store.needsAudioPermissionAttention());
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        // The kind of error is read from its text: this message names the denied recording
        // permission, while "device vanished" below is an ordinary failure.
        core.engineState = EngineState::Error{"Start failed: System Audio Recording denied"};
    });
    EXPECT_TRUE(store.isCapturePermissionMissing());
    EXPECT_FALSE(store.shouldShowSilentTapBanner()) << "a missing permission is not a silent tap";
    test::givenCoreChange(
        store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Error{"device vanished"}; });
    EXPECT_FALSE(store.isCapturePermissionMissing());
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::PermissionSuspectedSilentTap{"Speakers"};
    });
    EXPECT_TRUE(store.shouldShowSilentTapBanner());
    EXPECT_TRUE(store.needsAudioPermissionAttention());
    // Dismissing the warning quiets the silent tap only. A hard denial asks for attention again
    // even though the dismissal still stands.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isSilentTapWarningDismissed = true; });
    EXPECT_FALSE(store.needsAudioPermissionAttention());
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isHardTCCPermissionDenied = true; });
    EXPECT_TRUE(store.needsAudioPermissionAttention());
}

TEST(EQStoreDerived, TheSelectedIndexFallsBackToTheFirstBand) {
    EQStore store;
    const auto& bands = store.preset().bands;
    ASSERT_GE(bands.size(), 2u);
    store.selectBand(bands[1].id);
    EXPECT_EQ(store.selectedBandIndex(), 1u);
    // An unknown id can be selected. The index then falls back to 0, and containsSelectedBand is
    // what reveals that the selection matches no band.
    store.selectBand(UUID::random());
    EXPECT_EQ(store.selectedBandIndex(), 0u);
    EXPECT_FALSE(store.containsSelectedBand(bands));
    EQPreset empty = store.preset();
    empty.bands.clear();
    // With no bands there is no first one to fall back to, so the result is empty and not 0.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = empty; });
    EXPECT_EQ(store.selectedBandIndex(), std::nullopt);
}

TEST(EQStoreDerived, ASceneBadgeNeedsScenesOnANamedAppAndAListedPreset) {
    // The random part of the name keeps test runs that share the temporary directory apart.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("badge-" + UUID::random().string());
    std::filesystem::create_directories(dir / "en.lproj");
    // The first placeholder takes the app's name and the second the preset's stored name.
    std::ofstream(dir / "en.lproj" / "Localizable.strings") << "\"appSceneActiveBadgeFormat\" = \"%@ uses %@\";\n";
    L10n::setResourcesDirectoryOverride(dir);
    EQStore store;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.language = AppLanguage::en;
        s.presets = {namedPreset("user_1", false)};
        s.activeAutoSceneAppName = "Player";
        s.activeAutoScenePresetID = "user_1";
    });
    // App, preset and language are in place, so the missing switch for scenes is the one reason
    // for having no badge.
    EXPECT_EQ(store.activeAppSceneBadgeText(), std::nullopt);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoAppScenesEnabled = true; });
    const std::optional<std::string> badge = store.activeAppSceneBadgeText();
    ASSERT_TRUE(badge);
    EXPECT_EQ(*badge, "Player uses Stored user_1");
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activeAutoScenePresetID = "gone"; });
    EXPECT_EQ(store.activeAppSceneBadgeText(), std::nullopt);
    // The override outlives the store, so it is taken back before the directory it points to is
    // removed.
    L10n::setResourcesDirectoryOverride(std::nullopt);
    std::filesystem::remove_all(dir);
}
