/*
 * Starts a child program with chosen descriptors, arguments and environment, and polls for its
 * end. The launch prepares everything in this process, and the file actions then rearrange the
 * descriptors in the child alone. The pid it returns goes to waitForExit, which also reaps the
 * child.
 */
#include "UITestSupport/UIProgramSpawn.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace tavrix::test {

std::optional<pid_t> spawnUIProgram(const UIProgramLaunch& launch) {
    std::vector<std::string> args{launch.executable};
    // Moved above the target numbers first, so a source that is itself 3 or 4 is not overwritten.
    std::vector<std::pair<int, int>> inherited;
    auto inherit = [&](int fd, int target) {
        // Takes the lowest free number from 100 up, marked close-on-exec; dup2 onto 3 or 4 yields
        // a descriptor without that mark, which survives the exec.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 100);
        if (high >= 0) inherited.emplace_back(high, target);
        return high >= 0;
    };
    bool ok = true;
    if (launch.ipcFD) {
        ok = ok && inherit(*launch.ipcFD, 3);
        args.insert(args.end(), {"--ipc-fd", "3"});
    }
    if (launch.telemetryFD) {
        ok = ok && inherit(*launch.telemetryFD, 4);
        args.insert(args.end(), {"--telemetry-fd", "4"});
    }
    args.insert(args.end(), launch.extraArguments.begin(), launch.extraArguments.end());

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Splits at the first '=', so "A=b=c" gives A the value "b=c".
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : launch.environment) env[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);

    // These point into the strings of args and envText, so neither vector may change until
    // posix_spawn returns.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] : inherited) posix_spawn_file_actions_adddup2(&actions, from, to);
    if (!launch.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, launch.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order added: this must follow the dup2 calls, since it also closes their
    // sources at 100 and up.
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);

    pid_t pid = -1;
    int rc = ok ? posix_spawn(&pid, launch.executable.c_str(), &actions, nullptr, argv.data(), envp.data()) : errno;
    posix_spawn_file_actions_destroy(&actions);
    for (const auto& [from, to] : inherited) ::close(from);
    if (rc != 0) {
        // posix_spawn returns its error instead of setting errno; stored after the closes, which
        // could overwrite it.
        errno = rc;
        return std::nullopt;
    }
    return pid;
}

std::optional<int> waitForExit(pid_t pid, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        int status = 0;
        // Polled before the deadline check, so even a timeout of 0 notices a child that has
        // already ended.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (!WIFEXITED(status)) std::fprintf(stderr, "child %d ended by signal %d\n", pid, WTERMSIG(status));
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0 && errno != EINTR) return -1;
        // The child is neither killed nor reaped here, so the caller may wait for the same pid
        // again.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace tavrix::test
