/*
 * Tests the two operations that wipe user data: the factory reset and the preparation for a clean
 * uninstall. The reset tests first move settings away from their defaults, then check the
 * controller's state, the saved files, the engine inputs and the microphone. The uninstall tests
 * follow a sequence spread over time: the command stops processing and saving at once, queued work
 * deletes the data, and a quit request follows shortly after. The manual clock separates these
 * stages, so the order of advances and checks matters.
 */
#include "ControllerWorld.hpp"

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TestSupport/EngineTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;

const std::string speakers{BuiltInPresets::speakersID};
const std::string cinema{BuiltInPresets::cinemaID};
const std::string resetLine = "All settings & presets reset to factory defaults by user";
const std::string uninstallLine = "User initiated clean uninstall preparation";

// Reads the mute switch from the audio device directly, so the tests check the input itself and
// not the controller's view of it.
std::optional<std::uint32_t> micMute() {
    return audioObjectUInt32(ControllerWorld::deviceID("Mic", scope::input), selector::mute, scope::input, 0);
}

size_t countLines(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

/// A controller whose settings differ from the factory ones in every area a reset touches.
void customize(ControllerWorld& w) {
    auto& c = *w.controller;
    c.saveCurrentAsNewPreset("Mine");
    c.selectPreset(cinema, false);
    // A device not playing now keeps its own preset.
    heldState(c).devicePresetMap["Headset"] = cinema;
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    w.command(UICommand::ToggleSpectrum{});
    c.setAppVolume("com.example.player", "Player", 0.3);
    // The reset is expected to leave onboarding marked as done. Starting from false makes that
    // visible.
    heldState(c).onboardingCompleted = false;
    c.toggleLoudness();
    w.command(UICommand::SetDuckingDepthDB{20});
    w.command(UICommand::SetLanguage{AppLanguage::de});
    w.command(UICommand::SetAppSceneRule{"com.example.player", cinema});
    w.command(UICommand::SetAutoAppScenesEnabled{true});
    w.command(UICommand::ToggleAppFocus{"com.example.player"});
    w.command(UICommand::SetHotKeysEnabled{false});
    // No operation takes every binding away.
    heldState(c).hotKeyBindings.clear();
    w.command(UICommand::SetAutomaticUpdateChecksEnabled{true});
    w.editCurve([](EQPreset& p) { p.preamp = -3; });
    // Several commands above are toggles, whose result depends on where they started. These checks
    // make sure that the settings really ended up away from the factory values.
    ASSERT_FALSE(c.state().autoDeviceProfiles);
    ASSERT_FALSE(c.state().spectrumEnabled);
    ASSERT_TRUE(c.state().loudnessEnabled);
    ASSERT_EQ(c.state().focusAppKey, "com.example.player");
    ASSERT_EQ(c.state().presets.front().name, "Mine");
}

TEST(CoreControllerFactoryReset, BothFilesHoldTheFactorySettingsWhenTheResetIsLogged) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    customize(w);
    // Both files are saved with the customized values first, so factory contents found later must
    // have been written by the reset.
    c.state().persistence->savePresetLibrary(true);
    c.state().persistence->saveMixerConfig(true);

    std::optional<LoadedSettings> atLogLine;
    w.onLogLine = [&](std::string_view line) {
        // The files are read at the very moment the line is logged. This checks an order: the
        // reset may report success only after both files hold the factory settings.
        if (line == resetLine) atLogLine = w.settings.load();
    };
    // Whether the equalizer is on is not part of the reset, so the value from before is kept for
    // comparison.
    const bool wasOn = c.state().isOn;
    w.resetCounts();
    w.command(UICommand::ResetAllSettingsToDefaults{});

    ASSERT_TRUE(atLogLine.has_value()) << "the reset logs its line";
    const PresetSettings& p = atLogLine->presets;
    EXPECT_EQ(p.presets, NamedPreset::builtInFactoryPresets());
    EXPECT_EQ(p.activePresetID, speakers);
    EXPECT_TRUE(p.devicePresetMap.empty());
    EXPECT_TRUE(p.autoDeviceProfiles);
    EXPECT_TRUE(p.spectrumEnabled);
    // A default-constructed value carries the factory settings, and onboarding is the single
    // difference. Comparing the whole struct also covers settings added later.
    MixerSettings expected;
    expected.onboardingCompleted = true;
    EXPECT_EQ(atLogLine->mixer, expected) << "every mixer.json value at its factory default, onboarding done";

    EXPECT_EQ(c.state().activePresetID, speakers);
    EXPECT_EQ(c.state().activeSlot, ABSlot::a);
    const auto factory = NamedPreset::builtInFactoryPresets();
    // The entry is found by its identifier, so the test does not depend on the order of the
    // built-in presets.
    const auto speakersEntry =
        std::find_if(factory.begin(), factory.end(), [](const NamedPreset& n) { return n.id == speakers; });
    ASSERT_NE(speakersEntry, factory.end());
    EXPECT_EQ(c.state().preset, speakersEntry->preset);
    EXPECT_EQ(c.state().slotAPreset, c.state().preset);
    EXPECT_EQ(c.state().slotBPreset, EQPreset::flat());
    // The selection must point at a band of the new preset, or at nothing if it has none, and not
    // at a band of the curve just replaced.
    EXPECT_EQ(c.state().selectedBandID, c.state().preset.bands.empty()
                                            ? std::nullopt
                                            : std::optional(c.state().preset.bands.front().id));
    EXPECT_FALSE(c.state().focusAppKey.has_value());
    EXPECT_FALSE(c.state().canUndo);
    EXPECT_FALSE(c.state().canRedo);
    EXPECT_EQ(c.state().isOn, wasOn);
    EXPECT_FALSE(w.updateChecker->automatic) << "the update checker hears the switch too";
    EXPECT_GE(w.volumeKeyConfigChanges, 1);
    EXPECT_GE(w.stateChanges, 1);

    // Nothing pending brings the old settings back later.
    w.manual->advance(1);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.presets, NamedPreset::builtInFactoryPresets());
}

TEST(CoreControllerFactoryReset, ReleasesAHeldMicrophoneLock) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    c.setMicLocked(true);
    w.manual->runUntilIdle();
    ASSERT_EQ(micMute(), 1u);
    w.command(UICommand::ResetAllSettingsToDefaults{});
    w.manual->runUntilIdle();
    EXPECT_EQ(micMute(), 0u) << "the input's own state comes back";
    EXPECT_FALSE(c.state().isMicLocked);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_FALSE(w.settings.load().mixer.micLocked);
}

TEST(CoreControllerFactoryReset, CancelsThePendingSceneTimerAndHandsTheSurroundPolicyToTheRunningEngine) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    // The engine has to be wanted on, because the test is about a policy change reaching a running
    // engine and making it rebuild.
    c.setEnabled(true);
    w.manual->runUntilIdle();
    ASSERT_TRUE(c.state().engine->desiredOn());
    w.command(UICommand::SetSurroundPolicy{SurroundAudioPolicy::stereoEQPassThrough});
    ASSERT_EQ(c.state().engine->state().inputs.surroundPolicy, SurroundAudioPolicy::stereoEQPassThrough);
    // The policy command above may have left a rebuild item behind. Clearing it means that the one
    // found after the reset was scheduled by the reset.
    heldState(*c.state().engine).rebuildWorkItem = {};

    bool sceneTimerRan = false;
    // Puts a stand-alone timer in the place of the scene timer, due in 1 s. The reset has to
    // cancel it; otherwise the advance of 2 s would run it and set the flag.
    heldState(c).appSceneTimerWorkItem = dispatch::WorkItem([&] { sceneTimerRan = true; });
    dispatch::Queue::main().asyncAfter(1.0, c.state().appSceneTimerWorkItem);

    w.command(UICommand::ResetAllSettingsToDefaults{});
    EXPECT_EQ(c.state().surroundPolicy, SurroundAudioPolicy::autoBypass);
    EXPECT_EQ(c.state().engine->state().inputs.surroundPolicy, SurroundAudioPolicy::autoBypass);
    EXPECT_TRUE(bool(c.state().engine->state().rebuildWorkItem)) << "a rebuild is scheduled";
    w.manual->advance(2.0);
    EXPECT_FALSE(sceneTimerRan);
}

// Records the clock time of each quit request, so tests can check both their number and their
// timing. It also creates a log folder with a file in it, which gives the cleanup something to
// delete.
struct UninstallWorld : StartedControllerWorld {
    UninstallWorld() {
        controller->setOnQuitRequested([this] { quitAt.push_back(dispatch::uptime()); });
        fs::create_directories(logFolder());
        std::ofstream(logFolder() / "Tavrix.log") << "a line\n";
    }
    fs::path logFolder() const { return settings.home / "Library/Logs/Tavrix"; }
    std::vector<double> quitAt;
};

TEST(CoreControllerCleanUninstall, RunsOnceDropsPendingSavesAndDeletesTheUserDataBeforeQuitting) {
    UninstallWorld w;
    auto& c = *w.controller;
    // The login item is enabled first so that its removal by the cleanup can be observed.
    w.command(UICommand::SetLaunchAtLogin{true});
    ASSERT_EQ(w.loginItems.status(), servicemanagement::LoginItemState::enabled);
    c.setMicLocked(true);
    w.manual->runUntilIdle();
    ASSERT_EQ(micMute(), 1u);

    // A write already queued lands; a debounced one is dropped.
    w.editCurve([](EQPreset& p) { p.preamp = -5; });
    // This save with a preamp of -5 goes to the write queue, whereas the following edit to -9
    // waits for its debounce. The file must end up at -5: the queued write completes and the
    // waiting one is dropped.
    c.state().persistence->savePresetLibrary(false);
    w.editCurve([](EQPreset& p) { p.preamp = -9; });

    w.command(UICommand::PrepareForCleanUninstall{false});
    // A repeated command must be ignored. The single log line here and the single quit request
    // further down both depend on it.
    w.command(UICommand::PrepareForCleanUninstall{false});
    EXPECT_EQ(countLines(*w.settings.lines, uninstallLine), 1u);
    EXPECT_EQ(w.settings.load().preset.preamp, -5) << "the queued write finished before the cleanup";
    EXPECT_TRUE(c.state().skipPersistenceOnShutdown);
    EXPECT_FALSE(c.state().engine->desiredOn());
    EXPECT_EQ(micMute(), 0u) << "every input is unmuted before the quit";

    // Moving the clock by nothing still runs work that is already due. The deletion is queued and
    // not done inside the command, which is why the settings could still be loaded above.
    w.manual->advance(0);
    EXPECT_FALSE(fs::exists(w.settings.folder()));
    EXPECT_FALSE(fs::exists(w.logFolder()));
    EXPECT_EQ(w.loginItems.status(), servicemanagement::LoginItemState::notRegistered);
    EXPECT_EQ(c.state().cachedLoginItemStatus, LoginItemStatus::disabled);
    EXPECT_TRUE(w.workspace->revealedFiles().empty());
    const double cleanedAt = dispatch::uptime();
    EXPECT_TRUE(w.quitAt.empty());

    w.manual->advance(1.0);
    ASSERT_EQ(w.quitAt.size(), 1u) << "one preparation, one quit request";
    // The quit request comes 0.15 s after the cleanup; the tolerance only absorbs rounding of the
    // clock's floating-point times.
    EXPECT_NEAR(w.quitAt.front() - cleanedAt, 0.15, 1e-6);

    // A normal shutdown saves settings and would create the folder again. The skip flag set by the
    // preparation has to prevent that.
    w.shutdown();
    EXPECT_FALSE(fs::exists(w.settings.folder())) << "shutdown writes no settings";
}

TEST(CoreControllerCleanUninstall, RevealsTheInstalledApplicationWhenAsked) {
    UninstallWorld w;
    const fs::path app = w.settings.home / "Applications/Tavrix.app";
    // The bundle is an empty folder under the test's home, which is enough for the lookup to find
    // it there. Only the file name of the revealed path is compared.
    fs::create_directories(app);
    w.command(UICommand::PrepareForCleanUninstall{true});
    w.manual->advance(0);
    const auto revealed = w.workspace->revealedFiles();
    ASSERT_EQ(revealed.size(), 1u);
    ASSERT_EQ(revealed.front().size(), 1u);
    EXPECT_EQ(fs::path(revealed.front().front()).filename(), "Tavrix.app");
    w.manual->advance(0.2);
    EXPECT_EQ(w.quitAt.size(), 1u);
}

TEST(CoreControllerCleanUninstall, AReleasedControllerDoesNothingLater) {
    UninstallWorld w;
    w.command(UICommand::PrepareForCleanUninstall{false});
    w.shutdown();
    // The cleanup is still queued when the controller and engine go away. Running the clock
    // afterwards must neither delete the logs nor request a quit, so the queued work may not act
    // without its controller.
    w.controller.reset();
    w.engine.reset();
    w.manual->advance(1.0);
    EXPECT_TRUE(fs::exists(w.logFolder()));
    EXPECT_TRUE(w.quitAt.empty());
}

} // namespace
} // namespace tavrix::test
