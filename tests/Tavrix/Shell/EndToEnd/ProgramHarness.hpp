#pragma once
// The built Tavrix program started as a real process in a temporary home, offscreen, on the
// default machine unless a launch names its audio: every launch is recorded and every wait is
// bounded; the teardown kills and reaps whatever is still running.

#include "TestSupport/TestPaths.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tavrix::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramHarness : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        fs::create_directories(supportDirectory());
    }

    void TearDown() override {
        for (pid_t pid : running) {
            // The UI is the core's to end; one that failed to would outlive the test.
            for (pid_t ui : uiChildren(pid)) ::kill(ui, SIGKILL);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        running.clear();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    fs::path supportDirectory() const { return home / "Library/Application Support/Tavrix"; }
    fs::path socketPath() const { return supportDirectory() / ".ipc.sock"; }
    fs::path logPath() const { return home / "Library/Logs/Tavrix/Tavrix.log"; }
    fs::path mixerPath() const { return supportDirectory() / "mixer.json"; }
    fs::path presetsPath() const { return supportDirectory() / "presets.json"; }

    void writeMixer(const std::string& json) const { std::ofstream(mixerPath()) << json; }

    /// Starts the program with `arguments` and `extraEnvironment` ("NAME=value", offscreen unless
    /// it names a platform, on the simulated machine unless it names TAVRIX_AUDIO); its standard
    /// error goes to a file of its own.
    pid_t launch(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {}) {
        const auto given = [&](std::string_view entry) {
            return std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& e) {
                return e.substr(0, e.find('=') + 1) == entry.substr(0, entry.find('=') + 1);
            });
        };
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (entry.starts_with("HOME=") || entry.starts_with("TAVRIX_MACHINE") || entry.starts_with("TAVRIX_AUDIO=") ||
                entry.starts_with("QT_QPA_PLATFORM=") || given(entry))
                continue;
            env.emplace_back(entry);
        }
        env.push_back("HOME=" + home.string());
        if (!given("QT_QPA_PLATFORM=")) env.push_back("QT_QPA_PLATFORM=offscreen");
        // A desktop's own PipeWire is never the one a test plays on.
        if (!given("TAVRIX_AUDIO=")) env.push_back("TAVRIX_AUDIO=simulated");
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());

        std::vector<std::string> argv{testpaths::tavrixProgram};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);

        const fs::path errFile = home / ("stderr-" + std::to_string(launches++) + ".txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Not the test's own output: a program left behind would hold the runner's pipe open.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        if (rc != 0) return -1;
        running.push_back(pid);
        stderrFiles[pid] = errFile;
        return pid;
    }

    /// The exit status once the process ended within `limit`; none while it still runs.
    std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }

    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string log() const { return readFile(logPath()); }
    bool logHas(std::string_view line) const { return log().find(line) != std::string::npos; }
    std::string standardError(pid_t pid) { return readFile(stderrFiles[pid]); }

    bool waitForSocket() {
        return waitUntil([&] { return fs::is_socket(fs::symlink_status(socketPath())); }, 20s);
    }

    /// The UI program's processes started by `parent`.
    static std::vector<pid_t> uiChildren(pid_t parent) {
        std::vector<pid_t> children;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            const auto open = line.find('(');
            if (close == std::string::npos || open == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent && line.substr(open + 1, close - open - 1) == "TavrixUI") children.push_back(std::stoi(name));
        }
        return children;
    }

    fs::path home;
    std::vector<pid_t> running;
    std::map<pid_t, fs::path> stderrFiles;
    int launches = 0;
};

} // namespace tavrix::testing
