#pragma once
// A temporary core bundle with the fake UI program signed at the UI's place, a supervisor on
// it under ManualDispatch, and readers of what the real child processes report. The fake's
// script travels in the environment, which the supervisor hands to every child unchanged.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Security/CodeSignature.hpp"
#include "Tavrix/Shell/UIHelperSupervisor.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tavrix::testing {

namespace fs = std::filesystem;

struct ReportLine {
    pid_t pid = 0;
    std::string event;
    std::string text;
};

class FakeUIHarness : public ::testing::Test {
public:
    static constexpr std::string_view kUIIdentifier = "com.tavrix.app.ui";

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-ui-helper-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        bundle = root / "Tavrix.app";
        reportFile = root / "report.txt";
        ::setenv("TAVRIX_FAKE_UI_REPORT", reportFile.c_str(), 1);
        script({});
    }

    void TearDown() override {
        if (supervisor) supervisor->terminate();
        supervisor.reset();
        manual.runUntilIdle();
        ::unsetenv("TAVRIX_FAKE_UI_REPORT");
        ::unsetenv("TAVRIX_FAKE_UI_SCRIPT");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path helperPath() const { return UIHelperVerification::executablePath(bundle); }

    /// Copies the fake program to `exe` (a bundle's Contents/MacOS/<name>), with `extraBytes`
    /// appended so its digest differs, and signs it.
    static void installFake(const fs::path& exe, std::optional<std::string> team = std::nullopt,
                            std::string_view identifier = kUIIdentifier, std::string_view extraBytes = {}) {
        fs::create_directories(exe.parent_path());
        fs::copy_file(testpaths::fakeUIProgram, exe, fs::copy_options::overwrite_existing);
        if (!extraBytes.empty()) std::ofstream(exe, std::ios::binary | std::ios::app) << extraBytes;
        fs::permissions(exe, fs::perms(0755));
        ASSERT_TRUE(
            security::signBundleExecutable(exe, {std::string(identifier), std::move(team), std::nullopt}));
    }
    void installHelper(std::optional<std::string> team = std::nullopt,
                       std::string_view identifier = kUIIdentifier) {
        installFake(helperPath(), std::move(team), identifier);
    }
    void alterHelper() const { std::ofstream(helperPath(), std::ios::binary | std::ios::app) << "!"; }

    /// The steps every child started from now on runs (see FakeUIProgram.cpp).
    static void script(const std::vector<std::string>& steps) {
        std::string text;
        for (const auto& step : steps)
            text.append(step).push_back('\n');
        ::setenv("TAVRIX_FAKE_UI_SCRIPT", text.c_str(), 1);
    }

    /// Creates the supervisor with every callback recorded and lets its static check finish.
    void makeSupervisor(SharedTelemetryRegion* region = nullptr, fs::path bundlePath = {}) {
        UIHelperSupervisor::Environment environment;
        environment.log = [this](std::string_view line) { logLines.emplace_back(line); };
        environment.ownSignature =
            [this]() -> Result<security::SigningInformation, security::CodeSignatureError> {
            if (!ownTeam) return makeErr(security::CodeSignatureError::notInBundle);
            return security::SigningInformation{"com.tavrix.app", ownTeam, std::string(64, '0'),
                                                std::nullopt};
        };
        supervisor =
            UIHelperSupervisor::create(region, bundlePath.empty() ? bundle : bundlePath, environment);
        supervisor->onBeforeInitialSpawnSnapshot = [this] { ++beforeSnapshotCount; };
        supervisor->snapshotProvider = [this] {
            ++snapshotCount;
            return snapshot;
        };
        supervisor->onUIToCoreMessage = [this](const UIToCoreMessage& m) { forwarded.push_back(m); };
        supervisor->onHelperExited = [this] { ++exitCount; };
        supervisor->onYieldActivationToHelper = [this](pid_t pid) { yields.push_back(pid); };
        manual.runUntilIdle();
    }

    /// Drives the queues and the kernel events until `condition` holds; false after a real
    /// 10 s, long enough for any child on a loaded machine.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            manual.runUntilIdle();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<ReportLine> report(pid_t pid) const {
        std::vector<ReportLine> lines;
        std::ifstream in(reportFile);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break; // a line still being written
            std::istringstream fields(line);
            ReportLine r;
            fields >> r.pid >> r.event;
            if (r.pid != pid) continue;
            std::getline(fields >> std::ws, r.text);
            lines.push_back(std::move(r));
        }
        return lines;
    }
    std::optional<std::string> firstEvent(pid_t pid, std::string_view event) const {
        for (const auto& r : report(pid))
            if (r.event == event) return r.text;
        return std::nullopt;
    }
    /// The frames child `pid` received, decoded.
    std::vector<CoreToUIMessage> framesReceived(pid_t pid) const {
        std::vector<CoreToUIMessage> frames;
        for (const auto& r : report(pid)) {
            if (r.event != "frame") continue;
            auto m = json::parse<CoreToUIMessage>(r.text);
            EXPECT_TRUE(m.ok()) << r.text;
            if (m) frames.push_back(std::move(*m));
        }
        return frames;
    }
    bool waitForEvent(pid_t pid, std::string_view event) {
        return pumpUntil([&] { return firstEvent(pid, event).has_value(); });
    }
    bool waitForFrames(pid_t pid, size_t count) {
        return pumpUntil([&] { return framesReceived(pid).size() >= count; });
    }
    /// Lets a child's "wait" or "pause" step go on, once the child has blocked the signal.
    void signalChild(pid_t pid) {
        ASSERT_TRUE(waitForEvent(pid, "start"));
        ASSERT_EQ(::kill(pid, SIGUSR1), 0);
    }
    /// True once the process is gone and reaped (a zombie still answers).
    static bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

    bool logged(std::string_view line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }

    dispatch::ManualDispatch manual;
    fs::path root;
    fs::path bundle;
    fs::path reportFile;
    std::optional<std::string> ownTeam;
    CoreStateSnapshot snapshot;
    std::shared_ptr<UIHelperSupervisor> supervisor;

    std::vector<std::string> logLines;
    std::vector<UIToCoreMessage> forwarded;
    std::vector<pid_t> yields;
    int exitCount = 0;
    int beforeSnapshotCount = 0;
    int snapshotCount = 0;
};

} // namespace tavrix::testing
