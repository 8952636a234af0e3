/*
 * Drives an AudioProcessManager on a simulated machine and checks when it reports process changes,
 * what it watches and what it remembers. Each test builds a world, calls start() so that the
 * listeners exist, changes the simulated hardware and then moves the manual clock. Nothing is
 * delivered until the clock moves, so delivery times can be compared with exact offsets from a
 * moment t0 taken just before the change or the dispatch it sets off. The parameterised suites run
 * one body over a table of cases, and the plain tests cover listener registration, remembered
 * answers and the input device watch.
 */
#include "AudioProcessWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Clock readings are sums of doubles, such as 0.01 on top of t0, so offsets are compared with a
// margin far below the millisecond steps in use.
constexpr double tolerance = 1e-6;

// Compares clock readings as offsets from origin. The size check comes first because a fatal
// assertion leaves this helper at once, before the loop could index past a shorter list. It ends
// only the helper, and the calling test goes on.
void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected, double origin) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i] - origin, expected[i], tolerance) << i;
}

enum class Event { startOutput, startInput };

// With the running flag unwatched, a recording start at 0 asks for delivery at 0.080. The output
// start at 0.010 asks for 25 ms, and 0.010 + 0.025 = 0.035 is sooner, so the pending delivery
// moves forward. In the other case the output start sets 0.025 and the later input start leaves
// that deadline alone.
struct BurstCase {
    const char* name;
    /// Only the output and input flags are watched, so a recording start asks for 80 ms alone.
    bool isRunningListenerFails;
    Event first;
    Event second; // 10 ms later
    double expectedDelivery; // after the first event
};

// Googletest finds this by argument-dependent lookup and prints the case name in failure messages.
void PrintTo(const BurstCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessFlagBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(ProcessFlagBurst, DeliversOnceAtTheEarliestRequestedDeadline) {
    const auto& c = GetParam();
    AudioProcessWorld world({appSpec(501, "com.example.player", "Player")});
    if (c.isRunningListenerFails) {
        InjectedFailure f;
        f.call = HardwareCall::addPropertyListener;
        f.selector = selector::processIsRunning;
        f.count = -1;
        // The failure has to be in place before start(), because that is where the per-process
        // listeners are registered.
        world.machine.hw->injectFailure(f);
    }
    world.start();
    auto raise = [&](Event e) {
        if (e == Event::startInput) world.machine.hw->setRecording(501, true);
        else world.machine.hw->setPlaying(501, true);
        // Runs the listener blocks that are already due, so the manager has seen the first event
        // before the second is raised.
        world.manual.runUntilIdle();
    };
    const double t0 = world.manual.now();
    raise(c.first);
    world.manual.advance(0.01);
    raise(c.second);
    // Runs far past both deadlines, so a second delivery for the same burst would show up as an
    // extra entry.
    world.manual.advance(1.0);
    expectTimes(world.deliveries, {c.expectedDelivery}, t0);
}

// The output event 10 ms after an input event asks for a deadline sooner than the pending one.
INSTANTIATE_TEST_SUITE_P(
    Debounce, ProcessFlagBurst,
    ::testing::Values(BurstCase{"OutputThenInput", false, Event::startOutput, Event::startInput, 0.025},
                      BurstCase{"LaterEventMovesDeliveryEarlier", true, Event::startInput, Event::startOutput, 0.035}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioProcessManager, ListensToForeignProcessesOnlyAndRegistersTheListOnce) {
    // Process 502 carries the bundle identifier of the program's own UI helper, and it must stay
    // out of the watched list although it is in the process table.
    AudioProcessWorld world({appSpec(501, "com.example.player", "Player"),
                             processSpec(502, std::string(AppIdentity::uiHelperBundleIdentifier), "/Applications/Tavrix.app/Contents/Helpers/TavrixUI")});
    world.start();
    // start() has already installed this listener. The second call must leave that registration as
    // it is.
    world.manager->installProcessListListener();
    const auto player = world.machine.hw->processObjectID(501);
    EXPECT_EQ(world.manager->watchedProcessObjectIDs(), std::vector<AudioObjectID>{player});

    // One registration: a change of the list is delivered once, 30 ms later.
    const double t0 = world.manual.now();
    world.machine.hw->launchProcess(appSpec(503, "com.example.other", "Other"));
    world.manual.advance(1.0);
    expectTimes(world.deliveries, {0.03}, t0);
    // The list change also refreshes the per-process listeners: 501 and 503 are watched, and the
    // helper is still left out.
    EXPECT_EQ(world.manager->watchedProcessObjectIDs().size(), 2u);
}

struct RestartCase {
    const char* name;
    bool listRegistrationFails;
    std::vector<double> deliveries; // after the restart
};

void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(ServiceRestart, FollowsUpWhileTheSystemListenersAreMissing) {
    const auto& c = GetParam();
    AudioProcessWorld world({appSpec(501, "com.example.player", "Player")});
    // Starts before the failure is injected, so the first registration succeeds and only those
    // after the restart can fail.
    world.start();
    if (c.listRegistrationFails) {
        InjectedFailure f;
        f.call = HardwareCall::addPropertyListener;
        f.selector = selector::processObjects;
        // The failure must outlast the follow-ups. If one of them got through, the list listener
        // would exist and the check of hasProcessListListener() would fail.
        f.count = -1;
        world.machine.hw->injectFailure(f);
    }
    world.machine.hw->restartAudioService({});
    const double t0 = world.manual.now();
    world.manual.runUntilIdle();
    // Ten seconds reach well past the last expected delivery at 3.08, which also proves that the
    // follow-ups stop.
    world.manual.advance(10.0);
    expectTimes(world.deliveries, c.deliveries, t0);
    EXPECT_EQ(world.manager->hasProcessListListener(), !c.listRegistrationFails);
    // The injected failure names only the process list selector, so the restart listener is
    // present in both cases.
    EXPECT_TRUE(world.manager->hasServiceRestartedListener());
    // The whole recovery writes a single line, however many follow-ups it takes.
    ASSERT_EQ(world.log.size(), 1u);
    EXPECT_EQ(world.log[0], "AudioProcessManager detected coreaudiod restart -> flushing stale OID listeners & refreshing");
    // The renumbered player object is watched again.
    EXPECT_EQ(world.manager->watchedProcessObjectIDs(),
              std::vector<AudioObjectID>{world.machine.hw->processObjectID(501)});
}

INSTANTIATE_TEST_SUITE_P(
    AudioProcessManager, ServiceRestart,
    ::testing::Values(RestartCase{"Registers", false, {0.08, 0.38}},
                      RestartCase{"RegistrationFails", true, {0.08, 0.38, 1.28, 3.08}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioProcessManager, RestartKeepsBundleAnswersAndRecencyButShutdownForgetsThem) {
    AudioProcessWorld world({appSpec(501, "com.example.player", "Player", true),
                             processSpec(510, "", "/Applications/Tools.app/Contents/MacOS/tool")});
    world.start();
    // The lambda is called on the spot, so the map can be const although the rule is changed after
    // it is made.
    const std::map<std::string, AppMixerRule> rules = [] {
        auto r = AppMixerRule::defaultRule("com.example.pinned", "Pinned");
        r.isPinned = true;
        return std::map<std::string, AppMixerRule>{{r.appKey, r}};
    }();
    auto before = world.apps(rules);
    ASSERT_NE(row(before.apps, "com.example.player"), nullptr);
    // A pinned rule gets a row without any running process. Its application is not installed yet,
    // so the lookup gives no path, and this miss is the negative answer tested further down.
    EXPECT_EQ(row(before.apps, "com.example.pinned")->bundlePath, std::nullopt);
    const auto readsBefore = world.bundleReads.size();
    // The world's bundleIDs map is empty here, so each read counted was a miss. An unchanged count
    // later shows that misses are remembered too.
    ASSERT_GT(readsBefore, 0u);

    // Playback stops before the restart, so isRecentlyActive can afterwards come only from the
    // remembered activity.
    world.machine.hw->setPlaying(501, false);
    // From here a new lookup would find the application, which lets the test tell a remembered
    // answer from a repeated one.
    world.workspace->installApplication("com.example.pinned", "/Applications/Pinned.app");
    world.machine.hw->restartAudioService({});
    world.manual.advance(1.0);

    auto after = world.apps(rules);
    const auto* player = row(after.apps, "com.example.player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isRecentlyActive);
    // The row keeps its memory but must carry the object number given after the restart.
    EXPECT_EQ(player->processObjectIDs, std::vector<std::uint32_t>{world.machine.hw->processObjectID(501)});
    // Negative and positive bundle answers from before the restart still stand.
    EXPECT_EQ(row(after.apps, "com.example.pinned")->bundlePath, std::nullopt);
    EXPECT_EQ(world.bundleReads.size(), readsBefore);

    // Removing all listeners also drops the remembered answers, so the same rules now give the
    // installed path, and the silent player no longer counts as recent.
    world.manager->removeAllListeners();
    auto fresh = world.apps(rules);
    EXPECT_FALSE(row(fresh.apps, "com.example.player")->isRecentlyActive);
    EXPECT_EQ(row(fresh.apps, "com.example.pinned")->bundlePath, std::optional<std::string>("/Applications/Pinned.app"));
    EXPECT_GT(world.bundleReads.size(), readsBefore);
}

TEST(AudioProcessManager, InputDeviceWatchChangesOnlyWithTheDeviceSet) {
    AudioProcessWorld world({});
    world.start();
    const auto mic = world.machine.id("Mic");
    EXPECT_EQ(world.manager->watchedInputDeviceIDs(), std::vector<AudioObjectID>{mic});

    const auto usb = world.machine.hw->plugDevice(inputDevice("USBMic", "USB Mic", fourCC("usb ")));
    world.manager->refreshInputDeviceWatch();
    auto expected = std::vector<AudioObjectID>{mic, usb};
    // The watched IDs are compared in ascending order, and the test does not assume that a newly
    // plugged device gets the higher number.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(world.manager->watchedInputDeviceIDs(), expected);

}

} // namespace
