/*
 * Exercises the rules that tie an application or an output device to a preset. A test changes a
 * process's playing flag or sends a command, moves the manual clock so that watcher, timers and
 * saving can run, and then looks at the active preset, the log lines and the settings on disk.
 * Because time moves only by hand, a check placed before an advance shows what happens at once and
 * one placed after it what happens late. The device profile tests ask the engine's preset resolver
 * or the device map instead of starting playback.
 */
#include "ControllerWorld.hpp"

#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::test {
namespace {

const std::string videoPlayer = "com.example.player";
const std::string cinema{BuiltInPresets::cinemaID};
const std::string night{BuiltInPresets::nightID};

// Silences the first process, which is the video player, so that setPlaying in a test is a real
// change and no scene is already due when the world starts.
MachineSpec quietPlayerMachine() {
    MachineSpec m = controllerMachine();
    m.processes[0].playing = false;
    return m;
}

struct SceneWorld : StartedControllerWorld {
    SceneWorld() : StartedControllerWorld(false, quietPlayerMachine()) {}

    // Counts log lines that contain the text anywhere. A short text such as "Auto-Scene" therefore
    // catches activations and restores alike, while a longer one picks out a single kind.
    int lines(const std::string& text) const {
        return int(std::count_if(settings.lines->begin(), settings.lines->end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    /// Lets the process watcher's debounce deliver the change.
    void settle() { manual->advance(0.1); }
};

TEST(CoreControllerScenes, PlaybackSelectsTheScenePresetAndStoppingRestoresTheBaseThreeSecondsLater) {
    SceneWorld w;
    auto& c = *w.controller;
    const std::string base = c.state().activePresetID;
    ASSERT_NE(base, cinema);
    w.command(UICommand::SetAppSceneRule{videoPlayer, cinema});
    ASSERT_TRUE(c.state().autoAppScenesEnabled);
    EXPECT_EQ(c.state().activePresetID, base) << "the player is not playing yet";

    w.hw->setPlaying(501, true);
    w.settle();
    EXPECT_EQ(c.state().activePresetID, cinema);
    EXPECT_EQ(c.state().activeAutoSceneAppKey, videoPlayer);
    EXPECT_EQ(c.state().activeAutoScenePresetID, cinema);
    // The first count proves that there was one activation in all, and the second that this one
    // names the right app and preset.
    EXPECT_EQ(w.lines("Auto-Scene activate '"), 1);
    EXPECT_EQ(w.lines("(" + videoPlayer + ") -> preset '" + cinema + "'"), 1);
    EXPECT_EQ(c.state().undoStack.undoCount(), 0u) << "an automatic switch is no undo step";

    w.hw->setPlaying(501, false);
    w.settle();
    ASSERT_TRUE(c.state().appSceneTimerWorkItem);
    // Counted from the stop, the clock now stands at 0.1 + 2.75 = 2.85 seconds, so the scene must
    // still hold. The 0.2 added below makes 3.05, just past the three seconds.
    w.manual->advance(2.75);
    EXPECT_EQ(c.state().activePresetID, cinema) << "not before the debounce";
    w.manual->advance(0.2);
    EXPECT_EQ(c.state().activePresetID, base);
    EXPECT_EQ(w.lines("Auto-Scene restore device base preset '" + base + "'"), 1);
    EXPECT_FALSE(c.state().activeAutoSceneAppKey);
    EXPECT_EQ(w.lines("Auto-Scene activate '"), 1);
}

TEST(CoreControllerScenes, ASceneWhosePresetIsActiveSelectsAndLogsNothing) {
    SceneWorld w;
    auto& c = *w.controller;
    // The rule names the preset that is already active. The scene is still recorded as running,
    // but there is nothing to switch and so nothing to log.
    w.command(UICommand::SetAppSceneRule{videoPlayer, c.state().activePresetID});
    w.hw->setPlaying(501, true);
    w.settle();
    EXPECT_EQ(c.state().activeAutoSceneAppKey, videoPlayer);
    EXPECT_EQ(w.lines("Auto-Scene"), 0);
}

TEST(CoreControllerScenes, ExcludingTheSceneAppEndsItsCandidacyAtOnce) {
    SceneWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppSceneRule{videoPlayer, cinema});
    w.hw->setPlaying(501, true);
    w.settle();
    ASSERT_EQ(c.state().activeAutoSceneAppKey, videoPlayer);
    // No clock is moved between this command and the check, so the exclusion has to take effect
    // within the command and may not wait for the watcher or the restore timer.
    w.command(UICommand::ToggleAppExcluded{videoPlayer, "Player"});
    EXPECT_NE(c.state().activeAutoSceneAppKey, videoPlayer);
}

TEST(CoreControllerScenes, OnlyTheFirstRuleSwitchesScenesOn) {
    SceneWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppSceneRule{videoPlayer, cinema});
    EXPECT_TRUE(c.state().autoAppScenesEnabled);
    // Switched off by hand while a rule exists. The second rule must respect that, whereas the
    // first one, added to an empty map, turned the scenes on.
    w.command(UICommand::SetAutoAppScenesEnabled{false});
    w.command(UICommand::SetAppSceneRule{"com.example.voice", night});
    EXPECT_FALSE(c.state().autoAppScenesEnabled);
    EXPECT_EQ(c.state().appSceneRules.size(), 2u);

    // The order matters: passing the debounce makes the changed rules due for saving, and only
    // then is there a queued write to wait for. Loading earlier could read the file from before
    // the change.
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().mixer.appSceneRules, c.state().appSceneRules);

    w.command(UICommand::SetAppSceneRule{"com.example.voice", std::nullopt});
    EXPECT_EQ(c.state().appSceneRules.count("com.example.voice"), 0u);
}

TEST(CoreControllerScenes, InvalidSceneRulesAreRefusedSilently) {
    SceneWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppSceneRule{std::string(AudioAppInfo::systemGroupKey), cinema});
    w.command(UICommand::SetAppSceneRule{"  \t", cinema});
    w.command(UICommand::SetAppSceneRule{videoPlayer, "builtin_missing"});
    w.command(UICommand::SetAppSceneRule{videoPlayer, std::string("\n")});
    // Sent without any recommendations, and the clear below meets an empty map. Both are harmless
    // and must not notify the UI, just like the refused rules above.
    w.command(UICommand::ApplyRecommendedAppScenes{});
    w.command(UICommand::ClearAllAppSceneRules{});
    EXPECT_TRUE(c.state().appSceneRules.empty());
    EXPECT_FALSE(c.state().autoAppScenesEnabled);
    EXPECT_EQ(w.stateChanges, 0);

    w.command(UICommand::SetAppSceneRule{std::string(200, 'k'), cinema});
    ASSERT_EQ(c.state().appSceneRules.size(), 1u);
    EXPECT_EQ(c.state().appSceneRules.begin()->first.size(), 180u) << "the key is cut to 180 characters";
}

TEST(CoreControllerScenes, RecommendedScenesNeverOverwriteARule) {
    SceneWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppSceneRule{videoPlayer, cinema});
    w.command(UICommand::SetAutoAppScenesEnabled{false});
    w.resetCounts();
    // The one recommendation concerns an app that already has a rule, so nothing is added. The
    // switch then stays off and no notice goes out.
    w.command(UICommand::ApplyRecommendedAppScenes{std::map<std::string, std::string>{{videoPlayer, night}}});
    EXPECT_EQ(c.state().appSceneRules.at(videoPlayer), cinema);
    EXPECT_FALSE(c.state().autoAppScenesEnabled);
    EXPECT_EQ(w.stateChanges, 0);

    // Three outcomes in one call: the player keeps its own rule, the voice app gets one, and the
    // entry with an unknown preset is dropped. The single rule added is enough to switch the
    // scenes on.
    w.command(UICommand::ApplyRecommendedAppScenes{std::map<std::string, std::string>{
        {videoPlayer, night}, {"com.example.voice", night}, {"com.example.other", "nope"}}});
    EXPECT_EQ(c.state().appSceneRules.at("com.example.voice"), night);
    EXPECT_EQ(c.state().appSceneRules.count("com.example.other"), 0u);
    EXPECT_TRUE(c.state().autoAppScenesEnabled);

    w.command(UICommand::ClearAllAppSceneRules{});
    EXPECT_TRUE(c.state().appSceneRules.empty());
    EXPECT_TRUE(c.state().autoAppScenesEnabled) << "the switch is left alone";
}

TEST(CoreControllerDeviceProfiles, SwitchingProfilesOnMapsTheCurrentOutputAtOnce) {
    SceneWorld w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    ASSERT_FALSE(c.state().autoDeviceProfiles);
    // Removes the mappings while profiles are off, so the entry for the speakers found below can
    // only come from switching them on again.
    heldState(c).devicePresetMap.clear();
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    EXPECT_EQ(c.state().devicePresetMap.at("Speakers"), c.state().activePresetID);
    // The clock is not advanced here, unlike in the tests that pass the debounce first, so the
    // toggle itself has to queue the write.
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.devicePresetMap.at("Speakers"), c.state().activePresetID);
}

TEST(CoreControllerDeviceProfiles, ARouteDeviceMappedForTheFirstTimeIsSavedOnce) {
    SceneWorld w;
    auto& c = *w.controller;
    // What the engine asks the controller for a route's preset.
    const auto& e = c.state().engine->state();
    EQPreset mine = EQPreset::flat();
    mine.preamp = -5;
    // The preset bears the device's name, and the mapping is erased below. The resolver thus has
    // to find the preset without a stored link and then record the link itself.
    heldState(c).presets.insert(c.state().presets.begin(),
                                NamedPreset{"user_0000000A", "Headphones", false, mine});
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(headphones);
    heldState(c).devicePresetMap.erase("Headphones");
    const auto presetsFile = w.settings.file("presets.json");

    // With the file gone, its return proves a write. The same trick before the second lookup
    // proves the opposite, because by then the mapping is known.
    std::filesystem::remove(presetsFile);
    EXPECT_EQ(e.resolveRoutePreset(*headphones), mine);
    EXPECT_EQ(c.state().devicePresetMap.at("Headphones"), "user_0000000A");
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    ASSERT_TRUE(std::filesystem::exists(presetsFile));
    EXPECT_EQ(w.settings.load().presets.devicePresetMap.at("Headphones"), "user_0000000A");

    std::filesystem::remove(presetsFile);
    EXPECT_EQ(e.resolveRoutePreset(*headphones), mine);
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_FALSE(std::filesystem::exists(presetsFile)) << "nothing new to save";

    // The working copy now has a preamp of -2 while the stored preset of that id still has -5, so
    // the result tells which of the two the route plays.
    heldState(c).preset.preamp = -2;
    heldState(c).activePresetID = "user_0000000A";
    EXPECT_EQ(e.resolveRoutePreset(*headphones).preamp, -2)
        << "the active preset plays with its unsaved edits";
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    EXPECT_EQ(e.resolveRoutePreset(*headphones), c.state().preset);
}

} // namespace
} // namespace tavrix::test
