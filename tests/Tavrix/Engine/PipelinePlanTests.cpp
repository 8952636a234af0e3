/*
 * Checks the decisions behind the pipelines as plain functions from inputs to a result, with no
 * hardware involved. The first group feeds applications, rules and switches to
 * `computePipelinePlan` and looks at which applications are split, which are routed to another
 * device, which objects are excluded and whether the main pipeline is needed. The table tests then
 * cover the next step for the main pipeline, the next step for a route, and whether a missing main
 * pipeline may start now. Their rows name just the fields that matter and leave the others at
 * their defaults.
 */
#include "Tavrix/Engine/PipelinePlan.hpp"

#include "PlanFixtures.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using Keys = std::vector<std::string>;
using OIDs = std::vector<std::uint32_t>;

// The output the plans are computed for. It is also in `devices`, so a rule that names it points
// at a known device and still must not become a route.
const std::string outputUID = "Speakers";
// The order matters: the routing test below expects `devices[2]` to be the USB record.
const std::vector<AudioDeviceInfo> devices = {planDevice(10, "Speakers"), planDevice(11, "Headphones"),
                                              planDevice(12, "USB")};

// Fixes the output and the device list, so a test varies only the inputs and the sticky keys.
// Tests about the device list itself call `computePipelinePlan` directly.
PipelinePlan plan(const PipelinePlanInputs& s, const std::unordered_set<std::string>& sticky = {}) {
    return computePipelinePlan(s, outputUID, devices, sticky);
}

// There are 23 split slots. All 30 applications sit at volume 0.5 and want one, so keys 1 to 23
// are kept and 24 to 30 lose theirs. The main pipeline is still needed.
TEST(PipelinePlan, ThirtyNonUnityApplicationsKeepTheTwentyThreeSmallestKeys) {
    PipelinePlanInputs s;
    // Reported in reverse, so the cut must follow the keys, not the order.
    for (int n = 30; n >= 1; --n) {
        s.currentApps.push_back(planApp(numberedKey(n), {std::uint32_t(100 + n)}));
        s.currentRules[numberedKey(n)] = volumeRule(numberedKey(n), 0.5);
    }
    const PipelinePlan p = plan(s);
    Keys expected;
    for (int n = 1; n <= 23; ++n)
        expected.push_back(numberedKey(n));
    EXPECT_EQ(keysOf(p.splitApps), expected);
    EXPECT_TRUE(p.needsMain);
}

// The boundary of the cut: 23 candidates for 23 slots, so nobody is dropped. An off-by-one in the
// limit would show here as 22.
TEST(PipelinePlan, ExactlyTwentyThreeSplitApplicationsAllStay) {
    PipelinePlanInputs s;
    for (int n = 1; n <= 23; ++n) {
        s.currentApps.push_back(planApp(numberedKey(n), {std::uint32_t(100 + n)}));
        s.currentRules[numberedKey(n)] = mutedRule(numberedKey(n));
    }
    EXPECT_EQ(plan(s).splitApps.size(), 23u);
}

// 24 candidates compete for 23 slots. The sticky application has the smallest key, so a cut by key
// alone would keep it and drop number 23; the expected list shows that an application with an
// active rule goes ahead of one that is only sticky.
TEST(PipelinePlan, PastTheSlotsAStickyOnlyApplicationGivesWayToMutedOnes) {
    PipelinePlanInputs s;
    s.currentApps.push_back(planApp("aaa.sticky", {50}));
    for (int n = 1; n <= 23; ++n) {
        s.currentApps.push_back(planApp(numberedKey(n), {std::uint32_t(100 + n)}));
        s.currentRules[numberedKey(n)] = mutedRule(numberedKey(n));
    }
    const PipelinePlan p = plan(s, {"aaa.sticky"});
    Keys expected;
    for (int n = 1; n <= 23; ++n)
        expected.push_back(numberedKey(n));
    EXPECT_EQ(keysOf(p.splitApps), expected);

    // Below the cut a sticky application keeps its slot, in key order.
    s.currentApps.pop_back();
    // Removing the last application leaves 22 muted ones and the sticky one, exactly 23, so no cut
    // is made. The rule of the removed application stays behind and has no effect on the split
    // list.
    EXPECT_EQ(keysOf(plan(s, {"aaa.sticky"}).splitApps).front(), "aaa.sticky");
}

// 26 of the 30 applications are candidates: 1 to 20 are sticky and 25 to 30 have a volume of 1.5.
// The six with rules take their slots first, which leaves 23 - 6 = 17 for the sticky ones, so 1 to
// 17 stay and 18 to 20 drop out. Numbers 21 to 24 are neither and never compete. The result is in
// key order again, not in order of priority.
TEST(PipelinePlan, PastTheSlotsStickyOnlyApplicationsFillWhatIsLeftByKey) {
    PipelinePlanInputs s;
    for (int n = 1; n <= 30; ++n)
        s.currentApps.push_back(planApp(numberedKey(n), {std::uint32_t(100 + n)}));
    std::unordered_set<std::string> sticky;
    for (int n = 1; n <= 20; ++n)
        sticky.insert(numberedKey(n));
    for (int n = 25; n <= 30; ++n)
        s.currentRules[numberedKey(n)] = volumeRule(numberedKey(n), 1.5);
    const PipelinePlan p = plan(s, sticky);
    Keys expected;
    for (int n = 1; n <= 17; ++n)
        expected.push_back(numberedKey(n));
    for (int n = 25; n <= 30; ++n)
        expected.push_back(numberedKey(n));
    EXPECT_EQ(keysOf(p.splitApps), expected);
}

// With the mixer off, a muted application is neither split nor a reason for the main pipeline, but
// exclusions still hold: objects {9, 3} come out sorted as {3, 9}.
TEST(PipelinePlan, MixerOffKeepsExcludedObjectsAndDecidesTheMainPipelineFromTheEQAlone) {
    PipelinePlanInputs s;
    s.currentMixerEnabled = false;
    s.currentEQBypass = true;
    s.currentApps = {planApp("com.b.excluded", {9, 3}), planApp("com.a.muted", {5}), systemGroupApp({1})};
    s.currentRules["com.a.muted"] = mutedRule("com.a.muted");
    s.currentExcludedAppKeys = {"com.b.excluded"};
    PipelinePlan p = plan(s);
    EXPECT_FALSE(p.needsMain);
    EXPECT_EQ(p.directExcludeOIDs, (OIDs{3, 9}));
    EXPECT_TRUE(p.splitApps.empty());
    EXPECT_TRUE(p.routes.empty());

    // Each switch is tried alone against the same bypassed baseline. Either software master
    // attenuation or an equalizer that is not bypassed is enough to need the main pipeline, even
    // with the mixer off.
    s.currentSoftwareMasterAttenuating = true;
    EXPECT_TRUE(plan(s).needsMain);
    s.currentSoftwareMasterAttenuating = false;
    s.currentEQBypass = false;
    EXPECT_TRUE(plan(s).needsMain);
}

// Exclusion wins over both the mute and the route to USB, a known device that would otherwise take
// the application. The repeated object 7 is listed once, so {7, 8, 7} becomes {7, 8}.
TEST(PipelinePlan, AMutedExcludedApplicationIsOnlyInTheDirectExclusions) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.example.player", {7, 8, 7})};
    s.currentRules["com.example.player"] = mutedRule("com.example.player");
    s.currentRules["com.example.player"].outputDeviceUID = "USB";
    s.currentExcludedAppKeys = {"com.example.player"};
    const PipelinePlan p = plan(s);
    EXPECT_EQ(p.directExcludeOIDs, (OIDs{7, 8}));
    EXPECT_TRUE(p.splitApps.empty());
    EXPECT_TRUE(p.routes.empty());
    EXPECT_TRUE(p.routedExcludeOIDs.empty());
}

TEST(PipelinePlan, ARuleNamingTheCurrentOutputOrAnUnknownDeviceIsNotRouted) {
    struct Case {
        std::string deviceUID;
        double volume;
        Keys split;
    };
    const std::vector<Case> cases = {
        {"Speakers", 1.0, {}},
        {"Speakers", 0.4, {"com.example.player"}},
        {"Missing", 1.0, {}},
        {"Missing", 0.4, {"com.example.player"}},
    };
    for (const auto& c : cases) {
        PipelinePlanInputs s;
        s.currentApps = {planApp("com.example.player", {7})};
        AppMixerRule r = routeRule("com.example.player", c.deviceUID);
        r.volume = c.volume;
        s.currentRules["com.example.player"] = r;
        const PipelinePlan p = plan(s);
        EXPECT_TRUE(p.routes.empty()) << c.deviceUID;
        EXPECT_TRUE(p.routedExcludeOIDs.empty()) << c.deviceUID;
        EXPECT_EQ(keysOf(p.splitApps), c.split) << c.deviceUID << " " << c.volume;
    }
    // With no devices known at all nothing is routed either.
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.example.player", {7})};
    s.currentRules["com.example.player"] = routeRule("com.example.player", "USB");
    // USB is a valid target in the other tests, so the empty device list is what stops the route
    // here.
    EXPECT_TRUE(computePipelinePlan(s, outputUID, {}, {}).routes.empty());
}

// Routes are grouped by device: the two USB applications share one entry, with their keys sorted
// although they were reported in reverse. The objects of both devices are merged into one sorted
// list, so {21, 20}, {30} and {40} give {20, 21, 30, 40}.
TEST(PipelinePlan, TwoApplicationsRoutedToOneDeviceGiveOneSortedEntry) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.z.second", {21, 20}), planApp("com.a.first", {30}),
                     planApp("com.m.empty", {}), planApp("com.k.other", {40})};
    s.currentRules["com.z.second"] = routeRule("com.z.second", "USB");
    s.currentRules["com.a.first"] = routeRule("com.a.first", "USB");
    // A routed application without objects is dropped, and never split.
    s.currentRules["com.m.empty"] = routeRule("com.m.empty", "USB");
    // The mute would be a reason to split, which makes this row show that a routed application
    // without objects does not fall back to a split.
    s.currentRules["com.m.empty"].isMuted = true;
    s.currentRules["com.k.other"] = routeRule("com.k.other", "Headphones");
    const PipelinePlan p = plan(s);
    ASSERT_EQ(p.routes.size(), 2u);
    const PipelineRoute& usb = p.routes.at("USB");
    EXPECT_EQ(usb.device, devices[2]);
    EXPECT_EQ(keysOf(usb.apps), (Keys{"com.a.first", "com.z.second"}));
    EXPECT_EQ(keysOf(p.routes.at("Headphones").apps), (Keys{"com.k.other"}));
    EXPECT_EQ(p.routedExcludeOIDs, (OIDs{20, 21, 30, 40}));
    EXPECT_TRUE(p.splitApps.empty());
}

// Naming the system group splits the other active applications rather than the group itself. The
// recorder counts through `isRunningInput` although it plays nothing, while the idle application
// is left out. Solo and focus must give the same plan, hence the loop over both fields.
TEST(PipelinePlan, SoloOrFocusOnTheSystemGroupSplitsEveryApplicationThatPlaysOrRecords) {
    for (bool useFocus : {false, true}) {
        PipelinePlanInputs s;
        s.currentEQBypass = true;
        AudioAppInfo recorder = planApp("com.c.recorder", {3}, false);
        recorder.isRunningInput = true;
        s.currentApps = {systemGroupApp({1}), planApp("com.b.player", {2}), recorder,
                         planApp("com.a.idle", {4}, false)};
        (useFocus ? s.currentFocusAppKey : s.currentSoloAppKey) = std::string(AudioAppInfo::systemGroupKey);
        // The equalizer is bypassed, so it cannot be what makes `needsMain` true.
        const PipelinePlan p = plan(s);
        EXPECT_EQ(keysOf(p.splitApps), (Keys{"com.b.player", "com.c.recorder"})) << useFocus;
        EXPECT_TRUE(p.needsMain);
    }
}

// Both keys are set at once. Only the soloed application is split; had the focus key been used
// too, `com.b.focus` would appear in the list.
TEST(PipelinePlan, ASoloKeyOverridesTheFocusKey) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.a.solo", {1}), planApp("com.b.focus", {2})};
    s.currentSoloAppKey = "com.a.solo";
    s.currentFocusAppKey = "com.b.focus";
    EXPECT_EQ(keysOf(plan(s).splitApps), (Keys{"com.a.solo"}));
}

// The exemption key stays the same in both checks and only the ducking flag changes. While ducking
// is off the exempt application needs no separate treatment; once it is on, the exempt one is
// split and the music is not.
TEST(PipelinePlan, ADuckingExemptionSplitsOnlyWhileDuckingIsActive) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.a.call", {1}), planApp("com.b.music", {2})};
    s.currentDuckingExemptKeys = {"com.a.call"};
    EXPECT_TRUE(plan(s).splitApps.empty());
    s.currentDuckingActive = true;
    EXPECT_EQ(keysOf(plan(s).splitApps), (Keys{"com.a.call"}));
}

// No application has a rule, so the sticky key is the sole reason to split. It does not help
// `com.example.silent`, which has no process objects. One split is enough to need the main
// pipeline with the equalizer bypassed.
TEST(PipelinePlan, AStickyKeyAloneSplitsWithoutTheActivityFlag) {
    PipelinePlanInputs s;
    s.currentEQBypass = true;
    s.currentApps = {planApp("com.example.player", {7}), planApp("com.example.silent", {})};
    PipelinePlan p = plan(s, {"com.example.player", "com.example.silent"});
    EXPECT_EQ(keysOf(p.splitApps), (Keys{"com.example.player"}));
    EXPECT_TRUE(p.needsMain);
}

TEST(PipelinePlan, WithEverythingNeutralAndTheEQBypassedTheMainPipelineFollowsTheEditorMonitor) {
    PipelinePlanInputs s;
    s.currentEQBypass = true;
    s.currentApps = {systemGroupApp({1}), planApp("com.example.player", {7})};
    // A volume of 1.004 is close enough to unity to count as neutral. If it did not, the
    // application would be split and the main pipeline needed with the monitor off as well.
    s.currentRules["com.example.player"] = volumeRule("com.example.player", 1.004);
    for (bool monitor : {false, true}) {
        s.currentMonitorInEQEditor = monitor;
        const PipelinePlan p = plan(s);
        EXPECT_EQ(p.needsMain, monitor);
        EXPECT_TRUE(p.splitApps.empty());
    }
}

// The system group's rule acts through the main pipeline, so a mute, a volume of 0.9 or a tone
// trim of 3 makes that pipeline needed while the group itself is not split. Trims of 0.04 and
// -0.04 are within the neutral tolerance and need nothing.
TEST(PipelinePlan, AnActiveSystemRuleOrAMixerSwitchNeedsTheMainPipelineWithoutSplits) {
    auto withSystemRule = [](AppMixerRule r) {
        PipelinePlanInputs s;
        s.currentEQBypass = true;
        s.currentApps = {systemGroupApp({1})};
        s.currentRules[std::string(AudioAppInfo::systemGroupKey)] = r;
        return s;
    };
    const std::string sys(AudioAppInfo::systemGroupKey);
    AppMixerRule toned = AppMixerRule::defaultRule(sys, sys);
    toned.toneTrim = AppToneTrim{0, 0, 3};
    AppMixerRule nearlyFlat = toned;
    nearlyFlat.toneTrim = AppToneTrim{0.04, -0.04, 0};
    EXPECT_TRUE(plan(withSystemRule(mutedRule(sys))).needsMain);
    EXPECT_TRUE(plan(withSystemRule(volumeRule(sys, 0.9))).needsMain);
    EXPECT_TRUE(plan(withSystemRule(toned)).needsMain);
    EXPECT_FALSE(plan(withSystemRule(nearlyFlat)).needsMain);
    EXPECT_TRUE(plan(withSystemRule(nearlyFlat)).splitApps.empty());

    // Starts from the rule just shown to need nothing, so each switch below is the only cause of a
    // true result. The inputs are rebuilt between the two so that ducking does not carry over.
    PipelinePlanInputs s = withSystemRule(nearlyFlat);
    s.currentDuckingActive = true;
    EXPECT_TRUE(plan(s).needsMain);
    s = withSystemRule(nearlyFlat);
    s.currentSoftwareMasterAttenuating = true;
    EXPECT_TRUE(plan(s).needsMain);
}

// A mute would normally split the application, but with no process objects there is nothing to
// tap. It must not keep the main pipeline alive either, which the bypassed equalizer makes
// visible.
TEST(PipelinePlan, ApplicationsWithoutProcessObjectsAreNeverSplit) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.example.gone", {})};
    s.currentRules["com.example.gone"] = mutedRule("com.example.gone");
    s.currentEQBypass = true;
    const PipelinePlan p = plan(s);
    EXPECT_TRUE(p.splitApps.empty());
    EXPECT_FALSE(p.needsMain);
}

// Both records share the UID and differ only in object ID. The route must carry the later one, 99,
// and not 12.
TEST(PipelinePlan, ALaterDuplicateDeviceUIDReplacesTheEarlierRecord) {
    PipelinePlanInputs s;
    s.currentApps = {planApp("com.example.player", {7})};
    s.currentRules["com.example.player"] = routeRule("com.example.player", "USB");
    const std::vector<AudioDeviceInfo> twice = {planDevice(12, "USB"), planDevice(99, "USB")};
    EXPECT_EQ(computePipelinePlan(s, outputUID, twice, {}).routes.at("USB").device.id, 99u);
}

TEST(PipelineMainStep, EachStateOfTheMainPipelineTakesItsOneStep) {
    using P = MainPhase;
    struct Case {
        const char* name;
        MainStepInputs in;
        MainStep expected;
    };
    // The rows also fix which condition wins. A bypass, no need or a missing target releases the
    // pipeline even when its keys match or a start is in flight. A running hot update is followed
    // whether or not the keys match. With other keys, a running pipeline gets `start`, but a
    // parked or re-arming one gets `startUnlessIdle`. During a start `pendingKeysMatch` decides
    // between following it and starting again.
    const Case cases[] = {
        {"running with the wanted keys", {.needsMain = true, .hasAggregate = true, .keysMatch = true},
         MainStep::hotUpdate},
        {"bypassed", {.bypassed = true, .needsMain = true, .hasAggregate = true, .keysMatch = true},
         MainStep::release},
        {"not wanted", {.hasAggregate = true, .keysMatch = true}, MainStep::release},
        {"no target", {.needsMain = true, .targetMissing = true, .hasAggregate = true, .keysMatch = true},
         MainStep::release},
        {"bypassed while starting",
         {.bypassed = true, .needsMain = true, .phase = P::starting, .pendingKeysMatch = true}, MainStep::release},
        {"starting for the wanted keys", {.needsMain = true, .phase = P::starting, .pendingKeysMatch = true},
         MainStep::followStart},
        {"starting for other keys", {.needsMain = true, .phase = P::starting}, MainStep::start},
        {"hot-updating", {.needsMain = true, .isHotUpdating = true, .hasAggregate = true, .keysMatch = true},
         MainStep::followHotUpdate},
        {"hot-updating with other keys", {.needsMain = true, .isHotUpdating = true, .hasAggregate = true},
         MainStep::followHotUpdate},
        {"hot-updating while parked",
         {.needsMain = true, .phase = P::autoStartStandby, .isHotUpdating = true, .hasAggregate = true},
         MainStep::followHotUpdate},
        {"re-arming with the wanted keys",
         {.needsMain = true, .phase = P::rearmingAutoStart, .hasAggregate = true, .keysMatch = true},
         MainStep::followStart},
        {"re-arming with other keys", {.needsMain = true, .phase = P::rearmingAutoStart, .hasAggregate = true},
         MainStep::startUnlessIdle},
        {"running with other keys", {.needsMain = true, .hasAggregate = true}, MainStep::start},
        {"parked with other keys", {.needsMain = true, .phase = P::autoStartStandby, .hasAggregate = true},
         MainStep::startUnlessIdle},
        {"parked with the wanted keys",
         {.needsMain = true, .phase = P::autoStartStandby, .hasAggregate = true, .keysMatch = true},
         MainStep::hotUpdate},
        {"none and nothing in flight", {.needsMain = true}, MainStep::startWhenAudible},
    };
    for (const Case& c : cases) EXPECT_EQ(planMainStep(c.in), c.expected) << c.name;
}


// Covers the routes a plan still wants; the inputs have no field for a route that is no longer
// planned.
TEST(PipelineRouteStep, EachStateOfAPlannedRouteTakesItsOneStep) {
    struct Case {
        const char* name;
        RouteStepInputs in;
        RouteStep expected;
    };
    // `hasRecord` separates a new route from the later states. A hot update in flight comes before
    // a yield, and a yielded route stays so while `ownerStillHolds` is set. Silence selects the
    // idle form of adding, resuming and hot-updating, and keeps a sleeping route asleep. It does
    // not hold back a change of applications: with other keys the step is `start`, playing or
    // silent.
    const Case cases[] = {
        {"new and playing", {}, RouteStep::add},
        {"new and silent", {.idle = true}, RouteStep::addIdle},
        {"starting for the planned applications", {.hasRecord = true, .isStarting = true, .pendingKeysMatch = true},
         RouteStep::followStart},
        {"starting for other applications", {.hasRecord = true, .isStarting = true}, RouteStep::start},
        {"starting for others while silent", {.hasRecord = true, .isStarting = true, .idle = true}, RouteStep::start},
        {"hot-updating", {.hasRecord = true, .isHotUpdating = true, .hasAggregate = true, .keysMatch = true},
         RouteStep::followHotUpdate},
        {"hot-updating while yielded", {.hasRecord = true, .isHotUpdating = true, .yielded = true},
         RouteStep::followHotUpdate},
        {"yielded, still held", {.hasRecord = true, .yielded = true, .ownerStillHolds = true}, RouteStep::stayYielded},
        {"yielded, let go", {.hasRecord = true, .yielded = true}, RouteStep::resume},
        {"yielded, let go, silent", {.hasRecord = true, .yielded = true, .idle = true}, RouteStep::resumeIdle},
        {"asleep and playing", {.hasRecord = true}, RouteStep::start},
        {"asleep and silent", {.hasRecord = true, .idle = true}, RouteStep::stayIdle},
        {"running with the planned applications", {.hasRecord = true, .hasAggregate = true, .keysMatch = true},
         RouteStep::hotUpdate},
        {"running with them, silent", {.hasRecord = true, .hasAggregate = true, .keysMatch = true, .idle = true},
         RouteStep::hotUpdateIdle},
        {"running with other applications", {.hasRecord = true, .hasAggregate = true}, RouteStep::start},
        {"running with others, silent", {.hasRecord = true, .hasAggregate = true, .idle = true}, RouteStep::start},
    };
    for (const Case& c : cases) EXPECT_EQ(planRouteStep(c.in), c.expected) << c.name;
}

// Decides from a snapshot of inputs whether to start, wait, or wait until a grace period after the
// last teardown has passed. The label records what triggered the decision, and the returned holder
// set replaces the ignored one, so a row can check that a start clears it.
TEST(PipelineColdStart, AMissingMainPipelineStartsOnlyForAudioThatNeedsIt) {
    using D = ColdStart::Decision;
    using Objects = std::set<coreaudio::AudioObjectID>;
    // Fixed answers to whether the mixer has work for the ignored holders. They let the rows
    // combine that answer with the equalizer's state.
    const auto mixerNeeded = [](const Objects&) { return true; };
    const auto mixerIdle = [](const Objects&) { return false; };
    struct Case {
        const char* name;
        ColdStartInputs in;
        D decision;
        double graceDelay;
        std::string label;
        Objects ignored;
    };
    // The grace period is 0.4 after a teardown: at 0.1 the remaining delay is 0.3, at 0 it is 0.4,
    // and at 5 it is over. `forceStart` ignores it and keeps the ignored holders. A holder such as
    // 9 is ignored only while it is the one running, the equalizer is bypassed and the mixer has
    // nothing to do for it; otherwise it starts the pipeline and the set comes back empty. If only
    // excluded processes play, a running output is no reason to start. A named trigger replaces
    // the "process" or "device" label.
    const Case cases[] = {
        {"audio seen starting", {.forceStart = true, .ignoredSilentHolders = {9}}, D::start, 0, "device", {9}},
        {"audio seen starting, trigger named",
         {.forceStart = true, .pendingWakeTriggerLabel = "wake"}, D::start, 0, "wake", {}},
        {"a process plays", {.running = {7}, .anyRunning = true, .sinceTeardown = 5}, D::start, 0, "process", {}},
        {"the output runs for another client", {.sinceTeardown = 5, .outputRunningSomewhere = 1}, D::start, 0,
         "device", {}},
        {"the output idles", {.sinceTeardown = 5, .outputRunningSomewhere = 0}, D::wait, 0, "device", {}},
        {"the output unreadable", {.sinceTeardown = 5}, D::wait, 0, "device", {}},
        {"only excluded processes play",
         {.anyRunning = true, .anyExcluded = true, .sinceTeardown = 5, .outputRunningSomewhere = 1}, D::wait, 0,
         "device", {}},
        {"a process plays just after a teardown",
         {.running = {7}, .anyRunning = true, .sinceTeardown = 0.1}, D::waitForGrace, 0.3, "process", {}},
        {"the output runs at the teardown itself", {.sinceTeardown = 0, .outputRunningSomewhere = 1},
         D::waitForGrace, 0.4, "device", {}},
        {"nothing plays just after a teardown", {.sinceTeardown = 0.1, .outputRunningSomewhere = 0}, D::wait, 0,
         "device", {}},
        {"a silent holder ignored with the equalizer off",
         {.running = {9}, .anyRunning = true, .ignoredSilentHolders = {9}, .eqBypass = true,
          .holdersNeedMixerProcessing = mixerIdle, .sinceTeardown = 5, .outputRunningSomewhere = 1},
         D::wait, 0, "device", {9}},
        {"a silent holder the mixer still shapes",
         {.running = {9}, .anyRunning = true, .ignoredSilentHolders = {9}, .eqBypass = true,
          .holdersNeedMixerProcessing = mixerNeeded, .sinceTeardown = 5},
         D::start, 0, "process", {}},
        {"a silent holder with the equalizer on",
         {.running = {9}, .anyRunning = true, .ignoredSilentHolders = {9}, .holdersNeedMixerProcessing = mixerIdle,
          .sinceTeardown = 5},
         D::start, 0, "process", {}},
        {"an ignored holder that stopped",
         {.running = {7}, .anyRunning = true, .ignoredSilentHolders = {9}, .eqBypass = true,
          .holdersNeedMixerProcessing = mixerIdle, .sinceTeardown = 5},
         D::start, 0, "process", {}},
        {"a process plays, trigger named",
         {.pendingWakeTriggerLabel = "wake", .running = {7}, .anyRunning = true, .sinceTeardown = 5}, D::start, 0,
         "wake", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColdStart out = planColdStart(c.in);
        EXPECT_EQ(out.decision, c.decision);
        // Compared with a tolerance because the remaining delay is the result of a subtraction,
        // and 0.4 - 0.1 is not exact in binary.
        EXPECT_NEAR(out.graceDelay, c.graceDelay, 1e-9);
        EXPECT_EQ(out.label, c.label);
        EXPECT_EQ(out.ignoredSilentHolders, c.ignored);
    }
}
} // namespace
} // namespace tavrix::test
