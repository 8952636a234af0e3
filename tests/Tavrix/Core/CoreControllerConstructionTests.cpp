#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(CoreControllerConstruction, WithoutADefaultOutputTheInitialDeviceFactsStay) {
    MachineSpec m = controllerMachine();
    m.defaultOutputUID.clear();
    ControllerWorld w(m);
    auto& c = *w.controller;
    EXPECT_EQ(c.currentDeviceName, "MacBook Speakers");
    EXPECT_EQ(c.currentSampleRate, 48000.0);
    EXPECT_EQ(c.currentDeviceUID, "");
    EXPECT_EQ(c.defaultOutputDeviceUID, "");
    EXPECT_EQ(c.defaultOutputDeviceID, 0u);
    EXPECT_FALSE(c.canControlMasterVolume);
    EXPECT_EQ(c.engine->currentSoftwareMasterGain, 1.0) << "no output: the software gain is inactive";
}

TEST(CoreControllerConstruction, TheDefaultOutputAndTheLoadedSettingsAreTakenOver) {
    MachineSpec m = controllerMachine();
    m.defaultOutputUID = "Headset";
    for (auto& d : m.devices)
        if (d.uid == "Headset") d.sampleRate = 44100;
    ControllerWorld w(m);
    auto& c = *w.controller;
    EXPECT_EQ(c.currentDeviceUID, "Headset");
    EXPECT_EQ(c.currentSampleRate, 44100.0);
    EXPECT_TRUE(c.canHardwareControlMasterVolume);
    EXPECT_FLOAT_EQ(c.masterVolume, 0.5f);
    EXPECT_FALSE(c.engine->desiredOn()) << "nothing runs before start";
    EXPECT_TRUE(c.appDidBecomeActiveObserver);
    EXPECT_EQ(c.cachedLoginItemStatus, LoginItemStatus::disabled);
}

TEST(CoreControllerConstruction, ASampleRateReportAtOrBelowZeroChangesNothing) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    for (double rate : {0.0, -44100.0}) c.engine->onSampleRateChanged(rate);
    EXPECT_EQ(c.currentSampleRate, 48000.0);
    EXPECT_EQ(w.stateChanges, 0);
    c.engine->onSampleRateChanged(96000);
    EXPECT_EQ(c.currentSampleRate, 96000.0);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerConstruction, TheEngineStateIsStoredAndReported) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    const EngineState active = EngineState::Active{"Desk Speakers", 48000, 0};
    c.engine->onStateChange(active);
    EXPECT_EQ(c.engineState, active);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerConstruction, ResolversAnswerNeutrallyOnceTheControllerIsGone) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.loudnessEnabled = true;
    c.masterVolume = 0.05f;
    const auto engine = c.engine;
    const auto device = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(device);
    w.shutdown();
    w.controller.reset();
    w.resetCounts();

    EXPECT_EQ(engine->resolveRoutePreset(*device), EQPreset::defaultPreset());
    EXPECT_EQ(engine->resolveRouteSoftwareMaster(*device), (std::pair{1.0, false}));
    EXPECT_EQ(engine->resolveRouteLoudnessAmount(*device), 0.0);
    engine->onSampleRateChanged(44100);
    engine->onStateChange(EngineState{EngineState::Off{}});
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerConstruction, EveryMicrophoneLockReportSchedulesAMixerSaveAndAStateChange) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.start(false, false);
    w.manual->runUntilIdle();
    c.persistence->waitForQueuedWrites();
    w.resetCounts();
    c.micLockManager->setLocked(true);
    EXPECT_TRUE(c.isMicLocked);
    EXPECT_EQ(c.micLockStatus, c.micLockManager->status());
    EXPECT_EQ(w.stateChanges, 1);
    EXPECT_FALSE(w.settings.load().mixer.micLocked) << "not before the debounce";
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.micLocked);
}

} // namespace
} // namespace tavrix::test

namespace tavrix::test {
namespace {

TEST(CoreControllerOutputDevice, AnOutputWithoutHardwareVolumeShowsItsSoftwareVolume) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.softwareDeviceVolumes["Speakers"] = 1.7f;
    c.softwareDeviceMutes["Speakers"] = true;
    c.refreshOutputDeviceState();
    EXPECT_FALSE(c.canHardwareControlMasterVolume);
    EXPECT_TRUE(c.canControlMasterVolume);
    EXPECT_EQ(c.masterVolume, 1.0f) << "clamped";
    EXPECT_TRUE(c.masterMuted);
    EXPECT_TRUE(c.engine->currentSoftwareMasterMuted) << "the software gain follows";

    c.softwareMasterVolumeEnabled = false;
    c.refreshOutputDeviceState();
    EXPECT_FALSE(c.canControlMasterVolume);
    EXPECT_EQ(c.masterVolume, 1.0f);
    EXPECT_FALSE(c.masterMuted);
    EXPECT_EQ(c.engine->currentSoftwareMasterGain, 1.0);
}

TEST(CoreControllerOutputDevice, WithLoudnessOnOnlyAVolumeStepAboveTheThresholdPushesTheEqualizer) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.loudnessEnabled = true;
    const struct {
        float volume;
        bool pushes;
    } cases[] = {{0.504f, false}, {0.51f, true}};
    for (const auto& k : cases) {
        c.softwareDeviceVolumes["Speakers"] = 0.5f;
        c.refreshOutputDeviceState();
        const auto before = c.engine->mainStateBox.snapshot().dspEpoch;
        c.softwareDeviceVolumes["Speakers"] = k.volume;
        c.refreshOutputDeviceState();
        // The software gain raises the epoch once by itself; a DSP push raises it once more.
        EXPECT_EQ(c.engine->mainStateBox.snapshot().dspEpoch, before + (k.pushes ? 2 : 1)) << k.volume;
    }
}

TEST(CoreControllerOutputDevice, EveryRefreshReadsTheInputsAndTellsTheVolumeKeys) {
    ControllerWorld w;
    auto& c = *w.controller;
    w.resetCounts();
    c.refreshOutputDeviceState();
    EXPECT_EQ(c.defaultInputDeviceID, ControllerWorld::deviceID("Mic", scope::input));
    EXPECT_EQ(c.inputDevices.size(), 1u);
    EXPECT_EQ(c.outputDevices.size(), 3u);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);
    EXPECT_EQ(w.stateChanges, 0) << "callers notify";
}

} // namespace
} // namespace tavrix::test
