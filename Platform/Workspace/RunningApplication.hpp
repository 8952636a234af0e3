#pragma once
// One running application as the workspace reports it. Its identifier and name are valid
// UTF-8; its paths are the system's bytes.

#include <sys/types.h>

#include <optional>
#include <string>

namespace tavrix::workspace {

/// How an application presents itself: a regular one has windows and a place among the
/// applications, an accessory runs in the background with at most panels or a status item,
/// a prohibited one is a helper with no presence at all.
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    std::optional<std::string> bundlePath; // the application's .app folder or desktop entry file
    std::optional<std::string> executablePath;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    bool isActive = false; // frontmost
    bool isTerminated = false;
    bool operator==(const RunningApplication&) const = default;
};

} // namespace tavrix::workspace
