// The built TavrixUI, spawned as the core spawns it.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/UIProgramSpawn.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tavrix;
using tavrix::test::FakeCorePeer;
namespace fs = std::filesystem;

namespace {

// Gives each test its own home folder and spawns the real program there. What the child does is
// seen from outside: its exit status, its standard error and the messages that reach the peer.
class UIProgramTest : public ::testing::Test {
protected:
    UIProgramTest() {
        home = fs::temp_directory_path() / ("tavrix-ui-program-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(home);
    }
    // A failed test keeps the child's standard error for a look.
    ~UIProgramTest() override {
        if (!HasFailure()) fs::remove_all(home);
    }

    // Sets up the environment and the error file but no descriptors; a caller that wants a channel
    // adds them. The offscreen platform lets the program run without a display.
    test::UIProgramLaunch launchWithPeer() {
        test::UIProgramLaunch launch;
        launch.environment = {{"HOME", home.string()}, {"QT_QPA_PLATFORM", "offscreen"}};
        launch.stderrPath = (home / "stderr.txt").string();
        return launch;
    }
    // A missing file gives an empty string, so a comparison then fails instead of throwing.
    std::string stderrText() const {
        std::ifstream in(home / "stderr.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Spawns with a socket end and a telemetry region and waits for the first frame.
    pid_t spawnConnected(FakeCorePeer& peer) {
        // The region is kept in the fixture, so it outlives this call and lasts until the test
        // ends.
        region = SharedTelemetryRegion::createOwner();
        EXPECT_TRUE(region);
        auto launch = launchWithPeer();
        // This end is closed here after the spawn, which leaves the child as its holder. The
        // SIGTERM test needs that to see the peer disconnected.
        const int uiEnd = peer.takeUIEnd();
        launch.ipcFD = uiEnd;
        launch.telemetryFD = region->backingFD();
        const auto pid = test::spawnUIProgram(launch);
        ::close(uiEnd);
        EXPECT_TRUE(pid);
        EXPECT_TRUE(peer.waitUntil([&] { return !peer.received().empty(); }));
        // A failed spawn gives -1. Callers must check it before using kill, because kill with -1
        // signals every process the user may signal.
        return pid.value_or(-1);
    }

    fs::path home;
    std::unique_ptr<SharedTelemetryRegion> region;
};

} // namespace

TEST_F(UIProgramTest, StartedWithoutADescriptorItPrintsTheUsageLineAndExitsWithZero) {
    // Covers no option, an option without its value, a negative number, and 2147483648, which is
    // one more than a 32-bit int can hold (2147483647).
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--ipc-fd"}, {"--ipc-fd", "-3"}, {"--ipc-fd", "2147483648", "--prewarm"}}) {
        auto launch = launchWithPeer();
        launch.extraArguments = extra;
        const auto pid = test::spawnUIProgram(launch);
        ASSERT_TRUE(pid);
        EXPECT_EQ(test::waitForExit(*pid, 30), 0);
        // The whole file must equal one line, so text left from the previous round would fail here
        // too.
        EXPECT_EQ(stderrText(), "TavrixUI is an internal UI helper launched by Tavrix.\n");
    }
}

TEST_F(UIProgramTest, SpawnedOnASocketPairItSaysReadyFirstAndExitsWithZeroWhenTheCoreCloses) {
    dispatch::ManualDispatch manual;
    FakeCorePeer peer;
    const pid_t pid = spawnConnected(peer);
    // Stops the test when nothing arrived, since front() on an empty list is undefined.
    ASSERT_FALSE(peer.received().empty());
    EXPECT_EQ(*json::encode(peer.received().front()), R"({"ready":{}})");
    peer.close();
    EXPECT_EQ(test::waitForExit(pid, 30), 0);
}

TEST_F(UIProgramTest, SIGTERMEndsItCleanlyWithZero) {
    dispatch::ManualDispatch manual;
    FakeCorePeer peer;
    const pid_t pid = spawnConnected(peer);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(test::waitForExit(pid, 30), 0);
    // The teardown closed the UI's end.
    EXPECT_TRUE(peer.waitUntil([&] { return peer.peerDisconnected(); }));
}

TEST_F(UIProgramTest, AnApprovedIdleShutdownAfterAPrewarmLaunchEndsItWithZero) {
    dispatch::ManualDispatch manual;
    FakeCorePeer peer;
    // Set before the spawn, so no request can arrive unanswered. The approval repeats the
    // generation of the request, which is what makes it valid.
    peer.onMessage = [&](const UIToCoreMessage& m) {
        if (const auto* r = std::get_if<UIToCoreMessage::RequestIdleShutdown>(&m.value))
            peer.send(CoreToUIMessage::ApproveShutdown{r->generation});
    };
    auto launch = launchWithPeer();
    const int uiEnd = peer.takeUIEnd();
    launch.ipcFD = uiEnd;
    launch.extraArguments = {"--prewarm"};
    const auto pid = test::spawnUIProgram(launch);
    ::close(uiEnd);
    ASSERT_TRUE(pid);
    // The two messages are the ready frame and the shutdown request; the wait of 30 seconds leaves
    // room for the idle delay between them.
    EXPECT_TRUE(peer.waitUntil([&] { return peer.received().size() >= 2; }, 30));
    EXPECT_EQ(test::waitForExit(*pid, 30), 0);
}
