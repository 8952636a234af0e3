#include "ControllerWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace tavrix::test {
namespace {

AudioAppInfo playingApp(std::string key, bool playing = true) {
    AudioAppInfo app;
    app.appKey = std::move(key);
    app.isRunningOutput = playing;
    return app;
}

TEST(CoreControllerSnapshot, AnAutoStartStandbyHidesTheMainSlotsAndTheSnapshotChangesNothing) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    heldState(e).mainPipeline.aggID = 77;
    heldState(e).mainPipeline.tapAppKeys = {"com.example.player"};
    heldState(e).mainSlotTopologyGeneration = 4;
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    c.setHotKeyRegistrationErrors({{HotKeyAction::toggleAB, -50}, {HotKeyAction::toggleEQ, 0}});
    w.resetCounts();

    const CoreStateSnapshot s = c.makeSnapshot();
    EXPECT_TRUE(s.mainTapAppKeys.empty());
    EXPECT_EQ(s.slotTopologyGeneration, 0u);
    EXPECT_TRUE(s.keepsInvariants());
    EXPECT_EQ(s.hotKeyRegistrationErrors, (std::map<std::string, std::int32_t>{{"toggleAB", -50}}));
    EXPECT_EQ(s.hotKeyBindings.size(), 5u);
    EXPECT_EQ(s.hotKeyBindings.count("toggleFocusBubble"), 1u);
    EXPECT_TRUE(s.isAdHocBuild);
    EXPECT_FALSE(s.isSparkleLinked);
    EXPECT_EQ(w.stateChanges + w.volumeKeyConfigChanges, 0);
    EXPECT_EQ(c.makeSnapshot(), s) << "building one changes nothing";

    EngineTestAccess::setMainPhase(e, MainPhase::settled);
    EXPECT_EQ(c.makeSnapshot().mainTapAppKeys, e.state().mainPipeline.tapAppKeys);
    EXPECT_EQ(c.makeSnapshot().slotTopologyGeneration, 4u);
    e.teardownMainPipeline();
    EXPECT_FALSE(c.makeSnapshot().hasActiveRoutes);
    w.addRoute("Headphones", {"com.example.voice"});
    EXPECT_TRUE(c.makeSnapshot().hasActiveRoutes);
    e.teardownAllPipelines(false, false);
}

// The UI maps the telemetry memory's slot peaks to applications only by the keys and generations
// of the last snapshot it got, so the last notice must come after the pipelines settled.
TEST(CoreControllerSnapshot, TheLastNoticeComesAfterThePipelinesThatStartedUnderAnUnchangedState) {
    struct Case {
        const char* name;
        bool needsOnboarding;
        std::function<bool(const CoreStateSnapshot&)> shows;
    };
    const Case cases[] = {
        {"the main tap, started by the first shown popover", true,
         [](const CoreStateSnapshot& s) { return !s.mainTapAppKeys.empty() && s.slotTopologyGeneration != 0; }},
        {"the sidecar meters, started as the popover opens", false,
         [](const CoreStateSnapshot& s) {
             return s.sidecarMeterAppKeys.size() == 3 && s.sidecarSlotTopologyGeneration != 0;
         }},
    };
    for (const Case& k : cases) {
        StartedControllerWorld w(k.needsOnboarding);
        auto& c = *w.controller;
        c.handleCommand(1, UICommand::SetLiveAllAppMeters{{true}});
        w.manual->runUntilIdle();
        std::optional<CoreStateSnapshot> notified;
        c.setOnStateChange([&] { notified = c.makeSnapshot(); });

        c.setUIVisibility(true, false, false);
        w.manual->runUntilIdle();
        const CoreStateSnapshot now = c.makeSnapshot();
        ASSERT_TRUE(k.shows(now)) << k.name;
        ASSERT_TRUE(notified) << k.name;
        EXPECT_EQ(notified->mainTapAppKeys, now.mainTapAppKeys) << k.name;
        EXPECT_EQ(notified->slotTopologyGeneration, now.slotTopologyGeneration) << k.name;
        EXPECT_EQ(notified->sidecarMeterAppKeys, now.sidecarMeterAppKeys) << k.name;
        EXPECT_EQ(notified->sidecarSlotTopologyGeneration, now.sidecarSlotTopologyGeneration) << k.name;

        // A report with nothing new sends nothing.
        notified.reset();
        c.state().engine->publishEngineState();
        EXPECT_FALSE(notified) << k.name;
        c.setOnStateChange(nullptr);
    }
}

TEST(CoreControllerPush, AMixerPushReachesTheSlotsOfEveryRoute) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto route = w.addRoute("Headphones", {"com.example.voice"});
    const auto dsp = route->dsp;
    EngineTestAccess::setDesiredOn(*c.state().engine, true);
    c.setAppVolume("com.example.voice", "Voice", 0.4);
    ASSERT_EQ(c.state().mixerRules.at("com.example.voice").volume, 0.4);
    c.pushMixerState(false);
    // The push's reconciliation then drops this hand-placed route; its processor keeps what it got.
    EXPECT_GT(dsp->lastAppliedMixerEpoch(), 0u);
    EXPECT_LT(dsp->mixerShadow().slotGains[0], 1.0f);
    EXPECT_FLOAT_EQ(dsp->mixerShadow().slotGains[0], c.state().engine->appMixerGain("com.example.voice"));
    heldState(*c.state().engine).routePipelines.clear();
}

TEST(CoreControllerPush, TwoPushesRaiseBothEpochsByTwo) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto before = c.state().engine->state().mainStateBox.snapshot();
    c.pushMixerState(false);
    c.pushMixerState(false);
    const auto after = c.state().engine->state().mainStateBox.snapshot();
    EXPECT_EQ(after.dspEpoch, before.dspEpoch + 2);
    EXPECT_EQ(after.mixerEpoch, before.mixerEpoch + 2);
}

TEST(CoreControllerPush, TheDuckingDepthReachesTheEngineCleanedWhileTheControllerKeepsIt) {
    ControllerWorld w;
    auto& c = *w.controller;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{nan, 12}, {1, 3}, {40, 24}, {9, 9}};
    for (auto [given, expected] : cases) {
        heldState(c).duckingDepthDB = given;
        c.pushMixerState(false);
        EXPECT_EQ(c.state().engine->state().currentDuckingDepthDB, expected) << given;
        EXPECT_EQ(c.state().engine->state().mainStateBox.snapshot().duckingDepthDB, expected) << given;
        EXPECT_EQ(std::isnan(c.state().duckingDepthDB), std::isnan(given));
    }
}

TEST(CoreControllerPush, OnlyAChangedBypassReappliesTheEqualizerToTheMainProcessor) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& dsp = *c.state().engine->state().dsp;
    c.pushMixerState(false);
    const auto applied = dsp.lastAppliedDSPEpoch();
    c.pushMixerState(false);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), applied) << "bypass unchanged: the processor is not touched";

    heldState(c).isMomentaryBypassed = true;
    c.pushMixerState(false);
    EXPECT_TRUE(dsp.dspShadow().bypass);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), c.state().engine->state().mainStateBox.snapshot().dspEpoch);
    EXPECT_TRUE(c.state().engine->state().currentEQBypass);
}

TEST(CoreControllerPush, ANewlyPlayingAppWakesSoftStandbyAndOneThatPlayedBeforeDoesNot) {
    EXPECT_FALSE(needsStandbyWake(false, {}, {playingApp("a")})) << "not in standby";
    EXPECT_TRUE(needsStandbyWake(true, {}, {playingApp("a")}));
    EXPECT_FALSE(needsStandbyWake(true, {playingApp("a")}, {playingApp("a")}));
    EXPECT_TRUE(needsStandbyWake(true, {playingApp("a", false)}, {playingApp("a")}));
    EXPECT_FALSE(needsStandbyWake(true, {}, {playingApp("a", false)}));

    ControllerWorld w;
    auto& c = *w.controller;
    c.start(false, false);
    auto& e = *c.state().engine;
    EngineTestAccess::setSoftSilentStandby(e, true);
    // Not one of the machine's players, which the start already listed.
    heldState(c).audioApps = {playingApp("com.example.newcomer")};
    c.pushMixerState(false);
    EXPECT_FALSE(e.isInSoftSilentStandby());

    EngineTestAccess::setSoftSilentStandby(e, true);
    c.pushMixerState(false);
    EXPECT_TRUE(e.isInSoftSilentStandby()) << "it played before";
}

TEST(CoreControllerPush, WithTheEngineOffAPushOnlyStoresTheValues) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    ASSERT_FALSE(e.desiredOn());
    EngineTestAccess::setSoftSilentStandby(e, true);
    heldState(c).audioApps = {playingApp("com.example.player")};
    heldState(c).soloAppKey = "com.example.player";
    c.pushMixerState(true);
    EXPECT_TRUE(e.isInSoftSilentStandby()) << "no wake while processing is off";
    EXPECT_EQ(e.state().currentSoloAppKey, c.state().soloAppKey);
    EXPECT_EQ(e.state().mainStateBox.snapshot().soloAppKey, c.state().soloAppKey);
    EXPECT_TRUE(e.state().currentPopoverVisible);
}

TEST(CoreControllerPush, TheSoftwareMasterFollowsTheTaper) {
    ControllerWorld w;
    auto& c = *w.controller;
    ASSERT_FALSE(c.state().canHardwareControlMasterVolume) << "the speakers have no hardware volume";
    ASSERT_TRUE(c.isSoftwareMasterVolumeActive());
    struct Case {
        float volume;
        bool muted;
        double gain;
        bool attenuating;
    };
    const Case cases[] = {{0.25f, false, 0.09375, true}, {0.997f, false, 0.996, false}, {0.0005f, false, 0, true},
                          {0.9995f, false, 1.0, false},  {0.8f, true, 0, true}};
    for (const Case& k : cases) {
        heldState(c).masterVolume = k.volume;
        heldState(c).masterMuted = k.muted;
        c.pushSoftwareMasterGain();
        EXPECT_NEAR(c.state().engine->state().currentSoftwareMasterGain, k.gain, 1e-5) << k.volume;
        EXPECT_EQ(c.state().engine->state().currentSoftwareMasterAttenuating, k.attenuating) << k.volume;
        EXPECT_EQ(c.state().engine->state().currentSoftwareMasterMuted, k.muted) << k.volume;
        EXPECT_EQ(c.isSoftwareMasterAttenuating(), k.attenuating) << k.volume;
    }

    heldState(c).softwareMasterVolumeEnabled = false;
    heldState(c).masterVolume = 0.25f;
    c.pushSoftwareMasterGain();
    EXPECT_EQ(c.state().engine->state().currentSoftwareMasterGain, 1.0) << "inactive: unity";
}

TEST(CoreControllerPush, ARouteDeviceWithAHardwareVolumeAlwaysGetsUnityGain) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto headset = makeAudioDeviceInfo(ControllerWorld::deviceID("Headset"));
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(headset && headphones);
    for (const auto& uid : {headset->uid, headphones->uid}) {
        heldState(c).softwareDeviceVolumes[uid] = 0.25f;
        heldState(c).softwareDeviceMutes[uid] = false;
    }
    EXPECT_EQ(c.routeSoftwareMaster(*headset), (std::pair{1.0, false}));
    const auto [gain, muted] = c.routeSoftwareMaster(*headphones);
    EXPECT_NEAR(gain, 0.09375, 1e-6);
    EXPECT_FALSE(muted);
    heldState(c).softwareDeviceMutes[headphones->uid] = true;
    EXPECT_EQ(c.routeSoftwareMaster(*headphones), (std::pair{0.0, true}));
    heldState(c).softwareDeviceVolumes.clear();
    heldState(c).softwareDeviceMutes.clear();
    EXPECT_EQ(c.routeSoftwareMaster(*headphones), (std::pair{1.0, false})) << "never set";
}

TEST(CoreControllerPush, ASoloedBandSilencesEveryRouteLoudness) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(headphones);
    c.toggleLoudness();
    heldState(c).softwareDeviceVolumes[headphones->uid] = 0.05f;
    EXPECT_EQ(c.routeLoudnessAmount(*headphones), 1.0);
    c.toggleBandSolo(UUID::random());
    EXPECT_EQ(c.routeLoudnessAmount(*headphones), 0.0);
}

TEST(CoreControllerPush, AutomaticHeadphoneCrossfeedPlaysStudioOnHeadphonesOnly) {
    MachineSpec machine = controllerMachine();
    machine.devices.front().dataSource = dataSource::speakers;
    ControllerWorld w(machine);
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    w.editCurve([](EQPreset& p) { p.crossfeed = CrossfeedMode::studio; });
    struct Case {
        bool automatic, headphones;
        CrossfeedMode expected;
    };
    for (const Case& k : {Case{true, true, CrossfeedMode::studio}, Case{true, false, CrossfeedMode::off},
                          Case{false, false, CrossfeedMode::studio}}) {
        if (c.state().autoHeadphoneCrossfeed != k.automatic) c.toggleAutoHeadphoneCrossfeed();
        givenOutputJack(w, "Speakers", k.headphones);
        c.pushDSPState();
        EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, k.expected) << k.automatic << k.headphones;
    }
    w.editCurve([](EQPreset& p) { p.crossfeed.reset(); });
    givenOutputJack(w, "Speakers", true);
    c.pushDSPState();
    EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, CrossfeedMode::off) << "a preset without a mode";
}

TEST(CoreControllerPush, TheSpectrumIsCapturedOnlyWhileTheEditorShowsAndProcessingIsOn) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    ASSERT_TRUE(c.state().spectrumEnabled);
    c.setUIVisibility(false, true, true);
    c.pushDSPState();
    EXPECT_FALSE(e.state().currentCaptureSpectrum) << "occluded";
    c.setUIVisibility(false, true, false);
    c.pushDSPState();
    EXPECT_TRUE(e.state().currentCaptureSpectrum);
    c.setEnabled(false);
    c.toggleBandSolo(UUID::random());
    ASSERT_FALSE(c.state().isOn);
    c.pushDSPState();
    EXPECT_FALSE(e.state().currentCaptureSpectrum);
    EXPECT_EQ(e.state().currentSoloID, c.state().soloBandID) << "the rest is still pushed";
}

TEST(CoreControllerPush, AnOutputMissingFromTheListIsBuiltInOnlyByAMacBookNameOffBluetoothAndHeadphones) {
    ControllerWorld w;
    auto& c = *w.controller;
    heldState(c).outputDevices.clear();
    heldState(c).currentDeviceName = "Alice's MACBOOK Pro Speakers";
    heldState(c).currentDeviceIsBT = false;
    heldState(c).currentDeviceIsHeadphones = false;
    c.pushDSPState();
    const double builtIn = c.state().engine->state().mainStateBox.snapshot().defaultBassMagicCutoffHz;
    EXPECT_EQ(builtIn,
              EQPreset::adaptiveBassMagicCutoffHz(std::nullopt, c.state().currentDeviceName, true, false));
    heldState(c).currentDeviceIsBT = true;
    c.pushDSPState();
    EXPECT_EQ(c.state().engine->state().mainStateBox.snapshot().defaultBassMagicCutoffHz,
              EQPreset::adaptiveBassMagicCutoffHz(std::nullopt, c.state().currentDeviceName, false, false));
}

TEST(CoreControllerPush, LoudnessFollowsTheShownVolumeAndStopsForBypassOrSolo) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.toggleLoudness();
    heldState(c).masterVolume = 0.05f;
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0);
    heldState(c).masterMuted = true;
    heldState(c).masterVolume = 0.9f;
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0) << "muted counts as silent";
    heldState(c).isMomentaryBypassed = true;
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0);
    heldState(c).isMomentaryBypassed = false;
    heldState(c).masterMuted = false;
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0) << "0.9 is above the curve";
}

TEST(CoreControllerPush, TheFocusBubbleShowsFocusOrDuckingUnlessSoloedOrOff) {
    ControllerWorld w;
    auto& c = *w.controller;
    heldState(c).isAutoDuckingActive = true;
    EXPECT_TRUE(c.isFocusBubbleActive());
    heldState(c).soloAppKey = "a";
    heldState(c).focusAppKey = "b";
    EXPECT_FALSE(c.isFocusBubbleActive());
    heldState(c).soloAppKey.reset();
    heldState(c).isAutoDuckingActive = false;
    EXPECT_TRUE(c.isFocusBubbleActive());
    heldState(c).mixerEnabled = false;
    EXPECT_FALSE(c.isFocusBubbleActive());
}

} // namespace
} // namespace tavrix::test
