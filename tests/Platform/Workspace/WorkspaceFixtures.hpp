#pragma once
// Folders laid out as the system's for the workspace's tests: a temporary folder per test, files
// written into it, and processes in a /proc-like tree.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tavrix::workspace::test {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("tavrix-ws-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

/// One process of a /proc-like tree: its executable link, command name, stat line and command
/// line (`argv0`, the executable when empty).
inline fs::path makeProcess(const fs::path& proc, pid_t pid, const fs::path& exe, const std::string& comm,
                            const std::string& argv0 = "") {
    const fs::path dir = proc / std::to_string(pid);
    fs::create_directories(dir);
    fs::create_symlink(exe, dir / "exe");
    writeFile(dir / "comm", comm + "\n");
    writeFile(dir / "stat", std::to_string(pid) + " (" + comm + ") S 1 0 0");
    writeFile(dir / "cmdline", (argv0.empty() ? exe.string() : argv0) + std::string(1, '\0') + "--flag" + std::string(1, '\0'));
    return dir;
}

/// Gives a process of the tree its start time, in clock ticks after boot.
inline void setStartTime(const fs::path& dir, pid_t pid, const std::string& comm, int ticks) {
    writeFile(dir / "stat", std::to_string(pid) + " (" + comm + ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                std::to_string(ticks) + " 1000 10 0");
}

/// The last pid the tree's kernel handed out and its count of tasks, as loadavg tells them.
inline void setLastPID(const fs::path& proc, pid_t pid, int tasks = 180) {
    writeFile(proc / "loadavg",
              "0.08 0.12 0.10 1/" + std::to_string(tasks) + " " + std::to_string(pid) + "\n");
}

/// Makes the tree one of this process's pid namespace, its self this process's folder; the
/// initial namespace or another.
inline void makeOwnNamespace(const fs::path& proc, pid_t lastPID, bool initial = false) {
    const fs::path self = proc / std::to_string(getpid());
    fs::create_directories(self / "ns");
    fs::create_symlink(initial ? "pid:[4026531836]" : "pid:[4026532201]", self / "ns/pid");
    fs::create_symlink(std::to_string(getpid()), proc / "self");
    setLastPID(proc, lastPID);
}

/// Runs the queues, moving the clock on, until `done` holds or five seconds have passed; file
/// and display events come from the kernel in real time.
template <class F> bool runUntil(dispatch::ManualDispatch& manual, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        manual.runUntilIdle();
        manual.advance(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

/// Options that read nothing of this machine's applications, icons or bundles; the test sets
/// what it lays out.
inline SystemWorkspace::Options isolatedOptions() {
    SystemWorkspace::Options options;
    options.applicationFolders = {"/nonexistent"};
    options.dataFolders = std::vector<std::string>{};
    options.iconTheme = "";
    return options;
}

} // namespace tavrix::workspace::test
