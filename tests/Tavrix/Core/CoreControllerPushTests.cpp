#include "ControllerWorld.hpp"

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
    auto& e = *c.engine;
    e.mainPipeline.aggID = 77;
    e.mainPipeline.tapAppKeys = {"com.example.player"};
    e.mainSlotTopologyGeneration = 4;
    e.mainIsAutoStartStandby = true;
    c.hotKeyRegistrationErrors = {{HotKeyAction::toggleAB, -50}, {HotKeyAction::toggleEQ, 0}};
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

    e.mainIsAutoStartStandby = false;
    EXPECT_EQ(c.makeSnapshot().mainTapAppKeys, e.mainPipeline.tapAppKeys);
    EXPECT_EQ(c.makeSnapshot().slotTopologyGeneration, 4u);
    e.mainPipeline.aggID = noObject;
    EXPECT_FALSE(c.makeSnapshot().hasActiveRoutes);
    w.addRoute("Headphones", {"com.example.voice"});
    EXPECT_TRUE(c.makeSnapshot().hasActiveRoutes);
    e.routePipelines.clear();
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
        c.onStateChange = [&] { notified = c.makeSnapshot(); };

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
        c.engine->publishEngineState();
        EXPECT_FALSE(notified) << k.name;
        c.onStateChange = nullptr;
    }
}

TEST(CoreControllerPush, AMixerPushReachesTheSlotsOfEveryRoute) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto route = w.addRoute("Headphones", {"com.example.voice"});
    const auto dsp = route->dsp;
    c.engine->desiredOn = true;
    c.mixerRules["com.example.voice"] = AppMixerRule::defaultRule("com.example.voice", "Voice");
    c.mixerRules["com.example.voice"].volume = 0.4;
    c.pushMixerState(false);
    // The push's reconciliation then drops this hand-placed route; its processor keeps what it got.
    EXPECT_GT(dsp->lastAppliedMixerEpoch(), 0u);
    EXPECT_LT(dsp->mixerShadow().slotGains[0], 1.0f);
    EXPECT_FLOAT_EQ(dsp->mixerShadow().slotGains[0], c.engine->appMixerGain("com.example.voice"));
    c.engine->routePipelines.clear();
}

TEST(CoreControllerPush, TwoPushesRaiseBothEpochsByTwo) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto before = c.engine->mainStateBox.snapshot();
    c.pushMixerState(false);
    c.pushMixerState(false);
    const auto after = c.engine->mainStateBox.snapshot();
    EXPECT_EQ(after.dspEpoch, before.dspEpoch + 2);
    EXPECT_EQ(after.mixerEpoch, before.mixerEpoch + 2);
}

TEST(CoreControllerPush, TheDuckingDepthReachesTheEngineCleanedWhileTheControllerKeepsIt) {
    ControllerWorld w;
    auto& c = *w.controller;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{nan, 12}, {1, 3}, {40, 24}, {9, 9}};
    for (auto [given, expected] : cases) {
        c.duckingDepthDB = given;
        c.pushMixerState(false);
        EXPECT_EQ(c.engine->currentDuckingDepthDB, expected) << given;
        EXPECT_EQ(c.engine->mainStateBox.snapshot().duckingDepthDB, expected) << given;
        EXPECT_EQ(std::isnan(c.duckingDepthDB), std::isnan(given));
    }
}

TEST(CoreControllerPush, OnlyAChangedBypassReappliesTheEqualizerToTheMainProcessor) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& dsp = *c.engine->dsp;
    c.pushMixerState(false);
    const auto applied = dsp.lastAppliedDSPEpoch();
    c.pushMixerState(false);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), applied) << "bypass unchanged: the processor is not touched";

    c.isMomentaryBypassed = true;
    c.pushMixerState(false);
    EXPECT_TRUE(dsp.dspShadow().bypass);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), c.engine->mainStateBox.snapshot().dspEpoch);
    EXPECT_TRUE(c.engine->currentEQBypass);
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
    auto& e = *c.engine;
    e.isInSoftSilentStandby = true;
    // Not one of the machine's players, which the start already listed.
    c.audioApps = {playingApp("com.example.newcomer")};
    c.pushMixerState(false);
    EXPECT_FALSE(e.isInSoftSilentStandby);

    e.isInSoftSilentStandby = true;
    c.pushMixerState(false);
    EXPECT_TRUE(e.isInSoftSilentStandby) << "it played before";
}

TEST(CoreControllerPush, WithTheEngineOffAPushOnlyStoresTheValues) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.engine;
    ASSERT_FALSE(e.desiredOn);
    e.isInSoftSilentStandby = true;
    c.audioApps = {playingApp("com.example.player")};
    c.soloAppKey = "com.example.player";
    c.pushMixerState(true);
    EXPECT_TRUE(e.isInSoftSilentStandby) << "no wake while processing is off";
    EXPECT_EQ(e.currentSoloAppKey, c.soloAppKey);
    EXPECT_EQ(e.mainStateBox.snapshot().soloAppKey, c.soloAppKey);
    EXPECT_TRUE(e.currentPopoverVisible);
}

TEST(CoreControllerPush, TheSoftwareMasterFollowsTheTaper) {
    ControllerWorld w;
    auto& c = *w.controller;
    ASSERT_FALSE(c.canHardwareControlMasterVolume) << "the speakers have no hardware volume";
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
        c.masterVolume = k.volume;
        c.masterMuted = k.muted;
        c.pushSoftwareMasterGain();
        EXPECT_NEAR(c.engine->currentSoftwareMasterGain, k.gain, 1e-5) << k.volume;
        EXPECT_EQ(c.engine->currentSoftwareMasterAttenuating, k.attenuating) << k.volume;
        EXPECT_EQ(c.engine->currentSoftwareMasterMuted, k.muted) << k.volume;
        EXPECT_EQ(c.isSoftwareMasterAttenuating(), k.attenuating) << k.volume;
    }

    c.softwareMasterVolumeEnabled = false;
    c.masterVolume = 0.25f;
    c.pushSoftwareMasterGain();
    EXPECT_EQ(c.engine->currentSoftwareMasterGain, 1.0) << "inactive: unity";
}

TEST(CoreControllerPush, ARouteDeviceWithAHardwareVolumeAlwaysGetsUnityGain) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto headset = makeAudioDeviceInfo(ControllerWorld::deviceID("Headset"));
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(headset && headphones);
    for (const auto& uid : {headset->uid, headphones->uid}) {
        c.softwareDeviceVolumes[uid] = 0.25f;
        c.softwareDeviceMutes[uid] = false;
    }
    EXPECT_EQ(c.routeSoftwareMaster(*headset), (std::pair{1.0, false}));
    const auto [gain, muted] = c.routeSoftwareMaster(*headphones);
    EXPECT_NEAR(gain, 0.09375, 1e-6);
    EXPECT_FALSE(muted);
    c.softwareDeviceMutes[headphones->uid] = true;
    EXPECT_EQ(c.routeSoftwareMaster(*headphones), (std::pair{0.0, true}));
    c.softwareDeviceVolumes.clear();
    c.softwareDeviceMutes.clear();
    EXPECT_EQ(c.routeSoftwareMaster(*headphones), (std::pair{1.0, false})) << "never set";
}

TEST(CoreControllerPush, ASoloedBandSilencesEveryRouteLoudness) {
    ControllerWorld w;
    auto& c = *w.controller;
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(headphones);
    c.loudnessEnabled = true;
    c.softwareDeviceVolumes[headphones->uid] = 0.05f;
    EXPECT_EQ(c.routeLoudnessAmount(*headphones), 1.0);
    c.soloBandID = UUID::random();
    EXPECT_EQ(c.routeLoudnessAmount(*headphones), 0.0);
}

TEST(CoreControllerPush, AutomaticHeadphoneCrossfeedPlaysStudioOnHeadphonesOnly) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.engine;
    c.preset.crossfeed = CrossfeedMode::studio;
    struct Case {
        bool automatic, headphones;
        CrossfeedMode expected;
    };
    for (const Case& k : {Case{true, true, CrossfeedMode::studio}, Case{true, false, CrossfeedMode::off},
                          Case{false, false, CrossfeedMode::studio}}) {
        c.autoHeadphoneCrossfeed = k.automatic;
        e.mainIsHeadphones = k.headphones;
        c.pushDSPState();
        EXPECT_EQ(e.dsp->dspShadow().crossfeed, k.expected) << k.automatic << k.headphones;
    }
    c.preset.crossfeed.reset();
    e.mainIsHeadphones = true;
    c.pushDSPState();
    EXPECT_EQ(e.dsp->dspShadow().crossfeed, CrossfeedMode::off) << "a preset without a mode";
}

TEST(CoreControllerPush, TheSpectrumIsCapturedOnlyWhileTheEditorShowsAndProcessingIsOn) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.engine;
    c.spectrumEnabled = true;
    c.isEditorOpen = true;
    c.isEditorOccludedOrHidden = true;
    c.pushDSPState();
    EXPECT_FALSE(e.currentCaptureSpectrum) << "occluded";
    c.isEditorOccludedOrHidden = false;
    c.pushDSPState();
    EXPECT_TRUE(e.currentCaptureSpectrum);
    c.isOn = false;
    c.soloBandID = UUID::random();
    c.pushDSPState();
    EXPECT_FALSE(e.currentCaptureSpectrum);
    EXPECT_EQ(e.currentSoloID, c.soloBandID) << "the rest is still pushed";
}

TEST(CoreControllerPush, AnOutputMissingFromTheListIsBuiltInOnlyByAMacBookNameOffBluetoothAndHeadphones) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.outputDevices.clear();
    c.currentDeviceName = "Alice's MACBOOK Pro Speakers";
    c.currentDeviceIsBT = false;
    c.currentDeviceIsHeadphones = false;
    c.pushDSPState();
    const double builtIn = c.engine->mainStateBox.snapshot().defaultBassMagicCutoffHz;
    EXPECT_EQ(builtIn, EQPreset::adaptiveBassMagicCutoffHz(std::nullopt, c.currentDeviceName, true, false));
    c.currentDeviceIsBT = true;
    c.pushDSPState();
    EXPECT_EQ(c.engine->mainStateBox.snapshot().defaultBassMagicCutoffHz,
              EQPreset::adaptiveBassMagicCutoffHz(std::nullopt, c.currentDeviceName, false, false));
}

TEST(CoreControllerPush, LoudnessFollowsTheShownVolumeAndStopsForBypassOrSolo) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.loudnessEnabled = true;
    c.masterVolume = 0.05f;
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0);
    c.masterMuted = true;
    c.masterVolume = 0.9f;
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0) << "muted counts as silent";
    c.isMomentaryBypassed = true;
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0);
    c.isMomentaryBypassed = false;
    c.masterMuted = false;
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0) << "0.9 is above the curve";
}

TEST(CoreControllerPush, TheFocusBubbleShowsFocusOrDuckingUnlessSoloedOrOff) {
    ControllerWorld w;
    auto& c = *w.controller;
    c.isAutoDuckingActive = true;
    EXPECT_TRUE(c.isFocusBubbleActive());
    c.soloAppKey = "a";
    c.focusAppKey = "b";
    EXPECT_FALSE(c.isFocusBubbleActive());
    c.soloAppKey.reset();
    c.isAutoDuckingActive = false;
    EXPECT_TRUE(c.isFocusBubbleActive());
    c.mixerEnabled = false;
    EXPECT_FALSE(c.isFocusBubbleActive());
}

} // namespace
} // namespace tavrix::test
