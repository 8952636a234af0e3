/*
 * Starts the real program several times in one temporary home and checks how the launches
 * cooperate through exit codes, the shared log, the socket and the settings files. The usual
 * pattern is to write the settings, launch a background instance, wait for its socket, then launch
 * again and expect that second process to exit quickly while the first acts on the request. The
 * wait for the socket matters, since an earlier second launch would race the first one's startup.
 * Instances a test does not end itself are killed by the harness teardown.
 */
#include "ProgramHarness.hpp"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>

namespace tavrix::testing {
namespace {

constexpr std::string_view automationOn =
    R"({"configVersion":2,"rules":{},"allowExternalURLAutomation":true,"onboardingCompleted":true})";

TEST_F(ProgramHarness, AURLHandedToTheRunningInstanceRunsThereAndSIGTERMQuitsWithTheSettingsWritten) {
    writeMixer(std::string(automationOn));
    const pid_t instance = launch({"--background"});
    ASSERT_TRUE(waitForSocket());

    const pid_t second = launch({"tavrix://eq-off"});
    EXPECT_EQ(waitForExit(second, 5s), 0) << standardError(second);
    EXPECT_TRUE(waitUntil([&] { return logHas("Handling URL command (ipc): tavrix://eq-off"); }, 10s)) << log();

    ASSERT_EQ(::kill(instance, SIGTERM), 0);
    EXPECT_EQ(waitForExit(instance, 20s), 0);
    const auto mixer = nlohmann::json::parse(readFile(mixerPath()), nullptr, false);
    ASSERT_TRUE(mixer.is_object());
    // The fallback is true, so a settings file lacking the key fails here just as one still
    // holding true does.
    EXPECT_EQ(mixer.value("eqActive", true), false);
    EXPECT_TRUE(nlohmann::json::parse(readFile(presetsPath()), nullptr, false).is_object());
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
}

TEST_F(ProgramHarness, APlainSecondLaunchShowsTheMixerInTheFirstAndExitsZero) {
    writeMixer(std::string(automationOn));
    const pid_t instance = launch({"--background"});
    ASSERT_TRUE(waitForSocket());
    // With no UI beforehand, the one awaited below can only come from the second launch.
    ASSERT_TRUE(uiChildren(instance).empty());

    const pid_t second = launch({});
    EXPECT_EQ(waitForExit(second, 5s), 0) << standardError(second);
    EXPECT_TRUE(waitUntil([&] { return !uiChildren(instance).empty(); }, 10s));
    EXPECT_TRUE(waitForExit(instance, 0ms) == std::nullopt);
}

TEST_F(ProgramHarness, CtrlCEndsTheCoreAndItsUIWithNothingHalfWritten) {
    writeMixer(std::string(automationOn));
    const pid_t instance = launch({"--background"});
    ASSERT_TRUE(waitForSocket());
    EXPECT_EQ(waitForExit(launch({}), 5s), 0);
    ASSERT_TRUE(waitUntil([&] { return !uiChildren(instance).empty(); }, 10s));
    const pid_t ui = uiChildren(instance).front();

    // What a terminal's Ctrl-C does to the process group.
    ::kill(instance, SIGINT);
    ::kill(ui, SIGINT);
    // waitForExit reports death by a signal as 128 plus its number, so an unhandled SIGINT would
    // give 130 instead of 0.
    EXPECT_EQ(waitForExit(instance, 20s), 0);
    // The UI is the core's child, not the test's, so waitpid cannot be used on it and its /proc
    // entry is watched instead.
    EXPECT_TRUE(waitUntil([&] { return !fs::exists("/proc/" + std::to_string(ui)); }, 5s)) << "the UI ended too";
    for (const auto& entry : fs::directory_iterator(supportDirectory()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ProgramHarness, TheFirstTavrixArgumentIsForwardedWithItsCaseKept) {
    writeMixer(std::string(automationOn));
    launch({"--background"});
    ASSERT_TRUE(waitForSocket());

    const pid_t second = launch({"--background", "TAVRIX://EQ-OFF", "tavrix://eq-on"});
    EXPECT_EQ(waitForExit(second, 5s), 0) << standardError(second);
    EXPECT_TRUE(waitUntil([&] { return logHas("Handling URL command (ipc): TAVRIX://EQ-OFF"); }, 10s)) << log();
    EXPECT_FALSE(logHas("tavrix://eq-on"));
}

TEST_F(ProgramHarness, AURLAboveTheRequestLimitIsRefusedWithItsOwnMessageAndReachesNoInstance) {
    writeMixer(std::string(automationOn));
    launch({"--background"});
    ASSERT_TRUE(waitForSocket());

    for (std::size_t length : {2048u, 2049u}) {
        SCOPED_TRACE(length);
        // The prefix is 16 characters long, so 2048 gets 2032 letters and is still accepted, while
        // 2049 gets 2033 and is refused.
        const std::string url = "tavrix://eq-off?" + std::string(length - 16, 'a');
        const pid_t second = launch({url});
        const std::string refusal = "Tavrix: the URL is longer than 2048 bytes; nothing was sent\n";
        if (length > 2048) {
            EXPECT_EQ(waitForExit(second, 5s), 1);
            EXPECT_EQ(standardError(second), refusal);
        } else {
            EXPECT_EQ(waitForExit(second, 5s), 0) << standardError(second);
        }
    }
    std::this_thread::sleep_for(300ms);
    // Searches for 2033 letters in a row; the accepted URL has only 2032, so its own log line
    // cannot match.
    EXPECT_EQ(log().find(std::string(2049 - 16, 'a')), std::string::npos) << "the instance saw nothing of it";
}

TEST_F(ProgramHarness, ALaunchWhoseInstanceNeverListensExitsOneWithAMessage) {
    // A holder of the instance lock that never opens the socket.
    const int fd = ::open((supportDirectory() / ".instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The lock lasts until the descriptor is closed at the end, so it outlives the launched
    // process's whole wait.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    const pid_t launched = launch({"tavrix://eq-off"});
    EXPECT_EQ(waitForExit(launched, 10s), 1);
    EXPECT_NE(standardError(launched).find("did not take the request"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
    ::close(fd);
}

TEST_F(ProgramHarness, OfTwoSimultaneousLaunchesExactlyOneKeepsRunning) {
    writeMixer(std::string(automationOn));
    const pid_t a = launch({"--background"});
    const pid_t b = launch({"--background"});

    // Statuses are kept because waitForExit reaps the process; asking again afterwards would
    // return nothing, as if it still ran.
    std::optional<int> aStatus, bStatus;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!aStatus) aStatus = waitForExit(a, 0ms);
            if (!bStatus) bStatus = waitForExit(b, 0ms);
            return aStatus || bStatus;
        },
        10s));
    // The one left is the instance: it stays, and the other handed it the launch.
    std::this_thread::sleep_for(1s);
    if (!aStatus) aStatus = waitForExit(a, 0ms);
    if (!bStatus) bStatus = waitForExit(b, 0ms);
    // Unequal means exactly one has exited; both gone or both alive fails.
    EXPECT_NE(aStatus.has_value(), bStatus.has_value());
    EXPECT_EQ(aStatus ? *aStatus : *bStatus, 0);
}

} // namespace
} // namespace tavrix::testing
