#pragma once
// Starts the built TavrixUI the way the core does: the socket end and the telemetry
// descriptor are the only descriptors it inherits besides the standard three, at the numbers
// its command line names.

#include "TestSupport/TestPaths.hpp"
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::test {

struct UIProgramLaunch {
    std::string executable = testpaths::uiExecutable;
    /// Given to the child as descriptor 3 with "--ipc-fd 3"; none passes no --ipc-fd.
    std::optional<int> ipcFD;
    /// Given as descriptor 4 with "--telemetry-fd 4".
    std::optional<int> telemetryFD;
    /// Appended after the descriptor flags.
    std::vector<std::string> extraArguments;
    /// Set in the child's environment on top of this process's.
    std::map<std::string, std::string> environment;
    /// Where the child's standard error goes (a file); empty keeps this process's.
    std::string stderrPath;
};

/// The child's pid, or none (errno set) when it could not be started.
std::optional<pid_t> spawnUIProgram(const UIProgramLaunch& launch);

/// The exit status of a child that ended normally, -1 after a signal, none when it still runs
/// after `timeoutSeconds` of real time.
std::optional<int> waitForExit(pid_t pid, double timeoutSeconds);

} // namespace tavrix::test
