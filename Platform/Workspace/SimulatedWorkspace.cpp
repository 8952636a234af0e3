/*
 * Keeps a scripted workspace in memory: the mutators change the state that the queries answer
 * from, and those that stand for a system event also post it. All state is guarded by m_, and
 * queries return copies. Where a method both changes state and posts, it changes the state first
 * and releases m_ before calling post, since the mutex is not recursive and a handler run on the
 * same thread could not query the workspace otherwise.
 */
#include "Platform/Workspace/SimulatedWorkspace.hpp"

#include <algorithm>

namespace tavrix::workspace {

std::vector<RunningApplication> SimulatedWorkspace::runningApplications() const {
    std::lock_guard lock(m_);
    return apps_;
}

std::optional<std::string> SimulatedWorkspace::applicationPath(std::string_view bundleIdentifier) const {
    std::lock_guard lock(m_);
    // The map's transparent comparator lets the string_view be looked up without building a
    // string.
    auto it = installed_.find(bundleIdentifier);
    if (it == installed_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> SimulatedWorkspace::iconPath(std::string_view applicationPath) const {
    std::lock_guard lock(m_);
    auto it = icons_.find(applicationPath);
    if (it == icons_.end()) return std::nullopt;
    return it->second;
}

uint32_t SimulatedWorkspace::mainDisplayID() const {
    std::lock_guard lock(m_);
    return mainDisplay_;
}

bool SimulatedWorkspace::isDisplayAsleep(uint32_t displayID) const {
    std::lock_guard lock(m_);
    // Only the main display can be asleep. With main display 1 asleep, 1 answers true and 2 false;
    // 0 is false even if it was set as the main display.
    return displayID != 0 && displayID == mainDisplay_ && displayAsleep_;
}

bool SimulatedWorkspace::openURL(std::string_view url) {
    std::lock_guard lock(m_);
    // Recorded before the answer is given, so a URL that is refused still shows in openedURLs.
    openedURLs_.emplace_back(url);
    return openSucceeds_;
}

bool SimulatedWorkspace::revealFiles(const std::vector<std::string>& paths) {
    std::lock_guard lock(m_);
    // An empty list is recorded too, though the call then answers false.
    revealed_.push_back(paths);
    return !paths.empty();
}

void SimulatedWorkspace::launch(RunningApplication app) {
    app.isTerminated = false;
    {
        std::lock_guard lock(m_);
        // A record with the same pid is dropped without a termination event, and the new one goes
        // to the end of the list.
        std::erase_if(apps_, [&](const RunningApplication& a) { return a.pid == app.pid; });
        apps_.push_back(app);
    }
    post({WorkspaceEvent::didLaunchApplication, app});
}

void SimulatedWorkspace::terminate(pid_t pid) {
    std::optional<RunningApplication> gone;
    {
        std::lock_guard lock(m_);
        auto it = std::find_if(apps_.begin(), apps_.end(), [&](const RunningApplication& a) { return a.pid == pid; });
        // An unknown pid changes nothing and posts nothing.
        if (it == apps_.end()) return;
        gone = *it;
        apps_.erase(it);
    }
    // The event carries a copy taken before removal, marked terminated and no longer frontmost
    // whatever the record said.
    gone->isTerminated = true;
    gone->isActive = false;
    post({WorkspaceEvent::didTerminateApplication, gone});
}

void SimulatedWorkspace::activate(pid_t pid) {
    std::optional<RunningApplication> active;
    {
        std::lock_guard lock(m_);
        // Every record is rewritten, so at most the given pid stays active. A pid not in the list
        // leaves none active and posts nothing.
        for (auto& a : apps_) {
            a.isActive = a.pid == pid;
            if (a.isActive) active = a;
        }
    }
    if (active) post({WorkspaceEvent::didActivateApplication, active});
}

void SimulatedWorkspace::update(const RunningApplication& app) {
    std::lock_guard lock(m_);
    for (auto& a : apps_)
        if (a.pid == app.pid) a = app;
}

// Machine sleep and wake are events only; the display's state changes through the two screens
// methods alone.
void SimulatedWorkspace::willSleep() { post({WorkspaceEvent::willSleep, std::nullopt}); }
void SimulatedWorkspace::didWake() { post({WorkspaceEvent::didWake, std::nullopt}); }

void SimulatedWorkspace::screensDidSleep() {
    {
        std::lock_guard lock(m_);
        displayAsleep_ = true;
    }
    post({WorkspaceEvent::screensDidSleep, std::nullopt});
}

void SimulatedWorkspace::screensDidWake() {
    {
        std::lock_guard lock(m_);
        displayAsleep_ = false;
    }
    post({WorkspaceEvent::screensDidWake, std::nullopt});
}

void SimulatedWorkspace::setMainDisplayID(uint32_t displayID) {
    std::lock_guard lock(m_);
    // The sleep flag is not tied to an id: if the screens sleep and the main display changes from
    // 1 to 2, display 2 now counts as asleep.
    mainDisplay_ = displayID;
}

void SimulatedWorkspace::installApplication(std::string bundleIdentifier, std::string bundlePath) {
    std::lock_guard lock(m_);
    // Installing an identifier again replaces its path.
    installed_[std::move(bundleIdentifier)] = std::move(bundlePath);
}

void SimulatedWorkspace::setIcon(std::string applicationPath, std::string imagePath) {
    std::lock_guard lock(m_);
    icons_[std::move(applicationPath)] = std::move(imagePath);
}

void SimulatedWorkspace::setOpenURLSucceeds(bool succeeds) {
    std::lock_guard lock(m_);
    openSucceeds_ = succeeds;
}

std::vector<std::string> SimulatedWorkspace::openedURLs() const {
    std::lock_guard lock(m_);
    return openedURLs_;
}

std::vector<std::vector<std::string>> SimulatedWorkspace::revealedFiles() const {
    std::lock_guard lock(m_);
    return revealed_;
}

} // namespace tavrix::workspace
