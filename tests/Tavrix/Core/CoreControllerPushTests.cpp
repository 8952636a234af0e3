/*
 * Checks what the controller hands on: snapshots for the UI, and pushes of mixer and DSP values
 * into the engine. Many tests run a pure rule over a table of plain facts and then repeat a few of
 * its cases through a ControllerWorld, so that both the rule and its wiring are covered. heldState
 * writes into the controller's or engine's state directly, past the commands, so a push has to
 * follow before the engine sees such a change. Results are read back from the engine's inputs, its
 * state box and the processors' shadows, where rising epochs tell that an update arrived. Deferred
 * work waits in the world's manual queue until a test runs it.
 */
#include "ControllerWorld.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace tavrix::test {
namespace {

// Sets just the key and the output flag. With playing false the result is an app that is listed
// but silent, which the standby rule has to tell apart from one that was already playing.
AudioAppInfo playingApp(std::string key, bool playing = true) {
    AudioAppInfo app;
    app.appKey = std::move(key);
    app.isRunningOutput = playing;
    return app;
}

// The pipeline's keys and generation stay in the engine's state through the standby; makeSnapshot
// hides them because of the phase. That is why the same values, generation 4 among them, show up
// once the phase is set to settled, with nothing else written in between.
TEST(CoreControllerSnapshot, AnAutoStartStandbyHidesTheMainSlotsAndTheSnapshotChangesNothing) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    heldState(e).mainPipeline.aggID = 77;
    heldState(e).mainPipeline.tapAppKeys = {"com.example.player"};
    heldState(e).mainPipeline.slotTopologyGeneration = 4;
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    // Of the two entries one carries the code 0, which stands for no error here: the snapshot must
    // drop it and list the other under its action's name, toggleAB with -50.
    c.setHotKeyRegistrationErrors({{HotKeyAction::toggleAB, -50}, {HotKeyAction::toggleEQ, 0}});
    // Clears what the setup above may have counted, so that the zero checked further down speaks
    // for makeSnapshot alone.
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
    EXPECT_FALSE(c.makeSnapshot().hasActiveRoutes) << "the main pipeline is no route";
    w.addRoute("Headphones", {"com.example.voice"});
    EXPECT_TRUE(c.makeSnapshot().hasActiveRoutes);
    // The controller's shutdown, at the world's end, tears the placed pipelines down.
}

// The UI maps the telemetry memory's slot peaks to applications only by the keys and generations
// of the last snapshot it got, so the last notice must come after the pipelines settled.
TEST(CoreControllerSnapshot, TheLastNoticeComesAfterThePipelinesThatStartedUnderAnUnchangedState) {
    struct Case {
        const char* name;
        bool needsOnboarding;
        // Tells that the pipeline of this case has really started. Without it the comparisons
        // below could hold with empty key lists and zero generations on both sides.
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
        // Drains the work of the start and of the command before the callback is installed, so the
        // notices caught later stem from the visibility change.
        w.manual->runUntilIdle();
        std::optional<CoreStateSnapshot> notified;
        // Every notice overwrites the one before, so after the queue has run dry the optional
        // holds what the UI saw last. If a pipeline settled after that notice, its keys or
        // generation would differ from the fresh snapshot taken below.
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

        // A report with nothing new sends nothing: the engine reports after every
        // reconciliation, and a push with nothing changed reconciles.
        notified.reset();
        // Passes the popover flag the engine already holds. A different flag would be a change of
        // its own, and a notice could then be justified.
        c.pushMixerState(c.state().engine->state().inputs.mixer.popoverVisible);
        EXPECT_FALSE(notified) << k.name;
        // The callback refers to notified, which is declared after the world and therefore
        // destroyed before it. Clearing the callback keeps a notice during the controller's
        // shutdown from writing into a dead object.
        c.setOnStateChange(nullptr);
    }
}

// The route taps one application, so slot 0 belongs to it. The test follows the volume 0.4 from
// the controller's rule through the push into that slot, and compares the slot's gain with one
// computed separately by appMixerGain from the same rule.
TEST(CoreControllerPush, AMixerPushReachesTheSlotsOfEveryRoute) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppOutputRoute{"com.example.voice", "Voice", "Headphones"});
    w.manual->runUntilIdle();
    const auto& routes = c.state().engine->state().routePipelines;
    ASSERT_EQ(routes.count("Headphones"), 1u);
    ASSERT_EQ(routes.at("Headphones")->tapAppKeys, std::vector<std::string>{"com.example.voice"});
    // Keeps the pointer to the processor that exists before the push, so the later checks show
    // that this very processor was updated and not replaced by another.
    const auto dsp = routes.at("Headphones")->dsp;
    const std::uint64_t epoch = dsp->lastAppliedMixerEpoch();
    c.setAppVolume("com.example.voice", "Voice", 0.4);
    ASSERT_EQ(c.state().mixerRules.at("com.example.voice").volume, 0.4);
    c.pushMixerState(false);
    // setAppVolume runs between the first reading and the push, so the check asks for a higher
    // epoch and not for an exact step.
    EXPECT_GT(dsp->lastAppliedMixerEpoch(), epoch);
    // Rules out that the comparison below merely finds unity on both sides.
    EXPECT_LT(dsp->mixerShadow().slotGains[0], 1.0f);
    AppMixerRuleInputs rules;
    // Hands out a pointer into the controller's own map, or null when the key has no rule. The
    // pointer is good only while the map keeps that entry, which holds here because nothing
    // changes the rules between the lookup and the comparison.
    rules.findRule = [&](const std::string& key) -> const AppMixerRule* {
        const auto it = c.state().mixerRules.find(key);
        return it == c.state().mixerRules.end() ? nullptr : &it->second;
    };
    EXPECT_FLOAT_EQ(dsp->mixerShadow().slotGains[0], appMixerGain(rules, "com.example.voice"))
        << "the gain the controller's rule gives";
}

// Nothing changes between the two pushes, and still each one counts: the epochs in the state box
// number the pushes, not the differences. Whether a processor takes up a new DSP epoch is another
// matter, which the bypass test below looks at.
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

// The engine gets a usable depth whatever the controller holds: NaN becomes 12, 1 is raised to 3,
// 40 is lowered to 24, and 9 passes unchanged. The cleaning happens on the way out, so the
// controller's own value stays as it was given.
TEST(CoreControllerPush, TheDuckingDepthReachesTheEngineCleanedWhileTheControllerKeepsIt) {
    ControllerWorld w;
    auto& c = *w.controller;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{nan, 12}, {1, 3}, {40, 24}, {9, 9}};
    for (auto [given, expected] : cases) {
        heldState(c).duckingDepthDB = given;
        c.pushMixerState(false);
        EXPECT_EQ(c.state().engine->state().inputs.mixer.duckingDepthDB, expected) << given;
        EXPECT_EQ(c.state().engine->state().mainStateBox.snapshot().duckingDepthDB, expected) << given;
        // NaN does not compare equal to itself, so the controller's copy is tested by its kind and
        // not by its value.
        EXPECT_EQ(std::isnan(c.state().duckingDepthDB), std::isnan(given));
    }
}

TEST(CoreControllerPush, OnlyAChangedBypassReappliesTheEqualizerToTheMainProcessor) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& dsp = *c.state().engine->state().dsp;
    // Brings the engine's inputs in line with the controller first, so that the next push is a
    // true repetition and the epoch read here is a fair baseline.
    c.pushMixerState(false);
    const auto applied = dsp.lastAppliedDSPEpoch();
    c.pushMixerState(false);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), applied) << "bypass unchanged: the processor is not touched";

    // A momentary bypass is enough to count as a change of bypass. The push then has to reach the
    // processor, whose applied epoch catches up with the state box, and the equalizer inputs
    // report the bypass as well.
    heldState(c).isMomentaryBypassed = true;
    c.pushMixerState(false);
    EXPECT_TRUE(dsp.dspShadow().bypass);
    EXPECT_EQ(dsp.lastAppliedDSPEpoch(), c.state().engine->state().mainStateBox.snapshot().dspEpoch);
    EXPECT_TRUE(c.state().engine->state().inputs.equalizer.eqBypass);
}

// The rule takes the standby flag, the previous list and the current list. It asks for an app that
// plays now and did not play before: one missing from the previous list qualifies, and so does one
// that was listed but silent. An app that is new yet silent does not wake anything.
TEST(CoreControllerPush, ANewlyPlayingAppWakesSoftStandbyAndOneThatPlayedBeforeDoesNot) {
    EXPECT_FALSE(needsStandbyWake(false, {}, {playingApp("a")})) << "not in standby";
    EXPECT_TRUE(needsStandbyWake(true, {}, {playingApp("a")}));
    EXPECT_FALSE(needsStandbyWake(true, {playingApp("a")}, {playingApp("a")}));
    EXPECT_TRUE(needsStandbyWake(true, {playingApp("a", false)}, {playingApp("a")}));
    EXPECT_FALSE(needsStandbyWake(true, {}, {playingApp("a", false)}));

    StartedControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    givenSoftSilentStandby(w);
    // Beside the machine's players, which the start already listed.
    heldState(c).audioApps.push_back(playingApp("com.example.newcomer"));
    // Besides waking the engine, this push must leave its list behind as the one to compare with
    // next time. Otherwise the same newcomer would end the second standby below too.
    c.pushMixerState(false);
    EXPECT_FALSE(e.isInSoftSilentStandby());

    givenSoftSilentStandby(w);
    c.pushMixerState(false);
    EXPECT_TRUE(e.isInSoftSilentStandby()) << "it played before";
}

TEST(CoreControllerPush, WithTheEngineOffAPushOnlyStoresTheValues) {
    ControllerWorld w;
    auto& c = *w.controller;
    auto& e = *c.state().engine;
    ASSERT_FALSE(e.desiredOn());
    // Standby is forced although the engine is off, and the player set next is new to it. With
    // processing on, that pair would call for a wake, so the flag's survival shows that the off
    // state holds it back.
    EngineTestAccess::setSoftSilentStandby(e, true);
    heldState(c).audioApps = {playingApp("com.example.player")};
    heldState(c).soloAppKey = "com.example.player";
    c.pushMixerState(true);
    EXPECT_TRUE(e.isInSoftSilentStandby()) << "no wake while processing is off";
    EXPECT_EQ(e.state().inputs.mixer.soloAppKey, c.state().soloAppKey);
    EXPECT_EQ(e.state().mainStateBox.snapshot().soloAppKey, c.state().soloAppKey);
    EXPECT_TRUE(e.state().inputs.mixer.popoverVisible);
}

TEST(CoreControllerPush, TheSoftwareMasterFollowsTheTaper) {
    struct Case {
        bool active;
        float volume;
        bool muted;
        SoftwareMasterGain expected;
    };
    // The expected triple is muted, attenuating, gain. At 0.997 the gain is still 0.996 while
    // attenuating is already false, and at 0.9995 the gain is exactly one, so the two limits
    // differ. At 0.0005 the gain drops to zero without counting as a mute. An inactive master
    // gives unity even when a mute is set.
    const Case cases[] = {{true, 0.25f, false, {false, true, 0.09375}},  {true, 0.997f, false, {false, false, 0.996}},
                          {true, 0.0005f, false, {false, true, 0}},      {true, 0.9995f, false, {false, false, 1.0}},
                          {true, 0.8f, true, {true, true, 0}},           {false, 0.25f, false, {false, false, 1.0}},
                          {false, 0.8f, true, {false, false, 1.0}}};
    for (const Case& k : cases) {
        PushFacts f;
        f.softwareMasterActive = k.active;
        f.masterVolume = k.volume;
        f.masterMuted = k.muted;
        const SoftwareMasterGain g = softwareMasterGain(f);
        EXPECT_NEAR(g.gain, k.expected.gain, 1e-5) << k.active << k.volume;
        EXPECT_EQ(g.attenuating, k.expected.attenuating) << k.active << k.volume;
        EXPECT_EQ(g.muted, k.expected.muted) << k.active << k.volume;
        EXPECT_EQ(softwareMasterAttenuating(f), k.expected.attenuating) << k.active << k.volume;
    }

    ControllerWorld w;
    auto& c = *w.controller;
    const auto& e = c.state().engine->state();
    ASSERT_FALSE(c.state().canHardwareControlMasterVolume) << "the speakers have no hardware volume";
    ASSERT_TRUE(c.isSoftwareMasterVolumeActive());
    c.setMasterVolume(0.25f);
    EXPECT_NEAR(e.inputs.softwareMaster.gain, 0.09375, 1e-5);
    EXPECT_TRUE(e.inputs.softwareMaster.attenuating);
    EXPECT_FALSE(e.inputs.softwareMaster.muted);
    // The summary shows the slider's position, 25%, and not the gain of about 0.09 that the taper
    // makes of it.
    EXPECT_EQ(c.makeDiagnosticsReport(false, false).report.softwareMasterSummary, "Active SW (25%)");
    c.toggleMasterMute();
    EXPECT_EQ(e.inputs.softwareMaster.gain, 0.0);
    EXPECT_TRUE(e.inputs.softwareMaster.muted);
    c.toggleMasterMute();
    // The headset's own volume stands at a half.
    w.command(UICommand::SelectOutputDevice{{ControllerWorld::deviceID("Headset")}});
    w.manual->runUntilIdle();
    ASSERT_FALSE(c.isSoftwareMasterVolumeActive());
    // Makes sure the volume is low enough to attenuate if the software master were active. The
    // false flag checked at the end is then owed to the inactive master and not to a slider near
    // full.
    ASSERT_LT(c.state().masterVolume, 0.995f);
    // A marker no inactive master gives: the refresh's push replaces it.
    c.state().engine->setSoftwareMasterGain({false, true, 0.5});
    c.refreshOutputDeviceState();
    EXPECT_EQ(e.inputs.softwareMaster.gain, 1.0) << "inactive: unity";
    EXPECT_FALSE(e.inputs.softwareMaster.attenuating);
}

// The equalizer's push carries the master's gain and mute along; one that dropped them would
// play at full, or unmuted, while the slider shows otherwise.
TEST(CoreControllerPush, TheSoftwareMasterRidesEveryEqualizerUpdate) {
    struct Case {
        const char* name;
        // Takes the whole world, because some updates go in as UI commands while others edit the
        // curve or call the controller itself.
        std::function<void(ControllerWorld&)> update;
    };
    const Case cases[] = {
        {"an EQ edit", [](ControllerWorld& w) { w.editCurve([](EQPreset& p) { p.preamp = -4; }); }},
        {"a Quick EQ change",
         [](ControllerWorld& w) {
             w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 3, std::nullopt});
         }},
        {"loudness switched on", [](ControllerWorld& w) { w.command(UICommand::ToggleLoudness{}); }},
        {"the equalizer bypassed", [](ControllerWorld& w) { w.command(UICommand::SetBypass{{true}}); }},
        {"switching off and on",
         [](ControllerWorld& w) {
             w.command(UICommand::SetEnabled{{false}});
             w.command(UICommand::SetEnabled{{true}});
         }},
        {"the DSP inputs pushed again", [](ControllerWorld& w) { w.controller->pushDSPState(); }},
    };
    for (const Case& k : cases) {
        // Each update meets both an audible and a muted master, in a fresh world each time, so no
        // case inherits the volume, mute or equalizer settings of another.
        for (const bool muted : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (muted ? ", muted" : ", at half"));
            ControllerWorld w;
            auto& c = *w.controller;
            const DSPProcessor& dsp = *c.state().engine->state().dsp;
            ASSERT_TRUE(c.isSoftwareMasterVolumeActive()) << "the speakers have no hardware volume";
            c.setMasterVolume(0.5f);
            if (muted) c.toggleMasterMute();
            const double gain = muted ? 0.0 : 1.0 / 3; // the taper at half
            ASSERT_NEAR(dsp.dspShadow().softwareMasterGain, gain, 1e-9);
            const std::uint64_t applied = dsp.lastAppliedDSPEpoch();

            k.update(w);
            w.manual->runUntilIdle();
            EXPECT_NEAR(dsp.dspShadow().softwareMasterGain, gain, 1e-9);
            EXPECT_EQ(dsp.dspShadow().softwareMasterMuted, muted);
            // Keeps the test from passing idly: an update that got lost on the way would also
            // leave the gain and mute in the shadow exactly as they were.
            EXPECT_GT(dsp.lastAppliedDSPEpoch(), applied) << "the update reached the processor";
        }
    }
}

TEST(CoreControllerPush, ARouteDeviceWithAHardwareVolumeAlwaysGetsUnityGain) {
    struct Case {
        const char* name;
        bool hardware, enabled;
        std::optional<float> volume;
        std::optional<bool> mute;
        std::pair<double, bool> expected;
    };
    // The rows fix the order of the decisions. A hardware volume or a switched-off software master
    // gives unity whatever is stored. Next a stored mute gives zero, even with no volume stored
    // beside it. After that a stored volume goes through the taper, so 0.25 becomes 0.09375 and
    // 1.5 is held at one. An output with nothing stored plays at unity.
    const Case cases[] = {
        {"hardware volume", true, true, 0.25f, false, {1.0, false}},
        {"stored quarter", false, true, 0.25f, false, {0.09375, false}},
        {"stored muted", false, true, 0.25f, true, {0.0, true}},
        {"never set", false, true, std::nullopt, std::nullopt, {1.0, false}},
        {"software master off", false, false, 0.25f, false, {1.0, false}},
        {"stored near silence", false, true, 0.0005f, false, {0.0, false}},
        {"stored near full", false, true, 0.9995f, false, {1.0, false}},
        {"stored above full", false, true, 1.5f, std::nullopt, {1.0, false}},
        {"only a mute stored", false, true, std::nullopt, true, {0.0, true}},
    };
    for (const Case& k : cases) {
        RouteVolumeFacts r;
        r.reading.hasHardwareVolume = k.hardware;
        r.softwareMasterVolumeEnabled = k.enabled;
        r.storedVolume = k.volume;
        r.storedMute = k.mute;
        const auto [gain, muted] = routeSoftwareMaster(r);
        EXPECT_NEAR(gain, k.expected.first, 1e-6) << k.name;
        EXPECT_EQ(muted, k.expected.second) << k.name;
    }

    // The controller finds what it stored for the route's output by its uid, when the engine
    // asks it for a route's gain.
    ControllerWorld w;
    auto& c = *w.controller;
    const auto& e = c.state().engine->state();
    const auto speakers = makeAudioDeviceInfo(ControllerWorld::deviceID("Speakers"));
    const auto headphones = makeAudioDeviceInfo(ControllerWorld::deviceID("Headphones"));
    ASSERT_TRUE(speakers && headphones);
    EXPECT_EQ(e.resolveRouteSoftwareMaster(*speakers), (std::pair{1.0, false})) << "never set";
    // The speakers are the current output, so the volume is stored under their uid. The
    // headphones' answer must not move with it.
    c.setMasterVolume(0.25f);
    const auto [gain, muted] = e.resolveRouteSoftwareMaster(*speakers);
    EXPECT_NEAR(gain, 0.09375, 1e-6);
    EXPECT_FALSE(muted);
    EXPECT_EQ(e.resolveRouteSoftwareMaster(*headphones), (std::pair{1.0, false}))
        << "stored for another output";
    c.toggleMasterMute();
    EXPECT_EQ(e.resolveRouteSoftwareMaster(*speakers), (std::pair{0.0, true}));
}

TEST(CoreControllerPush, ASoloedBandSilencesEveryRouteLoudness) {
    struct Case {
        const char* name;
        bool hardware;
        float hardwareVolume;
        bool hardwareMuted, enabled;
        std::optional<float> volume;
        std::optional<bool> mute;
        double expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a hardware volume the device's reading decides and the stored value is ignored: a
    // reading of 0.9 gives no loudness although 0.05 is stored. Without one the stored value
    // decides, and the reading is ignored in turn. A mute counts as quiet and gives the full
    // amount. An unreadable volume, nothing stored or a switched-off software master gives none.
    const Case cases[] = {
        {"hardware low", true, 0.05f, false, true, std::nullopt, std::nullopt, 1.0},
        {"hardware high", true, 0.9f, false, true, 0.05f, std::nullopt, 0.0},
        {"hardware muted", true, 0.9f, true, true, std::nullopt, std::nullopt, 1.0},
        {"hardware unreadable", true, nan, false, true, std::nullopt, std::nullopt, 0.0},
        {"stored low", false, 1.0f, false, true, 0.05f, false, 1.0},
        {"stored muted", false, 1.0f, false, true, 0.9f, true, 1.0},
        {"nothing stored", false, 0.05f, false, true, std::nullopt, std::nullopt, 0.0},
        {"software master off", false, 1.0f, false, false, 0.05f, false, 0.0},
    };
    // Both switches must be on here, or the amounts would be zero for reasons that have nothing to
    // do with the route's volume.
    PushFacts on;
    on.isOn = true;
    on.loudnessEnabled = true;
    for (const Case& k : cases) {
        RouteVolumeFacts r;
        r.reading.hasHardwareVolume = k.hardware;
        r.reading.volume = k.hardwareVolume;
        r.reading.isMuted = k.hardwareMuted;
        r.softwareMasterVolumeEnabled = k.enabled;
        r.storedVolume = k.volume;
        r.storedMute = k.mute;
        EXPECT_EQ(routeLoudnessAmount(on, r), k.expected) << k.name;
        PushFacts soloed = on;
        soloed.bandSoloed = true;
        EXPECT_EQ(routeLoudnessAmount(soloed, r), 0.0) << k.name;
    }

    ControllerWorld w;
    auto& c = *w.controller;
    // What the engine asks the controller for a route's loudness.
    const auto& e = c.state().engine->state();
    const auto speakers = makeAudioDeviceInfo(ControllerWorld::deviceID("Speakers"));
    ASSERT_TRUE(speakers);
    c.toggleLoudness();
    c.setMasterVolume(0.05f);
    EXPECT_EQ(e.resolveRouteLoudnessAmount(*speakers), 1.0);
    // A random id is enough: the loudness stops because some band is soloed, and no band with that
    // id has to be in the preset.
    w.command(UICommand::ToggleBandSolo{UUID::random()});
    EXPECT_EQ(e.resolveRouteLoudnessAmount(*speakers), 0.0);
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
        // The setting is reached by a toggle, and the rows run on one controller, so the toggle is
        // used only when the state left by the row before differs from the wanted one.
        if (c.state().autoHeadphoneCrossfeed != k.automatic) c.toggleAutoHeadphoneCrossfeed();
        givenOutputJack(w, "Speakers", k.headphones);
        c.pushDSPState();
        EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, k.expected) << k.automatic << k.headphones;
    }
    // The last row leaves the automatic switch off and the jack is put on headphones, so the
    // result cannot come from automatic crossfeed silencing a speaker. It has to come from the
    // preset's missing mode.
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
    // The flags are popover, editor and occluded. The editor is open here but covered, which must
    // stop the capture just as a closed editor would; the next call uncovers it and changes
    // nothing else.
    c.setUIVisibility(false, true, true);
    c.pushDSPState();
    EXPECT_FALSE(e.state().inputs.equalizer.captureSpectrum) << "occluded";
    c.setUIVisibility(false, true, false);
    c.pushDSPState();
    EXPECT_TRUE(e.state().inputs.equalizer.captureSpectrum);
    c.setEnabled(false);
    w.command(UICommand::ToggleBandSolo{UUID::random()});
    ASSERT_FALSE(c.state().isOn);
    c.pushDSPState();
    EXPECT_FALSE(e.state().inputs.equalizer.captureSpectrum);
    EXPECT_EQ(e.state().inputs.equalizer.soloBandID, c.state().soloBandID) << "the rest is still pushed";
}

TEST(CoreControllerPush, AnOutputMissingFromTheListIsBuiltInOnlyByAMacBookNameOffBluetoothAndHeadphones) {
    struct Case {
        std::optional<bool> listed;
        const char* name;
        bool bluetooth, headphones, expected;
    };
    // A listed output answers with its own flag, whatever its name or connection says. The name is
    // consulted only for an output missing from the list, without regard to case, and then
    // Bluetooth or headphones rule it out.
    const Case cases[] = {
        {std::nullopt, "Alice's MACBOOK Pro Speakers", false, false, true},
        {std::nullopt, "Alice's MACBOOK Pro Speakers", true, false, false},
        {std::nullopt, "Alice's MACBOOK Pro Speakers", false, true, false},
        {std::nullopt, "Studio Monitors", false, false, false},
        {true, "Studio Monitors", true, false, true},
        {false, "MacBook Air Speakers", false, false, false},
    };
    for (const Case& k : cases) {
        OutputFacts o;
        o.listedAsBuiltIn = k.listed;
        o.name = k.name;
        o.isBluetooth = k.bluetooth;
        o.isHeadphones = k.headphones;
        EXPECT_EQ(outputLooksBuiltIn(o), k.expected) << k.name << k.bluetooth << k.headphones;
    }

    // The pushed cutoff follows the listed output's own flag: only a built-in "Air" gets its own.
    for (const auto& [transport, expected] : {std::pair{transport::builtIn, 106.0}, std::pair{transport::usb, 96.0}}) {
        // Both runs use the same device name and differ in the transport alone, so 106 for the
        // built-in output and 96 for the USB one show that the name by itself does not choose the
        // cutoff.
        MachineSpec machine = controllerMachine();
        machine.devices.front().name = "MacBook Air Speakers";
        machine.devices.front().transport = transport;
        ControllerWorld w(machine);
        auto& c = *w.controller;
        ASSERT_EQ(c.state().currentDeviceName, "MacBook Air Speakers");
        c.pushDSPState();
        EXPECT_EQ(c.state().engine->state().mainStateBox.snapshot().defaultBassMagicCutoffHz, expected);
    }
}

TEST(CoreControllerPush, LoudnessFollowsTheShownVolumeAndStopsForBypassOrSolo) {
    struct Case {
        const char* name;
        bool enabled, on, bypassed, momentary, soloed;
        float volume;
        bool muted;
        double expected;
    };
    // Any one of the five switches can bring the amount to zero, and only when none does is the
    // volume looked at. A mute then counts as volume zero, so 0.9 muted gives the full amount. In
    // the momentary bypass row the master is muted as well, and the bypass still wins.
    const Case cases[] = {
        {"low volume", true, true, false, false, false, 0.05f, false, 1.0},
        {"muted counts as silent", true, true, false, false, false, 0.9f, true, 1.0},
        {"momentary bypass", true, true, false, true, false, 0.05f, true, 0.0},
        {"bypass", true, true, true, false, false, 0.05f, false, 0.0},
        {"a soloed band", true, true, false, false, true, 0.05f, false, 0.0},
        {"processing off", true, false, false, false, false, 0.05f, false, 0.0},
        {"loudness off", false, true, false, false, false, 0.05f, false, 0.0},
        {"0.9 is above the curve", true, true, false, false, false, 0.9f, false, 0.0},
    };
    for (const Case& k : cases) {
        PushFacts f;
        f.loudnessEnabled = k.enabled;
        f.isOn = k.on;
        f.isBypassed = k.bypassed;
        f.isMomentaryBypassed = k.momentary;
        f.bandSoloed = k.soloed;
        f.masterVolume = k.volume;
        f.masterMuted = k.muted;
        EXPECT_EQ(loudnessAmount(f), k.expected) << k.name;
    }

    ControllerWorld w;
    auto& c = *w.controller;
    c.toggleLoudness();
    c.setMasterVolume(0.05f);
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0);
    w.command(UICommand::SetMomentaryBypass{{true}});
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0);
    w.command(UICommand::SetMomentaryBypass{{false}});
    c.setMasterVolume(0.9f);
    EXPECT_EQ(c.currentLoudnessAmount(), 0.0) << "0.9 is above the curve";
    c.toggleMasterMute();
    EXPECT_EQ(c.currentLoudnessAmount(), 1.0) << "muted counts as silent";
}

TEST(CoreControllerPush, TheFocusBubbleShowsFocusOrDuckingUnlessSoloedOrOff) {
    struct Case {
        const char* name;
        bool on, mixer, solo, focus, ducking, expected;
    };
    // The bubble needs processing and the mixer on, no soloed app, and either a focused app or
    // active ducking. The two solo rows show that a solo overrides both of those causes.
    const Case cases[] = {
        {"ducking", true, true, false, false, true, true},
        {"a solo hides focus", true, true, true, true, false, false},
        {"a solo hides ducking", true, true, true, false, true, false},
        {"focus", true, true, false, true, false, true},
        {"the mixer off", true, false, false, true, true, false},
        {"processing off", false, true, false, true, true, false},
        {"nothing", true, true, false, false, false, false},
    };
    for (const Case& k : cases) {
        PushFacts f;
        f.isOn = k.on;
        f.mixerEnabled = k.mixer;
        f.appSoloed = k.solo;
        f.appFocused = k.focus;
        f.isAutoDuckingActive = k.ducking;
        EXPECT_EQ(focusBubbleActive(f), k.expected) << k.name;
    }

    ControllerWorld w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppFocus{"com.example.voice"});
    EXPECT_TRUE(c.isFocusBubbleActive());
    w.command(UICommand::ToggleAppSolo{"com.example.player"});
    EXPECT_FALSE(c.isFocusBubbleActive());
    w.command(UICommand::ClearAppSolo{});
    // The test leaves open whether a solo clears the focus. Toggling without looking would switch
    // off a focus that survived, so it is set again only if it is gone.
    if (!c.state().focusAppKey) w.command(UICommand::ToggleAppFocus{"com.example.voice"});
    ASSERT_TRUE(c.state().focusAppKey);
    EXPECT_TRUE(c.isFocusBubbleActive());
    w.command(UICommand::SetMixerEnabled{{false}});
    EXPECT_FALSE(c.isFocusBubbleActive());
}

} // namespace
} // namespace tavrix::test
