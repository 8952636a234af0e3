/*
 * Checks what the controller takes over when it is built, how reports from the engine and the
 * microphone lock enter its state, and what a refresh of the output device recomputes. The
 * engine's callbacks are called directly, so a report can be tried without running audio. Apart
 * from the microphone lock test, the controller is not started. The refresh tests call
 * refreshOutputDeviceState themselves, after any change they make to the simulated hardware or the
 * held state, and read the result from the controller and its engine.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(CoreControllerConstruction, WithoutADefaultOutputTheInitialDeviceFactsStay) {
    MachineSpec m = controllerMachine();
    // With no default output there is nothing to read, so the name and the 48000 Hz below are
    // starting values and not facts about a device. The empty UID and the ID 0 show that none was
    // found.
    m.defaultOutputUID.clear();
    ControllerWorld w(m);
    auto& c = *w.controller;
    EXPECT_EQ(c.state().currentDeviceName, "MacBook Speakers");
    EXPECT_EQ(c.state().currentSampleRate, 48000.0);
    EXPECT_EQ(c.state().currentDeviceUID, "");
    EXPECT_EQ(c.state().defaultOutputDeviceUID, "");
    EXPECT_EQ(c.state().defaultOutputDeviceID, 0u);
    EXPECT_FALSE(c.state().canControlMasterVolume);
    EXPECT_EQ(c.state().engine->state().inputs.softwareMaster.gain, 1.0) << "no output: the software gain is inactive";
}

TEST(CoreControllerConstruction, TheDefaultOutputAndTheLoadedSettingsAreTakenOver) {
    MachineSpec m = controllerMachine();
    m.defaultOutputUID = "Headset";
    // 44100 differs from the starting value of 48000, so the rate check below can't pass on a
    // value that was never read.
    for (auto& d : m.devices)
        if (d.uid == "Headset") d.sampleRate = 44100;
    ControllerWorld w(m);
    auto& c = *w.controller;
    EXPECT_EQ(c.state().currentDeviceUID, "Headset");
    EXPECT_EQ(c.state().currentSampleRate, 44100.0);
    EXPECT_TRUE(c.state().canHardwareControlMasterVolume);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.5f);
    EXPECT_FALSE(c.state().engine->desiredOn()) << "nothing runs before start";
    EXPECT_TRUE(c.state().appDidBecomeActiveObserver);
    EXPECT_EQ(c.state().cachedLoginItemStatus, LoginItemStatus::disabled);
}

TEST(CoreControllerConstruction, ASampleRateReportAtOrBelowZeroChangesNothing) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    for (double rate : {0.0, -44100.0})
        c.state().engine->state().onSampleRateChanged(rate);
    EXPECT_EQ(c.state().currentSampleRate, 48000.0);
    EXPECT_EQ(w.stateChanges, 0);
    // The accepted 96000 shows that the callback is connected, so the two earlier reports were
    // refused and not lost.
    c.state().engine->state().onSampleRateChanged(96000);
    EXPECT_EQ(c.state().currentSampleRate, 96000.0);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerConstruction, TheEngineStateIsStoredAndReported) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    const EngineState active = EngineState::Active{"Desk Speakers", 48000, 0};
    c.state().engine->state().onStateChange(active);
    EXPECT_EQ(c.state().engineState, active);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerConstruction, ResolversAnswerNeutrallyOnceTheControllerIsGone) {
    ControllerWorld w;
    auto& c = *w.controller;
    // Loudness on and a volume of 0.05 leave the controller with settings that are not neutral
    // before it goes away.
    c.toggleLoudness();
    c.setMasterVolume(0.05f);
    // This copy keeps the engine, and the callbacks stored in it, alive after the controller is
    // destroyed. The reference c dangles from the reset onwards, so the checks below go through
    // engine and w.
    const auto engine = c.state().engine;
    const auto device = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(device);
    w.shutdown();
    w.controller.reset();
    // Cleared after the teardown, so that notifications sent during it don't count against the
    // late reports below.
    w.resetCounts();

    EXPECT_EQ(engine->state().resolveRoutePreset(*device), EQPreset::defaultPreset());
    EXPECT_EQ(engine->state().resolveRouteSoftwareMaster(*device), (std::pair{1.0, false}));
    EXPECT_EQ(engine->state().resolveRouteLoudnessAmount(*device), 0.0);
    engine->state().onSampleRateChanged(44100);
    engine->state().onStateChange(EngineState{EngineState::Off{}});
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerConstruction, EveryMicrophoneLockReportSchedulesAMixerSaveAndAStateChange) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.start(false, false);
    w.manual->runUntilIdle();
    c.state().persistence->waitForQueuedWrites();
    w.resetCounts();
    // The lock is set on the manager and not through the controller, so the state can change just
    // by way of the manager's report. That report arrives within the call: no queue is run before
    // the checks.
    c.state().micLockManager->setLocked(true);
    EXPECT_TRUE(c.state().isMicLocked);
    EXPECT_EQ(c.state().micLockStatus, c.state().micLockManager->status());
    EXPECT_EQ(w.stateChanges, 1);
    EXPECT_FALSE(w.settings.load().mixer.micLocked) << "not before the debounce";
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.micLocked);
}

} // namespace
} // namespace tavrix::test

namespace tavrix::test {
namespace {

TEST(CoreControllerOutputDevice, AnOutputWithoutHardwareVolumeShowsItsSoftwareVolume) {
    ControllerWorld w;
    auto& c = *w.controller;
    // Planted in the held state so that the refresh itself meets an entry out of range: 1.7 is
    // shown as 1.0, while the mute beside it is kept.
    heldState(c).softwareDeviceVolumes["Speakers"] = 1.7f;
    heldState(c).softwareDeviceMutes["Speakers"] = true;
    c.refreshOutputDeviceState();
    EXPECT_FALSE(c.state().canHardwareControlMasterVolume);
    EXPECT_TRUE(c.state().canControlMasterVolume);
    EXPECT_EQ(c.state().masterVolume, 1.0f) << "clamped";
    EXPECT_TRUE(c.state().masterMuted);
    EXPECT_TRUE(c.state().engine->state().inputs.softwareMaster.muted) << "the software gain follows";

    // With the software volume switched off, the speakers have no control left, so the planted
    // entries stop counting: the output shows full volume, unmuted. The command brings this about
    // without a separate refresh.
    w.command(UICommand::ToggleSoftwareMasterVolume{});
    EXPECT_FALSE(c.state().canControlMasterVolume);
    EXPECT_EQ(c.state().masterVolume, 1.0f);
    EXPECT_FALSE(c.state().masterMuted);
    EXPECT_EQ(c.state().engine->state().inputs.softwareMaster.gain, 1.0);
}

TEST(CoreControllerOutputDevice, WithLoudnessOnOnlyAVolumeStepAboveTheThresholdPushesTheEqualizer) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.toggleLoudness();
    // The step is measured from 0.5: 0.004 is too small to push, 0.01 is enough, so the threshold
    // lies between them.
    const struct {
        float volume;
        bool pushes;
    } cases[] = {{0.504f, false}, {0.51f, true}};
    // Each output keeps the volume last set on it; the refresh after a switch reads the new one's.
    auto useOutput = [&](const char* uid) {
        w.hw->setDefaultOutput(uid);
        c.refreshOutputDeviceState();
        w.manual->runUntilIdle();
    };
    for (const auto& k : cases) {
        // The speakers are left at 0.5 and the headphones at the case's volume, with the speakers
        // in use again. The measured switch then makes exactly that step.
        c.setMasterVolume(0.5f);
        useOutput("Headphones");
        c.setMasterVolume(k.volume);
        useOutput("Speakers");
        ASSERT_EQ(c.state().masterVolume, 0.5f);
        // Done by hand instead of through useOutput, because the epoch has to be read between the
        // change of device and the refresh.
        w.hw->setDefaultOutput("Headphones");
        const auto before = c.state().engine->state().mainStateBox.snapshot().dspEpoch;
        c.refreshOutputDeviceState();
        ASSERT_EQ(c.state().masterVolume, k.volume);
        // The software gain raises the epoch once by itself; a DSP push raises it once more.
        EXPECT_EQ(c.state().engine->state().mainStateBox.snapshot().dspEpoch, before + (k.pushes ? 2 : 1))
            << k.volume;
        // The next round sets 0.5 on whichever output is in use, so it has to find the speakers
        // there.
        useOutput("Speakers");
    }
}

TEST(CoreControllerOutputDevice, EveryRefreshReadsTheInputsAndTellsTheVolumeKeys) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    c.refreshOutputDeviceState();
    EXPECT_EQ(c.state().defaultInputDeviceID, ControllerWorld::deviceID("Mic", scope::input));
    EXPECT_EQ(c.state().inputDevices.size(), 1u);
    EXPECT_EQ(c.state().outputDevices.size(), 3u);
    // The output is the same as at construction, yet the volume keys are told: the message goes
    // with the refresh and not with a change.
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);
    EXPECT_EQ(w.stateChanges, 0) << "callers notify";
}

} // namespace
} // namespace tavrix::test
