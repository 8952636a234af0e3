/*
 * Runs a switched-on engine against two simulated players and checks what prolonged silence does
 * to it. The tests silence or stop the players and then step the hardware and the manual clock
 * together, so the engine's own idle ticks make the decisions. Silence first leads to soft
 * standby, which keeps the pipeline, and later to releasing the main tap, unless an open popover,
 * a silent but open stream or the software master gain holds it. Further tests cover the sleep of
 * routes and the helpers that judge which processes hold the output.
 */
#include "MainPipelineWorld.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace tavrix::test {
namespace {

// A main pipeline world that is already on when the test body begins. The prepare function runs
// before switching on, so rules it sets are in place for the first start.
struct IdleWorld : MainPipelineWorld {
    explicit IdleWorld(const std::function<void(ProcessTapEngine&)>& prepare = {}) {
        if (prepare) prepare(*engine);
        switchOn();
    }
    /// Both players keep their output open but play nothing.
    void playSilence() {
        for (std::int32_t pid : {musicPID, voicePID}) hw->setSignal(pid, Signal{});
    }
    // Ends the output of both players, so no process is left holding a stream open, unlike silence
    // on an open stream, which can keep the tap.
    void stopPlaying() {
        for (std::int32_t pid : {musicPID, voicePID}) hw->setPlaying(pid, false);
    }
    ProcessTapEngine& e = *engine;
};

TEST(IdleEvaluation, WithThePopoverOpenNothingSleepsAndOnlyTheSoftStandbyFollowsTheSilence) {
    IdleWorld w;
    ASSERT_NE(w.e.state().mainPipeline.aggID, noObject);
    withMixerInputs(w.e, [](MixerPushInputs& in) { in.popoverVisible = true; });
    w.stopPlaying();
    w.run(5.0);
    EXPECT_FALSE(w.e.isInSoftSilentStandby());
    // 40 s of silence in total, beyond the 38 s after which the next test finds the main tap
    // released, so the open popover is what keeps it here.
    w.run(35.0);
    EXPECT_NE(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(w.e.isInSoftSilentStandby());
    EXPECT_EQ(w.logCount("sleeping main tap"), 0);
}

TEST(IdleEvaluation, AfterTheLastReleaseTheTimerStopsAndTheRunningListenerIsArmed) {
    IdleWorld w;
    // With automatic-start standby unsupported, the release takes the whole pipeline down and
    // leaves a running listener on the target device to notice new playback.
    heldState(w.e).mainPipeline.supportsAutoStartStandby = false;
    w.stopPlaying();
    w.run(30.0);
    EXPECT_NE(w.e.state().mainPipeline.aggID, noObject) << "still held at 30 s";
    EXPECT_TRUE(w.e.isInSoftSilentStandby());
    // Idle ticks are 5 s apart in soft standby, so the release can come up to 5 s after the
    // silence reaches its limit; 8 s leaves room for that.
    w.run(8.0);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_EQ(w.logCount("s silence -> sleeping main tap on 'Desk Speakers'"), 1);
    EXPECT_FALSE(w.e.state().idleTimer) << "nothing left to evaluate";
    EXPECT_FALSE(w.e.isInSoftSilentStandby());
    EXPECT_TRUE(w.e.state().runningListener);
    EXPECT_EQ(w.e.state().runningListenerDevID, w.e.state().mainPipeline.targetDeviceID);
    EXPECT_TRUE(w.leaks().noPipeline());

    // Snapshots taken after the release: a stray idle evaluation in the next 600 s would show up
    // as an extra state or log line.
    const std::size_t states = w.states.size(), lines = w.log.size();
    w.manual->advance(600.0);
    EXPECT_EQ(w.states.size(), states) << "no idle evaluation in ten minutes";
    EXPECT_EQ(w.log.size(), lines);
    EXPECT_TRUE(w.e.state().runningListener);

    // The listener serves to restart a main pipeline, so an evaluation under a plan without one
    // removes it together with its token.
    heldState(w.e).lastPlanNeedsMain = false;
    EngineTestAccess::evaluateIdleState(w.e);
    EXPECT_FALSE(w.e.state().runningListener) << "no main pipeline is planned";
    EXPECT_FALSE(w.e.state().runningListenerToken);
}

TEST(IdleEvaluation, ReleasingTheMainPipelineRemovesItsHealthListenersAtOnce) {
    struct Case {
        const char* name;
        std::function<void(IdleWorld&)> release;
    };
    const Case cases[] = {
        {"silence", [](IdleWorld& w) {
             w.stopPlaying();
             w.run(38.0);
         }},
        {"teardown", [](IdleWorld& w) { EngineTestAccess::sleepMainTap(w.e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdleWorld w;
        heldState(w.e).mainPipeline.supportsAutoStartStandby = false;
        // The object IDs are copied before the release, which resets the aggregate ID in the
        // engine's state; afterwards the listeners could no longer be matched to this pipeline.
        std::set<AudioObjectID> pipeline(w.e.state().mainPipeline.tapIDs.begin(),
                                         w.e.state().mainPipeline.tapIDs.end());
        pipeline.insert(w.e.state().mainPipeline.aggID);
        const auto onPipeline = [&] {
            const auto all = w.hw->listenerRegistrations();
            return std::count_if(all.begin(), all.end(), [&](const auto& r) { return pipeline.count(r.first) != 0; });
        };
        // Without listeners beforehand, the zero expected after the release would prove nothing.
        ASSERT_GT(onPipeline(), 0);
        c.release(w);
        ASSERT_EQ(w.e.state().mainPipeline.aggID, noObject);
        // Counted before the queues are drained, so the listeners must go with the release itself
        // and not with the destruction work queued behind it.
        EXPECT_EQ(onPipeline(), 0) << "before the pipeline's objects are gone";
        w.manual->runUntilIdle();
        EXPECT_TRUE(w.leaks().noPipeline());
    }
}

TEST(IdleEvaluation, InTheSoftStandbyTheLiveEngineTicksOncePerFiveSeconds) {
    IdleWorld w;
    w.playSilence();
    w.run(10.0);
    ASSERT_TRUE(w.e.isInSoftSilentStandby());
    ASSERT_TRUE(w.e.state().idleTimer);
    const double start = w.manual->now();
    std::vector<double> ticks;
    // Moves the clock without stepping the hardware. The first tick falls at some point within 5 s
    // of the start and the rest follow 5 s apart, for example at 2, 7, 12 and 17 s, so a 20 s
    // window holds four.
    while (const auto next = w.e.state().idleTimer->nextDeadline()) {
        if (*next > start + 20.0 + 1e-9) break;
        w.manual->advanceTo(*next);
        ticks.push_back(*next);
        // The loop condition reads the deadline through the timer, so a tick that stopped it must
        // end the test here.
        ASSERT_TRUE(w.e.state().idleTimer);
    }
    ASSERT_EQ(ticks.size(), 4u);
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], 5.0, 1e-6);
    EXPECT_TRUE(w.e.isInSoftSilentStandby());
}

TEST(IdleEvaluation, ASilentHolderKeepsTheTapUnlessTheEqualizerIsOffAndNoRuleTouchesIt) {
    struct Case {
        const char* name;
        bool eqBypass;
        std::string quieterKey;
        bool released;
    };
    // Music is the silent holder in each case. The first has its rule on the stopped voice player,
    // so the equalizer alone keeps the tap; the second drops both grounds; the third keeps it
    // through the rule alone.
    for (const Case& c : {Case{"EQ on", false, voiceKey, false}, Case{"EQ off, a rule on another application", true, voiceKey, true},
                          Case{"EQ off, a rule on the holder", true, musicKey, false}}) {
        SCOPED_TRACE(c.name);
        IdleWorld w([&](ProcessTapEngine& e) {
            AppMixerRule r = AppMixerRule::defaultRule(c.quieterKey, c.quieterKey);
            r.volume = 0.5;
            withRule(e, c.quieterKey, r);
        });
        withEQBypass(w.e, c.eqBypass);
        w.hw->setSignal(musicPID, Signal{});
        w.hw->setPlaying(voicePID, false);
        // The hold message is due between 19 s and 21 s of silence, so it must be absent now and
        // present after two more seconds.
        w.run(19.0);
        EXPECT_EQ(w.logCount("keeps CoreAudio output stream open"), 0);
        w.run(2.0);
        EXPECT_EQ(w.logCount("s silence: holding zero-CPU silent standby while " + musicKey +
                             " keeps CoreAudio output stream open (sleeps immediately once stream stops)"),
                  1);
        // 38 s in total, long enough for a release, which happens when neither the equalizer nor a
        // rule needs the holder's audio.
        w.run(17.0);
        EXPECT_EQ(w.logCount("keeps CoreAudio output stream open"), 1) << "once per episode";
        EXPECT_EQ(w.e.state().mainPipeline.aggID == noObject, c.released);
        EXPECT_EQ(w.logCount("s silence (EQ off, no mixer rule on silent holder: " + musicKey +
                             ") -> sleeping main tap on 'Desk Speakers'"),
                  c.released ? 1 : 0);
        // A release past an open stream remembers the holder's process object as ignored; when the
        // tap is kept, the set stays empty.
        EXPECT_EQ(w.e.state().ignoredSilentHolderOIDs,
                  c.released ? std::set<AudioObjectID>{w.hw->processObjectID(musicPID)}
                             : std::set<AudioObjectID>{});
        if (!c.released) {
            EXPECT_TRUE(w.e.isInSoftSilentStandby());
        }
    }
}

TEST(IdleEvaluation, TheBlastGuardNeverReleasesTheMainTapAndSaysSoOnce) {
    // Either condition is enough on its own: muted at full gain, or unmuted with the gain lowered
    // to 0.2.
    for (auto [muted, gain, line] : {std::tuple{true, 1.0, "(muted=true, gain=1.00)"},
                                     std::tuple{false, 0.2, "(muted=false, gain=0.20)"}}) {
        IdleWorld w;
        w.e.setSoftwareMasterGain({.muted = muted, .attenuating = true, .gain = gain});
        w.stopPlaying();
        w.run(45.0);
        EXPECT_NE(w.e.state().mainPipeline.aggID, noObject);
        EXPECT_EQ(w.logCount(std::string("s silence: holding zero-CPU silent standby for SW Master Volume blast guard ") +
                             line),
                  1);
        EXPECT_EQ(w.logCount("sleeping main tap"), 0);
    }
}

TEST(IdleEvaluation, ARouteWhoseApplicationStillRunsNeverSleeps) {
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        IdleWorld w;
        withEachApp(w.e, [&](AudioAppInfo& a) {
            if (a.appKey == voiceKey) a.isRunningOutput = running;
        });
        // The route is a hand-made record with a placeholder aggregate ID, so its sleep shows as
        // that ID being reset to noObject.
        auto route = w.addRoute("Headphones", {voiceKey});
        route->deviceInfo.name = "Headphones";
        // Stands in for half a minute of rendering: 30 * 48000 = 1,440,000 silent frames, which at
        // 48 kHz is the 30.0 s in the log line. A single tick then decides.
        tavrix::test::writableSharedWords(*route->dsp).atomicSilentFrames.store(std::uint64_t(30 * 48000));
        givenIdleTick(w);
        EXPECT_EQ(route->isSleeping, !running);
        EXPECT_EQ(route->aggID == noObject, !running);
        EXPECT_EQ(w.logCount("30.0s silence -> sleeping route tap on 'Headphones'"), running ? 0 : 1);
        // While the application runs the route is kept, so it is removed here before the world
        // goes away.
        EngineTestAccess::teardownAllPipelines(w.e);
    }
}

TEST(IdleHolders, NamesAudibilityAndMixerWorkFollowTheApplicationsAndRules) {
    IdleWorld w;
    const AudioObjectID music = w.hw->processObjectID(musicPID), voice = w.hw->processObjectID(voicePID);
    const AudioObjectID stray = 9999;
    EXPECT_EQ(EngineTestAccess::holderNames(w.e, {}), "unknown process");
    // An object that belongs to no known application is named as system or background; an empty
    // set has no one to name and gets its own wording.
    EXPECT_EQ(EngineTestAccess::holderNames(w.e, {stray}), "System/Background");
    EXPECT_EQ(EngineTestAccess::holderNames(w.e, {voice, stray}), voiceKey + ", System/Background");

    // Solo on voice makes music inaudible without a rule of its own.
    withSoloApp(w.e, voiceKey);
    EXPECT_EQ(EngineTestAccess::audibleAppKeys(w.e, {music, voice}), std::set<std::string>{voiceKey});
    withSoloApp(w.e, std::nullopt);
    AppMixerRule muted = AppMixerRule::defaultRule(musicKey, musicKey);
    muted.isMuted = true;
    withRule(w.e, musicKey, muted);
    EXPECT_FALSE(EngineTestAccess::hasAudibleProcess(w.e, {music}));
    // The muted music player drops out, while the stray object counts as audible under the system
    // group's key.
    EXPECT_EQ(EngineTestAccess::audibleAppKeys(w.e, {music, stray}),
              std::set<std::string>{std::string(AudioAppInfo::systemGroupKey)});
    withMixerEnabled(w.e, false);
    EXPECT_TRUE(EngineTestAccess::hasAudibleProcess(w.e, {music})) << "the mixer off changes no gain";
    EXPECT_FALSE(EngineTestAccess::hasAudibleProcess(w.e, {}));
    // A disabled mixer applies no rule, so the mute that still exists neither silences the holder
    // nor calls for processing.
    EXPECT_FALSE(EngineTestAccess::silentHoldersNeedMixerProcessing(w.e, {music}));
    withMixerEnabled(w.e, true);
    EXPECT_TRUE(EngineTestAccess::silentHoldersNeedMixerProcessing(w.e, {music})) << "a muted holder";
    EXPECT_FALSE(EngineTestAccess::silentHoldersNeedMixerProcessing(w.e, {voice, stray}));
    AppMixerRule system = AppMixerRule::defaultRule(std::string(AudioAppInfo::systemGroupKey), "System");
    // The volume stays at its default, so the tone trim alone must count as mixer work.
    system.toneTrim = AppToneTrim{0.5, 0, 0};
    withRule(w.e, system.appKey, system);
    EXPECT_TRUE(EngineTestAccess::silentHoldersNeedMixerProcessing(w.e, {stray}))
        << "a system-group trim reaches strays";
    // Exclusion is set by application key but returned as process objects, here the one object of
    // the music player.
    withExcludedApps(w.e, {musicKey});
    EXPECT_EQ(EngineTestAccess::mainExcludedProcessObjectIDs(w.e), std::set<AudioObjectID>{music});
}

} // namespace
} // namespace tavrix::test
