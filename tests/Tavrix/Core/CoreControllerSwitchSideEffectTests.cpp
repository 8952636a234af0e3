/*
 * Checks what one switch does to other parts of the controller: focus, solo, ducking, scenes,
 * slots, a restored backup and the software master. The tests bring the controller into a state
 * with commands or simulated hardware changes, throw the switch, and then read the controller's
 * state. Many of them also compare the engine's inputs, the snapshot or the stored settings,
 * because a change that stops at the controller's own state would leave the sound or the saved
 * data behind.
 */
#include "PresetEditingWorld.hpp"

#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::test {
namespace {

const std::string player = "com.example.player";
const std::string voice = "com.example.voice";
// Has to be the voice app's process in controllerMachine(), because recording and playing are set
// by process id while the assertions use the app keys above. The scene test uses 501 for the
// player in the same way.
constexpr std::int32_t voicePID = 502;

TEST(CoreControllerSwitchEffects, SwitchingProcessingOffEndsTheFocusForTheNextStart) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppFocus{player});
    ASSERT_EQ(c.state().engine->state().inputs.mixer.focusAppKey, player);
    // The focus is checked both here and after switching on again: the first shows that it ends at
    // once, the second that the start does not bring it back.
    c.setEnabled(false);
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_FALSE(c.makeSnapshot().focusAppKey);
    c.setEnabled(true);
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.focusAppKey) << "the others are not ducked again";
}

TEST(CoreControllerSwitchEffects, PausingTheMixerLiftsAutomaticDuckingAndResumingItDucksAgain) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAutoDucking{});
    // Ducking needs more than its switch: an app has to be recording. The advance gives the
    // simulated change time to reach the controller.
    w.hw->setRecording(voicePID, true);
    w.manual->advance(0.2);
    ASSERT_TRUE(c.state().isAutoDuckingActive);

    // The recording stays on through the pause, so ducking has to return on resume without any new
    // event from the hardware.
    c.setMixerEnabled(false);
    EXPECT_FALSE(c.state().isAutoDuckingActive);
    EXPECT_TRUE(c.state().duckingExemptKeys.empty());
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.duckingActive);
    EXPECT_FALSE(c.makeSnapshot().isAutoDuckingActive);

    c.setMixerEnabled(true);
    EXPECT_TRUE(c.state().isAutoDuckingActive) << "the call still records";
    // The recording app must not be ducked by its own call, so the exempt set holds just its key.
    EXPECT_EQ(c.state().duckingExemptKeys, std::set<std::string>{voice});
    EXPECT_TRUE(c.state().engine->state().inputs.mixer.duckingActive);
}

TEST(CoreControllerSwitchEffects, TheDAWAndVoIPListEndsASoloOrFocusOnAnAppItNowExcludes) {
    const std::string call = "us.zoom.xos";
    struct Case {
        const char* name;
        std::string key;
        bool focus;
        bool ends;
    };
    const Case cases[] = {
        {"a soloed call app", call, false, true},
        {"a focused call app", call, true, true},
        {"a soloed player", player, false, false},
        {"a focused player", player, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StartedControllerWorld w;
        auto& c = *w.controller;
        // The command below is a toggle, so it switches the list on only if the list starts off.
        ASSERT_FALSE(c.state().autoExcludeDAWVoIP);
        if (k.focus)
            w.command(UICommand::ToggleAppFocus{k.key});
        else
            w.command(UICommand::ToggleAppSolo{k.key});
        // Refers to the live field, so the same name reads the key before the toggle and the
        // outcome after it: empty for the two call app rows, unchanged for the two player rows.
        const auto& held = k.focus ? c.state().focusAppKey : c.state().soloAppKey;
        ASSERT_EQ(held, k.key);

        w.command(UICommand::ToggleAutoExcludeDAWVoIP{});
        ASSERT_TRUE(c.state().autoExcludeDAWVoIP);
        EXPECT_EQ(held, k.ends ? std::nullopt : std::optional(k.key));
        const auto& engine = c.state().engine->state();
        EXPECT_EQ(k.focus ? engine.inputs.mixer.focusAppKey : engine.inputs.mixer.soloAppKey, held);
    }
}

TEST(CoreControllerSwitchEffects, ASceneStartingOnTheActivePresetIsStillPublished) {
    MachineSpec machine = controllerMachine();
    // With nothing playing at first, the test alone decides the order in which the apps start: the
    // voice app, then the player.
    for (auto& p : machine.processes) p.playing = false;
    StartedControllerWorld w(false, machine);
    auto& c = *w.controller;
    const std::string cinema{BuiltInPresets::cinemaID};
    // Both rules name the same preset, so the later handover changes the scene's app but not the
    // active preset.
    w.command(UICommand::SetAppSceneRule{voice, cinema});
    w.command(UICommand::SetAppSceneRule{player, cinema});
    w.hw->setPlaying(voicePID, true);
    w.manual->advance(0.1);
    w.hw->setPlaying(501, true);
    w.manual->advance(0.1);
    ASSERT_EQ(c.state().activeAutoSceneAppKey, player) << "the newest player's scene";
    ASSERT_EQ(c.state().activePresetID, cinema);

    // The player stops; once its scene's debounce ends the voice app's scene takes over on the
    // preset already in force, with no list change to publish it.
    w.hw->setPlaying(501, false);
    w.manual->advance(0.1);
    ASSERT_EQ(c.state().activeAutoSceneAppKey, player);
    // Cleared after the stop has been noticed, so the count below covers only the handover.
    w.resetCounts();
    w.manual->advance(3.0);
    ASSERT_EQ(c.state().activeAutoSceneAppKey, voice);
    EXPECT_EQ(c.state().activePresetID, cinema);
    EXPECT_GE(w.stateChanges, 1) << "the running scene reaches the UI";
}

TEST(CoreControllerSwitchEffects, UndoIntoSlotBLeavesTheActivePresetsStoredCurveAlone) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    const EQPreset a = w.curve({2, -1});
    w.useLibrary({w.entry("user_1", a)}, "user_1");
    c.switchABSlot(ABSlot::b);
    // Three steps end up recorded: the switch to B, this edit, and the switch back to A. The
    // single undo below takes back only the last one and so lands in slot B with the edited curve.
    w.command(UICommand::ApplyPreset{w.curve({-4}), std::nullopt, UndoCommitMode::Discrete{}});
    const EQPreset editedB = c.state().preset;
    c.switchABSlot(ABSlot::a);
    ASSERT_EQ(c.state().preset, a);

    w.command(UICommand::Undo{});
    ASSERT_EQ(c.state().activeSlot, ABSlot::b);
    EXPECT_EQ(c.state().preset, editedB);
    ASSERT_NE(w.find("user_1"), nullptr);
    EXPECT_EQ(w.find("user_1")->preset, a) << "slot B's curve is no preset's stored curve";
    // The library in memory was checked above; settling first lets the saves finish, so the stored
    // list can be held to the same rule.
    w.settle();
    const auto saved = w.settings.load().presets.presets;
    const auto it = std::find_if(saved.begin(), saved.end(), [](const NamedPreset& p) { return p.id == "user_1"; });
    ASSERT_NE(it, saved.end());
    EXPECT_EQ(it->preset, a);
}

TEST(CoreControllerSwitchEffects, ARestoredBackupWithoutSceneRulesTurnsScenesOff) {
    for (std::optional<std::string> platform : {std::optional<std::string>(), std::optional<std::string>("windows")}) {
        SCOPED_TRACE(platform.value_or("same platform"));
        PresetEditingWorld w;
        auto& c = *w.controller;
        w.useLibrary({w.entry("user_local", w.curve({2}))}, "user_local");
        // Adding a rule also switches scenes on, as the next line asserts, so there is something
        // for the restore to switch off.
        w.command(UICommand::SetAppSceneRule{player, "user_local"});
        ASSERT_TRUE(c.state().autoAppScenesEnabled);

        TavrixBackupBundle b;
        b.exportedAtISO8601 = "2025-03-14T10:00:00Z";
        b.appVersion = "1.0";
        b.sourcePlatform = platform;
        // The restored library holds one preset with a different id, so a surviving rule for
        // "user_local" would name a preset that is no longer there.
        b.presetLibrary.presets = {w.entry("user_00000001", w.curve({3, -2}))};
        b.presetLibrary.activePresetID = "user_00000001";
        b.mixerConfig.configVersion = MixerConfig::currentConfigVersion;
        w.command(UICommand::ImportBackupBundle{b});

        EXPECT_TRUE(c.state().appSceneRules.empty()) << "no rule names a preset of the restored library";
        EXPECT_FALSE(c.state().autoAppScenesEnabled);
        EXPECT_FALSE(w.settings.load().mixer.autoAppScenesEnabled);
    }
}

TEST(CoreControllerSwitchEffects, TheSoftwareMasterSnapsToUnityFromItsExactThreshold) {
    struct Case {
        float volume;
        float kept;
        bool stored;
    };
    // The two volumes lie on either side of the threshold. 0.992 becomes exactly 1.0 and keeps no
    // entry for the device, while 0.9919 stays as it is and is stored.
    const Case cases[] = {{0.992f, 1.0f, false}, {0.9919f, 0.9919f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.volume);
        StartedControllerWorld w;
        auto& c = *w.controller;
        ASSERT_TRUE(c.isSoftwareMasterVolumeActive());
        // A volume well below the threshold comes first, so the 0.992 row has to remove the
        // device's entry rather than merely not create one.
        c.setMasterVolume(0.5f);
        c.setMasterVolume(k.volume);
        EXPECT_EQ(c.state().masterVolume, k.kept);
        EXPECT_EQ(c.state().softwareDeviceVolumes.count("Speakers"), k.stored ? 1u : 0u);
        // At unity the gain must be exactly 1.0, so the comparison allows no tolerance; in the
        // other row it must differ.
        EXPECT_EQ(c.state().engine->state().inputs.softwareMaster.gain == 1.0, !k.stored);
    }
}

} // namespace
} // namespace tavrix::test
