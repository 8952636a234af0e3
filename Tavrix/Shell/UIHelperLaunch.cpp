/*
 * Turns an executable path and two descriptors into a running child. `spawn` first copies the
 * descriptors to high numbers, then records file actions that put them at 3 and 4 and close the
 * rest, then sets the signal attributes, and finally passes the list built by `arguments` to
 * posix_spawn. Each early return relies on the two guard structs to release whatever was acquired
 * so far.
 */
#include "Tavrix/Shell/UIHelperLaunch.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace tavrix::UIHelperLaunch {

namespace {

// 4 + 1 = 5: the lowest number a temporary copy may take, and the first one closed in a child that
// has telemetry.
constexpr int kFirstFreeDescriptor = childTelemetryDescriptor + 1;

// A close-on-exec copy above the child's numbers, so that placing one descriptor at 3 or 4 can
// never overwrite the other before it is placed.
int duplicateAboveChildNumbers(int fd) {
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
}

// Each flag is set only after its init call succeeded, because destroying an object that was never
// initialised is undefined.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool hasActions = false;
    bool hasAttributes = false;
    ~SpawnSetup() {
        if (hasActions) posix_spawn_file_actions_destroy(&actions);
        if (hasAttributes) posix_spawnattr_destroy(&attributes);
    }
};

struct OwnedDescriptor {
    int fd;
    ~OwnedDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::vector<std::string> arguments(const std::filesystem::path& executable, bool withTelemetry,
                                   bool prewarm) {
    std::vector<std::string> args{executable.string(), "--ipc-fd", std::to_string(childIPCDescriptor)};
    if (withTelemetry) {
        args.emplace_back("--telemetry-fd");
        args.push_back(std::to_string(childTelemetryDescriptor));
    }
    if (prewarm) args.emplace_back("--prewarm");
    return args;
}

Result<pid_t, int> spawn(const std::filesystem::path& executable, int ipcFD, int telemetryFD, bool prewarm) {
    const OwnedDescriptor ipc{duplicateAboveChildNumbers(ipcFD)};
    if (ipc.fd < 0) return makeErr(errno);
    const OwnedDescriptor telemetry{duplicateAboveChildNumbers(telemetryFD)};
    const bool withTelemetry = telemetry.fd >= 0;

    SpawnSetup setup;
    int rc = posix_spawn_file_actions_init(&setup.actions);
    if (rc != 0) return makeErr(rc);
    setup.hasActions = true;
    // dup2 clears close-on-exec on its target, so 3 and 4 survive exec although the copies they
    // come from do not.
    rc = posix_spawn_file_actions_adddup2(&setup.actions, ipc.fd, childIPCDescriptor);
    if (rc == 0 && withTelemetry)
        rc = posix_spawn_file_actions_adddup2(&setup.actions, telemetry.fd, childTelemetryDescriptor);
    // This action must come after the dup2 actions, which run in the order added and still need
    // the copies. Without telemetry closing starts at 4, with it at 5.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(
            &setup.actions, withTelemetry ? kFirstFreeDescriptor : childTelemetryDescriptor);
    if (rc != 0) return makeErr(rc);

    // The core's main thread blocks the signals its signal sources read, and a blocked mask
    // survives exec: without this the UI could not be ended by SIGTERM.
    rc = posix_spawnattr_init(&setup.attributes);
    if (rc != 0) return makeErr(rc);
    setup.hasAttributes = true;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) return makeErr(rc);

    std::vector<std::string> args = arguments(executable, withTelemetry, prewarm);
    // These pointers refer into the strings of `args`, which must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    rc = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) return makeErr(rc);
    if (pid <= 0) return makeErr(0);
    return pid;
}

} // namespace tavrix::UIHelperLaunch
