/*
 * Checks how a running route follows changes in its applications' process lists. The first test
 * runs the two planners over a fixed two-tap record without an engine; the others push changed
 * lists into an engine on simulated hardware. There a push first reaches a shrink pre-pass, which
 * takes lost processes out of the route's taps or destroys the route, and a later hot update adds
 * new ones or schedules a rebuild. The route's opToken tells the outcomes apart: it survives an
 * update in place and changes when the route starts again.
 */
#include "HotUpdateWorld.hpp"
#include "Tavrix/Engine/HotUpdatePlan.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

// The vectors pair up by index: tap 200 belongs to "a" and holds objects 10 and 11, tap 201
// belongs to "b" and holds 20. The UUIDs are random, so expectations are read from uuids.
struct RouteLayout {
    std::vector<AudioObjectID> tapIDs{200, 201};
    std::vector<std::string> keys{"a", "b"};
    std::map<AudioObjectID, UUID> uuids{{200, UUID::random()}, {201, UUID::random()}};
    TapProcessSets sets{{"a", {10, 11}}, {"b", {20}}};

    // Entry i becomes the process list of keys[i], so a shorter argument leaves out the last key,
    // as the "key missing" case does. It must not be longer than keys.
    std::vector<AudioAppInfo> apps(std::vector<std::vector<std::uint32_t>> objects) const {
        std::vector<AudioAppInfo> out;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            AudioAppInfo app;
            app.appKey = keys[i];
            app.processObjectIDs = objects[i];
            out.push_back(app);
        }
        return out;
    }
    RouteTapRecord record() const { return {tapIDs, keys, uuids, sets}; }
};

// The number is the size of the whole set the tap gets in that step, not of the change: adding 12
// to {10, 11} gives "route grow 'a'=3".
std::vector<std::string> labelsOf(const std::vector<HotUpdateStep>& steps) {
    std::vector<std::string> out;
    for (const HotUpdateStep& s : steps) out.push_back(s.label + "=" + std::to_string(s.targetOIDs.size()));
    return out;
}

TEST(RouteHotUpdatePlan, TheShrinkOnlyRemovesAndTheUpdateShrinksThenGrows) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> objects;
        bool shrinkDestroys;
        std::vector<std::string> shrink;
        std::optional<std::string> rebuild;
        std::vector<std::string> update;
    };
    // In "one for another" the tap's {10, 11} meets the wanted {10, 12}: the shrink keeps the
    // common {10}, size 1, and the grow then writes {10, 12}, size 2. With {12} nothing is common,
    // so no shrink step is planned and the route has to go. Object 11 listed for both keys stays
    // with "a", which leaves "b" at {20}.
    const Case cases[] = {
        {"unchanged", {{10, 11}, {20}}, false, {}, {}, {}},
        {"lost one", {{10}, {20}}, false, {"route shrink 'a'=1"}, {}, {"route shrink 'a'=1"}},
        {"gained one", {{10, 11, 12}, {20}}, false, {}, {}, {"route grow 'a'=3"}},
        {"one for another", {{10, 12}, {20}}, false, {"route shrink 'a'=1"}, {},
         {"route shrink 'a'=1", "route grow 'a'=2"}},
        {"all replaced", {{12}, {20}}, true, {}, "full PID replacement", {}},
        {"claimed by the earlier tap", {{10, 11}, {20, 11}}, false, {}, {}, {}},
        {"own process left out", {{10, 11, 1}, {20}}, false, {}, {}, {}},
        {"only the own process", {{10, 11}, {1}}, true, {}, "empty process set", {}},
        {"key missing", {{10, 11}}, false, {}, "key mismatch", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteLayout l;
        const RouteShrinkPlan shrink = planRouteShrink(l.record(), l.apps(c.objects));
        EXPECT_EQ(shrink.destroyRoute, c.shrinkDestroys);
        EXPECT_EQ(labelsOf(shrink.steps), c.shrink);
        // The last argument is the own process object, so object 1 drops out of the wanted sets
        // before they are compared.
        const RouteHotUpdatePlan update = planRouteHotUpdate(l.record(), l.apps(c.objects), 1);
        EXPECT_EQ(update.rebuildReason, c.rebuild);
        EXPECT_EQ(labelsOf(update.steps), c.update);
        for (const HotUpdateStep& s : update.steps) {
            EXPECT_EQ(s.description.uuid, l.uuids.at(s.tapID).string());
            EXPECT_EQ(s.description.processes, s.targetOIDs);
            EXPECT_EQ(std::count(s.targetOIDs.begin(), s.targetOIDs.end(), 1u), 0) << "never the own process";
        }
        if (update.rebuildReason) {
            EXPECT_DOUBLE_EQ(update.rebuildDelay, *update.rebuildReason == "full PID replacement" ? 0.12 : 0.15);
        }
    }
}

/// The music player routed to the headphones, with a second process of its own.
struct RoutedWorld : HotUpdateWorld {
    // The second process is launched first but enters the pushed list only after the route exists.
    // The route therefore starts with one process and grows by one hot update, which the log
    // counts in the tests below include.
    RoutedWorld() {
        extra = launchSecondMusicProcess();
        route(musicKey, "Headphones");
        pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(extra); });
        manual->runUntilIdle();
    }
    RoutePipeline& phones() {
        RoutePipeline* r = routeOn("Headphones");
        EXPECT_NE(r, nullptr);
        return *r;
    }
    AudioObjectID extra = noObject;
};

TEST(RouteHotUpdate, ProcessesJoinAndLeaveARunningRouteInPlace) {
    RoutedWorld w;
    RoutePipeline& route = w.phones();
    ASSERT_NE(route.aggID, noObject);
    const std::uint64_t token = route.opToken;
    EXPECT_EQ(route.tapProcessSets.at(musicKey).size(), 2u) << "grown";
    EXPECT_EQ(w.logCount("Hot-updated Route Tap 'Headphones' process sets safely (persistent UUID verified)"), 1);

    // Created after the first growth, so it sees only the writes that the lost process causes. The
    // comparison below checks their order as well as their number.
    PartitionWatch watch(*w.hw);
    w.hw->terminateProcess(secondMusicPID);
    w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs = {w.hw->processObjectID(musicPID)}; });
    w.manual->runUntilIdle();
    EXPECT_EQ(watch.writtenTaps,
              (std::vector<AudioObjectID>{route.tapIDs[0], w.engine->state().mainPipeline.tapIDs.back()}))
        << "one shrink by the pre-pass, before the main rest tap forgets the object";
    EXPECT_EQ(watch.overlaps, 0);
    EXPECT_EQ(route.tapProcessSets.at(musicKey), (std::vector<AudioObjectID>{w.hw->processObjectID(musicPID)}));
    EXPECT_EQ(route.opToken, token);
    EXPECT_FALSE(route.isHotUpdating);
    EXPECT_EQ(w.logCount("Hot-updated Route Tap"), 1) << "nothing left for the update";
}

TEST(RouteHotUpdate, AllProcessesReplacedDestroysTheRouteOrRebuildsIt) {
    {
        RoutedWorld w;
        RoutePipeline& route = w.phones();
        const AudioObjectID other = w.launchSecondMusicProcess(513);
        // A hot update of the route would keep its aggregate: only the pre-pass destroys it.
        w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs = {other}; });
        EXPECT_EQ(route.aggID, noObject) << "the shrink destroys the route";
        w.manual->runUntilIdle();
    }
    RoutedWorld w;
    RoutePipeline& route = w.phones();
    AudioAppInfo music = w.app(musicKey);
    music.processObjectIDs = {w.launchSecondMusicProcess(513)};
    // Calling the update directly skips the pre-pass, which would have destroyed the route first.
    // The rebuild is only scheduled, and no simulated time passes, so the old aggregate is still
    // there below.
    EngineTestAccess::hotUpdateRouteTapProcesses(*w.engine, route, {music});
    EXPECT_EQ(w.logCount("Route 'Headphones' scheduled rebuild in 0.12s (full PID replacement)"), 1);
    EXPECT_NE(route.aggID, noObject);
}

TEST(RouteHotUpdate, AFormatChangeDuringTheUpdateStoresTheCountAndRefreshesTheMixer) {
    HotUpdateWorld w;
    w.route(musicKey, "Headphones");
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->tapBufferCounts, (std::vector<int>{1}));
    // The format changes behind the engine's back, before the update. The added process gives the
    // update a step to write; with an unchanged list there would be nothing to do.
    w.hw->setTapNonInterleaved(route->tapIDs[0], true);
    AudioAppInfo music = w.app(musicKey);
    music.processObjectIDs.push_back(w.launchSecondMusicProcess());
    const std::uint64_t epoch = route->stateBox.snapshot().mixerEpoch;
    EngineTestAccess::hotUpdateRouteTapProcesses(*w.engine, *route, {music});
    w.manual->runUntilIdle();
    EXPECT_EQ(route->tapBufferCounts, (std::vector<int>{2}));
    EXPECT_EQ(route->stateBox.snapshot().mixerEpoch, epoch + 1);
    EXPECT_EQ(route->dsp->mixerShadow().slotBufferCounts[0], 2);
}

TEST(RouteHotUpdate, AFailedWriteEndsAShrunkRouteAndRebuildsAnUpdatedOne) {
    struct Case {
        const char* name;
        bool shrink;
        std::string line;
    };
    const std::string err = std::to_string(status::unspecified);
    const Case cases[] = {
        {"shrink", true, "Error: route shrink '" + musicKey + "' failed (err=" + err + ") -> destroying route for rebuild"},
        {"update", false, "Route 'Headphones' scheduled rebuild in 0.15s (route grow '" + musicKey + "' err=" + err + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutedWorld w;
        RoutePipeline& route = w.phones();
        ASSERT_NE(route.aggID, noObject);
        const std::uint64_t token = route.opToken;
        InjectedFailure failure;
        failure.call = HardwareCall::setPropertyData;
        failure.selector = selector::tapDescription;
        // Tying the failure to the route tap's UID lets writes to the main pipeline's taps
        // succeed, so the logged error can only come from the route.
        failure.objectUID = audioObjectString(route.tapIDs[0], selector::tapUID, scope::global).value_or("");
        w.hw->injectFailure(failure);
        if (c.shrink) {
            w.hw->terminateProcess(secondMusicPID);
            w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs = {w.hw->processObjectID(musicPID)}; });
        } else {
            const AudioObjectID helper = w.launchSecondMusicProcess(514);
            w.pushApp(musicKey, [&](AudioAppInfo& a) { a.processObjectIDs.push_back(helper); });
        }
        w.manual->runUntilIdle();
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_FALSE(route.isHotUpdating);
        if (!c.shrink) {
            EXPECT_EQ(route.opToken, token) << "not before its delay";
            // The failed grow schedules its rebuild after 0.15 s, so 0.16 s passes it. A failed
            // shrink needs no such wait, as its route is already rebuilt once the queue is idle.
            w.manual->advance(0.16);
            w.manual->runUntilIdle();
        }
        EXPECT_NE(route.opToken, token) << "built anew";
        EXPECT_NE(route.aggID, noObject);
    }
}

} // namespace
} // namespace tavrix::test
