#pragma once
// The workspace on Linux, as far as Linux has the facility:
// - running applications from the process table; an executable inside
//   <name>.app/Contents/MacOS/ belongs to that bundle, whose Info.plist gives the identifier,
//   the name and the activation policy (LSUIElement: accessory; LSBackgroundOnly: prohibited;
//   otherwise regular). A process outside a bundle is prohibited and named by its command.
// - launch and termination notifications from polling the process table, once watching is
//   started; there is no frontmost application, no activation and no sleep notification
//   without a desktop bus.
// - the main display and its sleep from the DRM connectors' power state.
// - URLs and folders opened with xdg-open (the file manager cannot be asked to select a file).

#include "Platform/Bundle/PropertyList.hpp"
#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <set>

namespace tavrix::workspace {

class SystemWorkspace final : public Workspace {
public:
    using Workspace::runningApplications;
    struct Options {
        std::string procRoot = "/proc";
        std::string drmRoot = "/sys/class/drm";
        /// Where installed applications are looked for, one level deep.
        std::vector<std::string> applicationFolders;
        std::string opener = "xdg-open";
    };

    SystemWorkspace();
    explicit SystemWorkspace(Options options);
    ~SystemWorkspace() override;

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const override;
    std::optional<std::string> iconPath(std::string_view applicationPath) const override;
    uint32_t mainDisplayID() const override;
    bool isDisplayAsleep(uint32_t displayID) const override;
    bool openURL(std::string_view url) override;
    bool revealFiles(const std::vector<std::string>& paths) override;

    /// Starts announcing launches and terminations, comparing the process table every interval.
    void startWatchingProcesses(double intervalSeconds = 1.0);
    void stopWatchingProcesses();

    /// The application record of one process as this backend derives it.
    std::optional<RunningApplication> describe(pid_t pid) const;

private:
    bool spawnOpener(const std::string& argument);
    void compareProcessTable();

    Options options_;
    process::ProcProcessInformation processes_;
    dispatch::Queue queue_{"com.tavrix.workspace", dispatch::QoS::utility};
    std::shared_ptr<dispatch::TimerSource> watchTimer_;
    std::map<pid_t, RunningApplication> known_; // on queue_
    std::mutex childrenMutex_;
    std::vector<std::shared_ptr<dispatch::Source>> openerChildren_;
};

/// The information dictionary of a bundle; empty when it cannot be read.
PropertyList readInfoPlist(const std::string& path);
/// The bundle that holds an executable at <bundle>.app/Contents/MacOS/<name>.
std::optional<std::string> enclosingBundlePath(std::string_view executablePath);

} // namespace tavrix::workspace
