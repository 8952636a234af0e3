#pragma once
// A workspace that tests and the simulated audio hardware drive: applications launch, quit
// and come to the front when told, the machine and its screens sleep and wake when told, and
// opened URLs and revealed files are recorded instead of shown.

#include "Platform/Workspace/Workspace.hpp"

namespace tavrix::workspace {

class SimulatedWorkspace final : public Workspace {
public:
    using Workspace::runningApplications;
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const override;
    std::optional<std::string> iconPath(std::string_view applicationPath) const override;
    uint32_t mainDisplayID() const override;
    bool isDisplayAsleep(uint32_t displayID) const override;
    bool openURL(std::string_view url) override;
    bool revealFiles(const std::vector<std::string>& paths) override;

    /// Adds the application (replacing one with the same pid) and announces the launch.
    void launch(RunningApplication app);
    /// Removes it and announces the termination (the record says terminated).
    void terminate(pid_t pid);
    /// Makes it the one frontmost application and announces it.
    void activate(pid_t pid);
    /// Changes an application's record without a notification (name, policy, bundle).
    void update(const RunningApplication& app);

    void willSleep();
    void didWake();
    /// The main display sleeps or wakes with the screens.
    void screensDidSleep();
    void screensDidWake();
    void setMainDisplayID(uint32_t displayID);

    void installApplication(std::string bundleIdentifier, std::string bundlePath);
    void setIcon(std::string applicationPath, std::string imagePath);
    /// What openURL answers from now on (true by default).
    void setOpenURLSucceeds(bool succeeds);

    std::vector<std::string> openedURLs() const;
    std::vector<std::vector<std::string>> revealedFiles() const;

private:
    mutable std::mutex m_;
    std::vector<RunningApplication> apps_;
    std::map<std::string, std::string, std::less<>> installed_;
    std::map<std::string, std::string, std::less<>> icons_;
    uint32_t mainDisplay_ = 1;
    bool displayAsleep_ = false;
    bool openSucceeds_ = true;
    std::vector<std::string> openedURLs_;
    std::vector<std::vector<std::string>> revealed_;
};

} // namespace tavrix::workspace
