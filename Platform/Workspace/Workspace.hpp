#pragma once
// The desktop around the program: running applications and their launches, terminations and
// activation, sleep and wake of the machine and its screens, the main display, opening URLs,
// revealing files and application icons. SimulatedWorkspace is driven by tests and by the
// simulated audio hardware; SystemWorkspace uses what Linux offers.
//
// Observers are called asynchronously on the queue they registered with, never inside the
// call that raised the notification; an observer removed before its turn is not called.
// Queries and actions are safe from any thread.

#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Workspace/RunningApplication.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::workspace {

enum class WorkspaceEvent {
    didLaunchApplication,
    didTerminateApplication,
    didActivateApplication,
    willSleep,
    didWake,
    screensDidSleep,
    screensDidWake,
};

struct WorkspaceNotification {
    WorkspaceEvent event;
    std::optional<RunningApplication> application; // for launch, terminate and activate
};

struct ObserverToken {
    uint64_t id = 0;
    bool operator==(const ObserverToken&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    /// One process's application; a backend that can describe one process alone overrides it.
    virtual std::optional<RunningApplication> runningApplication(pid_t pid) const;
    std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) const;
    std::optional<RunningApplication> frontmostApplication() const;

    /// Bundle path of the installed application with this identifier.
    virtual std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const = 0;
    /// An image file showing the application at this bundle or executable path.
    virtual std::optional<std::string> iconPath(std::string_view applicationPath) const = 0;

    /// The languages applications' names are shown in, in order of preference (locales or
    /// language tags). A workspace whose names do not depend on it ignores the call.
    virtual void setPreferredLanguages(std::vector<std::string> languages) { (void)languages; }

    /// 0 when there is no display.
    virtual uint32_t mainDisplayID() const = 0;
    virtual bool isDisplayAsleep(uint32_t displayID) const = 0;

    /// Opens the URL with the user's default handler; false when it could not be handed over.
    virtual bool openURL(std::string_view url) = 0;
    /// Shows the files selected in a file manager window.
    virtual bool revealFiles(const std::vector<std::string>& paths) = 0;

    ObserverToken addObserver(WorkspaceEvent event, dispatch::Queue queue,
                              std::function<void(const WorkspaceNotification&)> handler);
    void removeObserver(ObserverToken token);

protected:
    /// Delivers to every observer of the event, each on its own queue.
    void post(const WorkspaceNotification& notification);

private:
    struct Observer {
        WorkspaceEvent event;
        dispatch::Queue queue;
        std::function<void(const WorkspaceNotification&)> handler;
    };
    // Shared with queued deliveries, which may run after the workspace is gone.
    struct Observers {
        std::mutex m;
        std::map<uint64_t, std::shared_ptr<const Observer>> byID;
        uint64_t next = 1;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace tavrix::workspace
