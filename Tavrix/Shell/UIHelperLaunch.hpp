#pragma once
// Starting the UI program's process. The child receives the core's environment unchanged,
// standard input, output and error, and exactly two more descriptors, placed by the spawn's
// own file actions: its socket end as 3 and, when given, the telemetry memory as 4. Every
// other descriptor is closed in the child, whatever its close-on-exec flag, so no core
// descriptor leaks into it and nothing the core keeps open is ever inherited by another
// program; the core's own descriptors never lose close-on-exec. The child also starts with no
// blocked signal and every signal at its default action, whatever the core's thread blocks.
//
// Any thread; the caller keeps ownership of the descriptors it passes.

#include "Platform/Result.hpp"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavrix::UIHelperLaunch {

inline constexpr int childIPCDescriptor = 3;
inline constexpr int childTelemetryDescriptor = 4;

/// [path, "--ipc-fd", "3"], then "--telemetry-fd", "4" with telemetry, then "--prewarm".
std::vector<std::string> arguments(const std::filesystem::path& executable, bool withTelemetry, bool prewarm);

/// The child's process identifier, or the spawn's error number. A negative `telemetryFD`, or
/// one that cannot be duplicated, starts the child without telemetry.
Result<pid_t, int> spawn(const std::filesystem::path& executable, int ipcFD, int telemetryFD, bool prewarm);

} // namespace tavrix::UIHelperLaunch
