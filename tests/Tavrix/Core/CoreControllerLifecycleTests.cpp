/*
 * Tests the controller from start to shutdown: when processing begins, what opening and closing
 * windows triggers, and what is saved or restored at the end. A ControllerWorld supplies fake
 * services, counters and a manual clock, and the tests move that clock to run queued and delayed
 * work. Construction, start, setUIVisibility and shutdown come in that order where a test uses
 * them, and one test builds a second controller on the same settings to check what survives.
 * Several tests compare notification counts, which is why they reset the counters just before the
 * step of interest.
 */
#include "ControllerWorld.hpp"

#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavrix::test {
namespace {

struct MicReading {
    std::optional<std::uint32_t> mute;
    std::optional<float> volume;
};

// Asks the audio device itself through a separate backend, and not the controller's state, so the
// tests see what the lock really did to the input. The device is looked up by name on every call.
MicReading readMic() {
    CoreAudioMicLockBackend backend(halEventQueue());
    const AudioObjectID mic = ControllerWorld::deviceID("Mic", scope::input);
    return {backend.readMute(mic, mainElement), backend.readVolume(mic, mainElement)};
}

TEST(CoreControllerLifecycle, WithOnboardingPendingProcessingStartsAtTheFirstShownWindowOnly) {
    ControllerWorld w;
    auto& c = *w.controller;
    // The first argument says whether the popover is already shown, the second whether onboarding
    // is still pending. Pending onboarding must hold processing back even after all queued work
    // has run.
    c.start(false, true);
    w.manual->runUntilIdle();
    EXPECT_FALSE(c.state().isOn);
    EXPECT_EQ(c.state().engineState, EngineState{EngineState::Off{}});
    EXPECT_FALSE(c.state().engine->desiredOn());
    EXPECT_FALSE(c.state().didStartEngineProcessing);

    w.resetCounts();
    c.setUIVisibility(true, false, false);
    EXPECT_TRUE(c.state().isOn);
    EXPECT_TRUE(c.state().didStartEngineProcessing);
    EXPECT_TRUE(c.state().engine->desiredOn());
    EXPECT_TRUE(c.state().workspaceLaunchObserver && c.state().workspaceTerminateObserver);
    EXPECT_EQ(w.volumeKeyConfigChanges, 2)
        << "the output device is read as the popover opens and again as the engine reports its output";

    // The engine's generation is remembered so that an unchanged value afterwards shows that the
    // second call did not switch processing on again.
    const auto generation = c.state().engine->state().generation;
    w.resetCounts();
    // The service now says enabled while the cached status says disabled. If the second call read
    // the service again, the cache would change, so the stale value is the proof that it did not.
    w.loginItems.setState(servicemanagement::LoginItemState::enabled);
    c.setUIVisibility(true, false, false);
    EXPECT_EQ(w.volumeKeyConfigChanges, 0) << "no second output refresh";
    EXPECT_EQ(c.state().cachedLoginItemStatus, LoginItemStatus::disabled) << "no second login-item read";
    EXPECT_EQ(c.state().engine->state().generation, generation) << "processing is not switched on again";
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerLifecycle, StartWithoutOnboardingSwitchesProcessingOnAndWritesBothFiles) {
    ControllerWorld w;
    // Set before the start, because the start is what hands this setting to the update checker,
    // exactly once.
    heldState(*w.controller).automaticUpdateChecksEnabled = true;
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    // The files are written on a queue of their own that the manual clock does not drive, so they
    // are waited for before being read.
    w.controller->state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.controller->state().engine->desiredOn());
    EXPECT_TRUE(w.controller->state().didStartEngineProcessing);
    EXPECT_TRUE(w.settings.read("mixer.json"));
    EXPECT_TRUE(w.settings.read("presets.json"));
    EXPECT_EQ(w.updateChecker->automaticSets, 1);
    EXPECT_TRUE(w.controller->state().processManager->hasProcessListListener());
}

TEST(CoreControllerLifecycle, TheStartReliefRunsOnlyWithNoWindowOpen) {
    for (bool popoverShown : {false, true}) {
        ControllerWorld w;
        w.controller->start(popoverShown, false);
        if (popoverShown) w.controller->setUIVisibility(true, false, false);
        // Goes just past the relief's delay. With no window the relief has run once by then; with
        // the popover open it must not run at all.
        w.manual->advance(EQCoreController::startMemoryReliefDelay + 0.01);
        EXPECT_EQ(w.memoryReliefs, popoverShown ? 0 : 1) << popoverShown;
    }
}

TEST(CoreControllerLifecycle, HidingEverythingArmsTheIdleReliefAndShowingWithinItsDelayCancelsIt) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.start(true, false);
    c.setUIVisibility(true, false, false);
    // Lets delayed work from the start run out before the count is taken, so that later
    // differences come from the visibility changes alone.
    w.manual->advance(2.0);
    const int before = w.memoryReliefs;

    c.setUIVisibility(false, false, false);
    EXPECT_TRUE(bool(c.state().idleMallocReliefWorkItem));
    // The relief is still pending 0.3 s after hiding. Showing the editor now must cancel it, so a
    // further second brings no new relief.
    w.manual->advance(0.3);
    c.setUIVisibility(false, true, false);
    w.manual->advance(1.0);
    EXPECT_EQ(w.memoryReliefs, before);

    c.setUIVisibility(false, false, false);
    // Hidden again with nothing interrupting, the relief runs once and its work item is cleared,
    // which leaves the next hide free to arm a new one.
    w.manual->advance(EQCoreController::idleMemoryReliefDelay + 0.01);
    EXPECT_EQ(w.memoryReliefs, before + 1);
    EXPECT_FALSE(bool(c.state().idleMallocReliefWorkItem));
}

TEST(CoreControllerLifecycle, ClosingTheEditorEndsBandSoloAndCompareButOccludingItDoesNot) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.start(false, false);
    c.setUIVisibility(false, true, false);
    w.command(UICommand::ToggleBandSolo{UUID::random()});
    w.command(UICommand::SetMomentaryBypass{true});
    // The arguments are popover shown, editor open and editor occluded. An editor that is merely
    // covered keeps band solo and the momentary bypass; both end once it is closed.
    c.setUIVisibility(false, true, true);
    EXPECT_TRUE(c.state().soloBandID);
    EXPECT_TRUE(c.state().isMomentaryBypassed);
    c.setUIVisibility(false, false, false);
    EXPECT_FALSE(c.state().soloBandID);
    EXPECT_FALSE(c.state().isMomentaryBypassed);
}

TEST(CoreControllerLifecycle, ShutdownWithTheMicrophoneLockedRestoresInputsButKeepsTheLockForTheNextStart) {
    ControllerWorld w;
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    ASSERT_EQ(readMic().mute, 0u);

    w.resetCounts();
    w.controller->handleCommand(1, UICommand::ToggleMicLock{});
    EXPECT_EQ(w.stateChanges, 1) << "the manager's report, nothing of the command's own";
    EXPECT_TRUE(w.controller->state().isMicLocked);
    EXPECT_EQ(readMic().mute, 1u);

    w.shutdown();
    // Shutdown gives the device back its own mute and volume, yet the settings still say locked.
    // The two must stay separate: saving the released state would lose the user's lock at the next
    // start.
    EXPECT_EQ(readMic().mute, 0u);
    EXPECT_EQ(readMic().volume, 0.7f);
    EXPECT_TRUE(w.settings.load().mixer.micLocked);

    // The old controller is destroyed before another is built on the same settings. The new one
    // reports the lock as soon as it has loaded them, and the device is muted again once it has
    // started.
    w.controller.reset();
    w.makeController();
    EXPECT_TRUE(w.controller->state().isMicLocked);
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    EXPECT_EQ(readMic().mute, 1u);
}

TEST(CoreControllerLifecycle, TheMicLockToggleOfTheUIUnlocksALockedMicrophone) {
    ControllerWorld w;
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    // Each pass sends the same toggle, so the expected states alternate. The third pass shows that
    // an unlock leaves the lock usable.
    for (const bool locked : {true, false, true}) {
        SCOPED_TRACE(locked);
        w.controller->handleCommand(1, UICommand::ToggleMicLock{});
        w.manual->runUntilIdle();
        EXPECT_EQ(w.controller->state().isMicLocked, locked);
        EXPECT_EQ(readMic().mute, locked ? 1u : 0u);
    }
}

TEST(CoreControllerLifecycle, ShutdownWithPersistenceSkippedWritesNoFile) {
    ControllerWorld w;
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    // Writes from the start must land before the contents are remembered, or a late one would look
    // like a write made by the shutdown.
    w.controller->state().persistence->waitForQueuedWrites();
    const auto mixer = w.settings.read("mixer.json");
    const auto presets = w.settings.read("presets.json");
    ASSERT_TRUE(mixer && presets);

    // Gives the shutdown something worth saving; without a change, equal files would prove nothing
    // about the skip flag.
    w.controller->handleCommand(1, UICommand::SetEQWindowPinned{{true}});
    heldState(*w.controller).skipPersistenceOnShutdown = true;
    w.shutdown();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.settings.read("mixer.json"), mixer);
    EXPECT_EQ(w.settings.read("presets.json"), presets);
}

TEST(CoreControllerLifecycle, ShutdownSavesWhatAPendingDebouncedSaveWouldHave) {
    ControllerWorld w;
    w.controller->start(false, false);
    w.manual->runUntilIdle();
    // The clock is not moved after this command, so its debounced save is still waiting when the
    // shutdown begins and has to be written there.
    w.controller->handleCommand(1, UICommand::SetEQWindowPinned{{true}});
    w.shutdown();
    EXPECT_TRUE(w.settings.load().mixer.eqWindowPinned);
}

TEST(CoreControllerLifecycle, StatusRefreshersFireOnlyOnChange) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();

    // An entry with code 0 is no error and is dropped, leaving one. The next call empties the map,
    // and the third changes nothing, which makes two notifications for three calls.
    c.setHotKeyRegistrationErrors({{HotKeyAction::toggleEQ, -9878}, {HotKeyAction::toggleAB, 0}});
    EXPECT_EQ(c.state().hotKeyRegistrationErrors,
              (std::map<HotKeyAction, std::int32_t>{{HotKeyAction::toggleEQ, -9878}}));
    c.setHotKeyRegistrationErrors({{HotKeyAction::toggleEQ, 0}});
    c.setHotKeyRegistrationErrors({{HotKeyAction::toggleEQ, 0}});
    EXPECT_TRUE(c.state().hotKeyRegistrationErrors.empty());
    EXPECT_EQ(w.stateChanges, 2);

    w.resetCounts();
    // Sending the value already held, with the trust unchanged, must reach neither the state
    // observers nor the volume key configuration.
    w.command(UICommand::SetVolumeKeyInterceptEnabled{c.state().volumeKeyInterceptEnabled});
    EXPECT_EQ(w.stateChanges + w.volumeKeyConfigChanges, 0);
    w.trust.setTrusted(true);
    // The trust has changed in the meantime, so the command picks that up and notifies even where
    // the setting itself was on already.
    w.command(UICommand::SetVolumeKeyInterceptEnabled{true});
    EXPECT_TRUE(c.state().isAccessibilityTrustedForVolumeKeys);
    EXPECT_EQ(w.stateChanges, 1);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);

    w.resetCounts();
    c.refreshAccessibilityTrust();
    EXPECT_EQ(w.stateChanges, 0) << "trust unchanged";
    EXPECT_EQ(w.volumeKeyConfigChanges, 1) << "the shell re-evaluates its tap every time";

    w.resetCounts();
    c.setVolumeKeyTapState(true, false);
    c.setVolumeKeyTapState(true, false);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerLifecycle, AskingForAccessibilityPromptsAndOpensThePaneOnlyWhenStillUntrusted) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.command(UICommand::RequestVolumeKeyAccessibilityPermission{});
    EXPECT_EQ(w.trust.prompts(), 1);
    // The request prompts and, since trust is still missing afterwards, opens the settings pane.
    // The second request finds the trust granted, so the number of opened URLs stays at 1.
    EXPECT_EQ(w.workspace->openedURLs(),
              std::vector<std::string>{std::string(EQCoreController::accessibilityPaneURL)});
    w.trust.setTrusted(true);
    w.command(UICommand::RequestVolumeKeyAccessibilityPermission{});
    EXPECT_TRUE(c.state().isAccessibilityTrustedForVolumeKeys);
    EXPECT_EQ(w.workspace->openedURLs().size(), 1u);
}

TEST(CoreControllerLifecycle, StartWithTheLoginItemEnabledRemovesTheLegacyFileAndRegistersNothing) {
    ControllerWorld w;
    w.loginItems.setState(servicemanagement::LoginItemState::enabled);
    const auto legacy = w.controller->state().loginItemHelper.legacyLaunchAgentPlistURL();
    std::filesystem::create_directories(legacy.parent_path());
    // A file has to exist at the legacy path, or its absence after the start would show nothing.
    // The check follows the start directly, so the removal may not be left to later queued work.
    std::ofstream(legacy) << "<plist/>";
    w.controller->start(false, false);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_EQ(w.loginItems.registerCalls(), 0);
    EXPECT_EQ(w.controller->state().cachedLoginItemStatus, LoginItemStatus::enabled);
    EXPECT_EQ(std::count(w.settings.lines->begin(), w.settings.lines->end(),
                         "Removed LaunchAgent plist (managed by SMAppService (enabled))"),
              1);
}

TEST(CoreControllerLifecycle, ClosingThePopoverRemovesTheWorkspaceObservers) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.start(true, false);
    c.setUIVisibility(true, false, false);
    ASSERT_TRUE(c.state().workspaceLaunchObserver);
    // The editor stays open here. The workspace observers belong to the popover, so another
    // visible window does not keep them.
    c.setUIVisibility(false, true, false);
    EXPECT_FALSE(c.state().workspaceLaunchObserver);
    EXPECT_FALSE(c.state().workspaceTerminateObserver);
}

} // namespace
} // namespace tavrix::test
