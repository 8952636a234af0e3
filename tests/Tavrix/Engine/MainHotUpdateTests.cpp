/*
 * Covers rewriting the process sets of a running main pipeline's taps in place, first as a plan on
 * recorded data and then on the simulated machine. An update shrinks slots, rewrites the rest tap
 * and then grows slots, so that a process is not captured by two taps at once; a set that cannot
 * be rewritten leads to a delayed rebuild instead. In the engine tests a pushed app change queues
 * the update and marks the pipeline as hot updating, and running the manual dispatcher lets the
 * queued steps proceed. An unchanged operation token shows that the pipeline was not rebuilt.
 */
#include "HotUpdateWorld.hpp"
#include "Tavrix/Engine/HotUpdatePlan.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/EngineTestAccess.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tavrix::test {
namespace {

// The planner on a recorded layout: slots "a" (objects 10, 11) and "b" (20), the rest tap
// excluding them, the own process 1 and a routed object 30.

struct Layout {
    // Lines up by position with keys: tap 100 serves "a", 101 serves "b" and 102 is the rest tap.
    // The uuids map is looked up by these same ids.
    std::vector<AudioObjectID> tapIDs{100, 101, 102};
    std::vector<std::string> keys{"a", "b", "__system__"};
    std::map<AudioObjectID, UUID> uuids{{100, UUID::random()}, {101, UUID::random()}, {102, UUID::random()}};
    // The "__system__" set lists what the rest tap leaves out, not what it captures: the own
    // process 1, the objects of both slots and the routed object 30.
    TapProcessSets sets{{"a", {10, 11}}, {"b", {20}}, {"__system__", {1, 10, 11, 20, 30}}};
    MainTapDescriptionInputs descriptions{"Speakers", {}, false};

    // Pairs the entries of objects with keys by index, so passing one entry leaves "b" without an
    // app. More than three entries would read past the end of keys.
    MainHotUpdatePlan plan(std::vector<std::vector<std::uint32_t>> objects, std::vector<std::uint32_t> routed = {30}) {
        std::vector<AudioAppInfo> apps;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            AudioAppInfo app;
            app.appKey = keys[i];
            app.processObjectIDs = objects[i];
            apps.push_back(app);
        }
        return planMainHotUpdate({tapIDs, keys, uuids, sets, descriptions}, apps, routed, {}, 1);
    }
};

std::vector<std::string> labels(const MainHotUpdatePlan& p) {
    std::vector<std::string> out;
    for (const HotUpdateStep& s : p.steps) out.push_back(s.label);
    return out;
}

TEST(MainHotUpdatePlan, StepsShrinkBeforeTheRestTapAndGrowAfterIt) {
    using V = MainHotUpdatePlan::Verdict;
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> objects;
        std::vector<std::uint32_t> routed;
        V verdict;
        std::vector<std::string> labels;
        // The exclusions expected of the rest tap, compared just where the plan has a rest tap
        // step.
        std::vector<std::uint32_t> rest;
    };
    // In "one leaves, one joins" slot a goes from {10, 11} to {10, 12}. It first gives up 11, then
    // the rest tap stops excluding 11 and starts excluding 12, and last the slot takes 12. Neither
    // object is in two taps at any point; the price is a short moment in which it may be in none.
    const Case cases[] = {
        {"unchanged", {{10, 11}, {20}}, {30}, V::noChange, {}, {}},
        {"extra process", {{10, 11, 12}, {20}}, {30}, V::steps, {"restTap exclusions", "grow 'a'"}, {1, 10, 11, 12, 20, 30}},
        {"process ended", {{10}, {20}}, {30}, V::steps, {"shrink 'a'", "restTap exclusions"}, {1, 10, 20, 30}},
        {"one leaves, one joins", {{10, 12}, {20}}, {30}, V::steps,
         {"shrink 'a'", "restTap exclusions", "grow 'a'"}, {1, 10, 12, 20, 30}},
        {"all replaced", {{12, 13}, {20}}, {30}, V::replacedAll, {}, {}},
        {"shared object goes to the earlier slot", {{10, 11}, {20, 11}}, {30}, V::noChange, {}, {}},
        {"shared object empties the later slot", {{10, 11}, {11}}, {30}, V::emptySlot, {}, {}},
        {"routed object stays out of a slot", {{10, 11}, {20, 30}}, {30}, V::noChange, {}, {}},
        {"own process stays out of a slot", {{10, 11, 1}, {20}}, {30}, V::noChange, {}, {}},
        {"key missing", {{10, 11}}, {30}, V::keyMismatch, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layout for each case, since its UUIDs are random and the steps are checked against
        // the ones they were planned from.
        Layout l;
        const MainHotUpdatePlan p = l.plan(c.objects, c.routed);
        EXPECT_EQ(p.verdict, c.verdict);
        EXPECT_EQ(labels(p), c.labels);
        for (const HotUpdateStep& s : p.steps) {
            EXPECT_EQ(s.description.uuid, l.uuids.at(s.tapID).string()) << "the tap keeps its UUID";
            EXPECT_EQ(s.isRestTap, !s.slotIndex.has_value());
            // The two kinds of description read in opposite ways: a slot tap lists the processes
            // it captures, while the exclusive rest tap lists those it skips.
            if (s.isRestTap) {
                EXPECT_EQ(s.targetOIDs, c.rest);
                EXPECT_TRUE(s.description.isExclusive());
            } else {
                EXPECT_EQ(s.description.processes, s.targetOIDs);
            }
        }
    }
    Layout l;
    // Object 11 goes to slot a, which comes first, so slot b is left with nothing and is reported
    // by its index, 1.
    EXPECT_EQ(l.plan({{10, 11}, {11}}).slot, 1u) << "the later slot loses the shared object";
}

TEST(MainHotUpdate, AnExtraProcessGrowsTheSlotAfterTheRestTapWithoutARestart) {
    HotUpdateWorld w;
    ProcessTapEngine& e = *w.engine;
    ASSERT_EQ(e.state().mainPipeline.tapAppKeys,
              (std::vector<std::string>{musicKey, voiceKey, "__system__"}));
    const AudioObjectID aggregate = e.state().mainPipeline.aggID;
    const std::uint64_t token = e.state().mainPipeline.opToken;
    // Created after the pipeline has started, so the writes it records are those of the hot
    // updates and not of the start.
    PartitionWatch watch(*w.hw);

    const AudioObjectID extra = w.launchSecondMusicProcess();
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(extra); });
    w.manual->runUntilIdle();
    // The rest tap is the last of tapIDs, just as "__system__" is the last key. It has to exclude
    // the new process before the music tap takes it, or both would capture it in between.
    EXPECT_EQ(watch.writtenTaps,
              (std::vector<AudioObjectID>{e.state().mainPipeline.tapIDs.back(), w.mainTapOf(musicKey)}));
    EXPECT_EQ(watch.overlaps, 0);
    EXPECT_EQ(e.state().mainPipeline.aggID, aggregate);
    EXPECT_EQ(e.state().mainPipeline.opToken, token) << "no restart";
    EXPECT_FALSE(e.state().mainPipeline.isHotUpdating);
    EXPECT_EQ(e.state().mainPipeline.tapProcessSets.at(musicKey).size(), 2u);
    EXPECT_EQ(w.logCount("Hot-updated Main Tap process sets safely (disjoint + persistent UUID verified)"), 1);

    w.hw->terminateProcess(secondMusicPID);
    // Emptied so that the next comparison sees the writes of the shrink alone.
    watch.writtenTaps.clear();
    // Going back to one process runs the other way round: the music tap must let go first, because
    // lifting the exclusion while it still held the process would have both taps capture it.
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs = {w.hw->processObjectID(musicPID)}; });
    w.manual->runUntilIdle();
    EXPECT_EQ(watch.writtenTaps,
              (std::vector<AudioObjectID>{w.mainTapOf(musicKey), e.state().mainPipeline.tapIDs.back()}))
        << "shrink, then the rest tap";
    EXPECT_EQ(watch.overlaps, 0);
    EXPECT_EQ(e.state().mainPipeline.tapProcessSets.at(musicKey),
              (std::vector<AudioObjectID>{w.hw->processObjectID(musicPID)}));
}

TEST(MainHotUpdate, ProcessSetsThatCannotBeRewrittenRebuildAfterTheirDelay) {
    struct Case {
        const char* name;
        bool replaceAll;
        double delay;
        int replacedLines;
    };
    // The two reasons have their own delays: 0.12 s when a slot's processes were all replaced,
    // which is also logged, and 0.15 s without a line when a slot would end up empty.
    for (const Case c : {Case{"all replaced", true, 0.12, 1}, Case{"slot emptied by a shared object", false, 0.15, 0}}) {
        SCOPED_TRACE(c.name);
        HotUpdateWorld w;
        ProcessTapEngine& e = *w.engine;
        PartitionWatch watch(*w.hw);
        const std::uint64_t token = e.state().mainPipeline.opToken;
        if (c.replaceAll) {
            const AudioObjectID other = w.launchSecondMusicProcess();
            w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs = {other}; });
        } else {
            // Voice is given the process that music already has. Music is the earlier slot and
            // keeps it, so nothing remains for the voice slot.
            w.pushApp(voiceKey, [&](AudioAppInfo& a) { a.processObjectIDs = {w.hw->processObjectID(musicPID)}; });
        }
        EXPECT_TRUE(watch.writtenTaps.empty()) << "nothing written";
        EXPECT_EQ(w.logCount("Hot-update '" + musicKey + "' replaced all PIDs -> scheduling clean rebuild"),
                  c.replacedLines);
        // The shorter text also occurs in the line a finished update logs, so an equal count shows
        // that no update went through.
        EXPECT_EQ(w.logCount("Hot-update"), c.replacedLines);
        // Stops 5 ms short of the deadline, at 0.115 s for the first case, where the old pipeline
        // must still stand. The next 5 ms reach the deadline exactly.
        w.manual->advance(c.delay - 0.005);
        EXPECT_EQ(e.state().mainPipeline.opToken, token);
        w.manual->advance(0.005);
        EXPECT_NE(e.state().mainPipeline.opToken, token) << "rebuilt after " << c.delay << " s";
    }
}

TEST(MainHotUpdate, AReconcileDuringTheUpdateRunsOnceAfterItAndATeardownSkipsTheRest) {
    HotUpdateWorld w;
    ProcessTapEngine& e = *w.engine;
    const AudioObjectID second = w.launchSecondMusicProcess();
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(second); });
    // The update is queued but its steps have not run. The rest of this half depends on that
    // window, so the dispatcher must not be run before the reconcile is requested.
    ASSERT_TRUE(e.state().mainPipeline.isHotUpdating);
    // Pushing the same inputs again asks for a reconcile. During an update it is just noted in a
    // flag, so it does not act on a pipeline whose taps are partly rewritten.
    withMixerInputsUnchanged(e);
    EXPECT_TRUE(e.state().mainPipeline.needsReconcileAfterHotUpdate);
    // With the cache emptied a reconcile has to fetch the output device again, which lets the
    // fetch count stand for the number of reconciles.
    EngineTestAccess::outputDeviceCache(e).invalidate();
    const std::uint64_t fetches = EngineTestAccess::outputDeviceCache(e).providerFetchCount();
    w.manual->runUntilIdle();
    EXPECT_FALSE(e.state().mainPipeline.isHotUpdating);
    EXPECT_FALSE(e.state().mainPipeline.needsReconcileAfterHotUpdate);
    EXPECT_EQ(EngineTestAccess::outputDeviceCache(e).providerFetchCount(), fetches + 1)
        << "one reconciliation after success";

    PartitionWatch watch(*w.hw);
    const AudioObjectID voiceHelper = w.launchSecondMusicProcess(512, voiceKey);
    w.pushApp(voiceKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(voiceHelper); });
    ASSERT_TRUE(e.state().mainPipeline.isHotUpdating);
    // The teardown comes between queueing and running, so the steps reach the front of their queue
    // when the pipeline they were planned for is gone.
    EngineTestAccess::teardownMainPipeline(e);
    w.manual->runUntilIdle();
    EXPECT_TRUE(watch.writtenTaps.empty()) << "the steps of a torn-down pipeline are skipped";
    EXPECT_FALSE(e.state().rebuildWorkItem) << "and no rebuild is scheduled by them";
    EXPECT_FALSE(e.state().mainPipeline.isHotUpdating) << "the teardown ended the update";
    // A whole second outlasts both the 0.12 s and the 0.15 s rebuild delay. The one line counted
    // next is that of the first update in this test.
    w.manual->advance(1.0);
    EXPECT_EQ(w.logCount("Hot-updated Main Tap"), 1);
    withMixerInputsUnchanged(e);
    EXPECT_EQ(e.mainPhase(), MainPhase::starting) << "the next reconciliation starts the pipeline again";
}

TEST(MainHotUpdate, ATeardownWhileAnUpdateIsQueuedLetsTheNextWakeOrPlayerStartThePipeline) {
    struct Case {
        const char* name;
        // Happens before the update is queued when the engine hears of it by a notification.
        std::function<void(HotUpdateWorld&)> before;
        // Brings the pipeline down while the update is queued, before the dispatcher gives the
        // update its turn.
        std::function<void(HotUpdateWorld&)> teardown;
        // Undoes the cause of the teardown, after which the pipeline has to come back without any
        // further push.
        std::function<void(HotUpdateWorld&)> resume;
    };
    // The sleep case needs no teardown call of its own: its notification is already waiting when
    // the update is queued, and is handled once the queues run.
    const auto nothing = [](HotUpdateWorld&) {};
    const Case cases[] = {
        {"sleep", [](HotUpdateWorld& w) { w.hw->sleep(false); }, nothing,
         [](HotUpdateWorld& w) {
             w.hw->wake();
             w.manual->advance(0.1);
         }},
        {"exclusive grab", nothing,
         [](HotUpdateWorld& w) {
             // The hog-mode listener's reaction, before the update's job reaches its queue.
             w.hw->setHogMode("Speakers", 4242);
             EngineTestAccess::evaluateOutputHogMode(*w.engine);
         },
         [](HotUpdateWorld& w) {
             // An owner of -1 means that no process holds the device exclusively.
             w.hw->setHogMode("Speakers", -1);
             w.manual->advance(0.5);
         }},
        {"idle release",
         [](HotUpdateWorld& w) {
             for (std::int32_t pid : {musicPID, voicePID}) w.hw->setPlaying(pid, false);
             w.run(30.0);
         },
         [](HotUpdateWorld& w) {
             // Eight more seconds of silence reach the render before the idle tick that
             // releases the pipeline, while the update still waits on its queue.
             w.hw->step(int(8.0 * 48000 / 512));
             // 8.0 * 48000 / 512 is 750 cycles. Together with the 30 s before, the render has seen
             // about 38 s of silence.
             EngineTestAccess::evaluateIdleState(*w.engine);
         },
         [](HotUpdateWorld& w) {
             w.run(1.0);
             w.hw->setPlaying(musicPID, true);
             w.manual->runUntilIdle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotUpdateWorld w;
        ProcessTapEngine& e = *w.engine;
        heldState(e).mainPipeline.supportsAutoStartStandby = false;
        c.before(w);
        const AudioObjectID second = w.launchSecondMusicProcess();
        // Kept from playing, since its sound would break the silence that the idle case builds up.
        w.hw->setPlaying(secondMusicPID, false);
        w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(second); });
        ASSERT_TRUE(e.state().mainPipeline.isHotUpdating);
        c.teardown(w);
        // The update's job gets its turn here. It must log no success and leave the updating flag
        // clear, because a flag left set would go on deferring reconciles.
        w.manual->runUntilIdle();
        ASSERT_EQ(e.state().mainPipeline.aggID, noObject) << "torn down before the update finished";
        EXPECT_EQ(w.logCount("Hot-updated Main Tap"), 0);
        EXPECT_FALSE(e.state().mainPipeline.isHotUpdating);
        EXPECT_FALSE(e.state().activityAssertion.token) << "nothing runs, so the activity is released";

        c.resume(w);
        EXPECT_NE(e.state().mainPipeline.aggID, noObject) << "the main pipeline starts again";
        EXPECT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, voiceKey, "__system__"}));
        EXPECT_TRUE(e.state().activityAssertion.token);
    }
}

TEST(MainHotUpdate, ALongSilenceDuringTheUpdateDefersTheIdleReconcileToItsCompletion) {
    HotUpdateWorld w;
    ProcessTapEngine& e = *w.engine;
    const AudioObjectID second = w.launchSecondMusicProcess();
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(second); });
    ASSERT_TRUE(e.state().mainPipeline.isHotUpdating);
    // 40 s of silence while the players hold their streams open, the holding line already said.
    tavrix::test::writableSharedWords(*e.state().dsp)
        .atomicSilentFrames.store(std::uint64_t(40 * e.state().mainPipeline.sampleRate));
    heldState(e).loggedStuckSilenceEpisode = true;
    // Dropping the voice rule asks for a reconcile in the middle of the update. It has to be put
    // off even though the silence counter stands at 40 s, which is 1,920,000 frames at 48000 Hz;
    // acting on it now would pull the pipeline from under the queued steps.
    withoutRule(e, voiceKey);
    EXPECT_TRUE(e.state().mainPipeline.needsReconcileAfterHotUpdate);
    EXPECT_TRUE(e.state().mainPipeline.isHotUpdating);

    const std::uint64_t token = e.state().mainPipeline.opToken;
    w.manual->runUntilIdle();
    EXPECT_FALSE(e.state().mainPipeline.isHotUpdating);
    EXPECT_NE(e.state().mainPipeline.opToken, token)
        << "the completion's reconcile rebuilt for the changed rule";
    // Without its rule the voice app has no slot of its own, so the rebuilt pipeline holds the
    // music slot and the rest tap.
    EXPECT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
}

TEST(MainHotUpdate, AFailedWriteKeepsWhatWasWrittenAndTheRebuildLeavesNoPlayingProcessUntapped) {
    HotUpdateWorld w;
    ProcessTapEngine& e = *w.engine;
    PartitionWatch watch(*w.hw);
    const AudioObjectID musicTap = w.mainTapOf(musicKey);
    InjectedFailure failure;
    failure.call = HardwareCall::setPropertyData;
    failure.selector = selector::tapDescription;
    // Tying the failure to the music tap's UID lets the rest tap's write succeed first, so the
    // update breaks halfway, at its grow step.
    failure.objectUID = audioObjectString(musicTap, selector::tapUID, scope::global).value_or("");
    w.hw->injectFailure(failure);

    const AudioObjectID extra = w.launchSecondMusicProcess();
    const std::uint64_t token = e.state().mainPipeline.opToken;
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(extra); });
    w.manual->runUntilIdle();
    EXPECT_EQ(watch.writtenTaps, std::vector<AudioObjectID>{e.state().mainPipeline.tapIDs.back()})
        << "the rest tap, then the failure";
    EXPECT_EQ(w.logCount("Error: hot-update grow '" + musicKey + "' failed (err=" +
                         std::to_string(status::unspecified) +
                         ") -> rolling back Phase C & scheduling clean rebuild"),
              1);
    EXPECT_FALSE(e.state().mainPipeline.isHotUpdating);
    // The rest tap really was rewritten, so the recorded set must contain the new exclusion as
    // well; otherwise the state would no longer describe the hardware.
    const auto& rest = e.state().mainPipeline.tapProcessSets.at("__system__");
    EXPECT_NE(std::find(rest.begin(), rest.end(), extra), rest.end()) << "the written exclusion is committed";
    // The process is caught between the two steps: the rest tap already skips it and the music tap
    // has not taken it yet.
    EXPECT_EQ(watch.capturedBy().at(extra), 0) << "untapped until the rebuild";

    // 0.149 s falls just short of the 0.15 s delay, and the following 0.002 s carry the clock past
    // it to 0.151 s.
    w.manual->advance(0.149);
    EXPECT_EQ(e.state().mainPipeline.opToken, token);
    w.manual->advance(0.002);
    EXPECT_NE(e.state().mainPipeline.opToken, token) << "rebuilt after 0.15 s";
    w.manual->runUntilIdle();
    ASSERT_NE(e.state().mainPipeline.aggID, noObject);
    // One capture each is the goal for the rebuilt pipeline: with 0 a process would be missing
    // from the mix, with 2 it would be heard twice.
    for (const auto& [object, count] : watch.capturedBy()) EXPECT_EQ(count, 1) << object;
}

TEST(MainHotUpdate, ATapTurnedNonInterleavedIsCountedAndTheMixerFollows) {
    HotUpdateWorld w;
    ProcessTapEngine& e = *w.engine;
    const AudioObjectID musicTap = w.mainTapOf(musicKey);
    ASSERT_EQ(e.state().mainPipeline.tapBufferCounts[0], 1);
    // An interleaved tap delivers its channels in one buffer, a non-interleaved one in a buffer
    // per channel, so the stereo tap's count goes from 1 to 2. Index 0 is the music slot, the
    // first of the tap keys.
    w.hw->setTapNonInterleaved(musicTap, true);
    w.manual->runUntilIdle();
    const AudioObjectID second = w.launchSecondMusicProcess();
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(second); });
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Warn: tap buffer count changed during hot-update"), 0) << "the aggregate shows the same layout";
    EXPECT_EQ(e.state().mainPipeline.tapBufferCounts[0], 2);
    EXPECT_EQ(e.state().dsp->mixerShadow().slotBufferCounts[0], 2) << "the mixer was refreshed with the new count";
}

} // namespace
} // namespace tavrix::test
