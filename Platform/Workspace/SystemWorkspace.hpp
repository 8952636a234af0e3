#pragma once
// The workspace on Linux, as far as Linux has the facility:
// - running applications from the process table. An executable inside
//   <name>.app/Contents/MacOS/ belongs to that bundle, whose Info.plist gives the identifier,
//   the name and the activation policy (LSUIElement: accessory; LSBackgroundOnly: prohibited;
//   otherwise regular). Any other process belongs to the desktop entry that its sandbox, its
//   audio stream or its program names (DesktopEntryIndex): identifier = the entry's id, name =
//   its Name in the preferred language, path = the entry file, policy regular, or accessory
//   for an entry not shown in menus. A process with neither is prohibited and named by its
//   command.
// - launch and termination notifications from polling the process table, once watching is
//   started: a poll lists the pids with their folders' inodes, and describes only a new pid or
//   a known one whose folder is new and whose start time differs (a pid reused). On a /proc of
//   our own pid namespace a poll in which the kernel handed out no pid (loadavg's last pid) lists
//   nothing: it checks that no task ended (loadavg's count, in the initial namespace) or that
//   the applications' folders remain (in another, while they are at most half the table), and
//   every tenth poll lists; the frontmost application from the X11 window manager's active
//   window, once watched; no sleep notification without a desktop bus.
// - application icons from the bundle's resources or the entry's icon through the icon theme.
// - the main display and its sleep from the DRM connectors' power state.
// - URLs and folders opened with xdg-open (the file manager cannot be asked to select a file).

#include "Platform/Bundle/PropertyList.hpp"
#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/DesktopEntryIndex.hpp"
#include "Platform/Workspace/IconTheme.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <atomic>
#include <set>

namespace tavrix::workspace {

class X11ActiveWindow;

class SystemWorkspace final : public Workspace {
public:
    using Workspace::runningApplications;
    struct Options {
        std::string procRoot = "/proc";
        std::string drmRoot = "/sys/class/drm";
        /// Where installed applications are looked for, one level deep.
        std::vector<std::string> applicationFolders;
        std::string opener = "xdg-open";
        /// Folders whose applications/ hold the desktop entries and whose icons/ the themes;
        /// none: the environment's, with the home folder's .icons first.
        std::optional<std::vector<std::string>> dataFolders;
        /// The icon theme; none: the one the desktop's settings name.
        std::optional<std::string> iconTheme;
        /// Where skipped entries are told; standard error when empty.
        DesktopEntryIndex::Log log;
    };

    SystemWorkspace();
    explicit SystemWorkspace(Options options);
    ~SystemWorkspace() override;

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> runningApplication(pid_t pid) const override;
    std::optional<std::string> applicationPath(std::string_view bundleIdentifier) const override;
    std::optional<std::string> iconPath(std::string_view applicationPath) const override;
    uint32_t mainDisplayID() const override;
    bool isDisplayAsleep(uint32_t displayID) const override;
    bool openURL(std::string_view url) override;
    bool revealFiles(const std::vector<std::string>& paths) override;

    /// Starts announcing launches and terminations, comparing the process table every interval;
    /// a process that ended and one that took its pid since the last comparison are both told.
    void startWatchingProcesses(double intervalSeconds = 1.0);
    void stopWatchingProcesses();

    /// Starts following the active window of the X11 display (the environment's for a null
    /// name) and announcing each new frontmost application. False without a display.
    bool startWatchingActiveWindow(const char* displayName = nullptr);
    void stopWatchingActiveWindow();

    /// Entry names in these languages; the system's preferred languages until set.
    void setPreferredLanguages(std::vector<std::string> languages) override;

    /// The application an audio stream of the process names by its properties, remembered for
    /// that process from now on; none when no entry matches (a bundle's process stays its
    /// bundle's).
    std::optional<RunningApplication> applicationForStream(pid_t pid, const StreamNames& stream);

    /// The application record of one process as this backend derives it.
    std::optional<RunningApplication> describe(pid_t pid) const;

private:
    // A process as the table's listing shows it: the inode of its folder tells a later process
    // of the same pid, and its start time (clock ticks after boot) confirms it.
    struct ListedProcess {
        pid_t pid = 0;
        ino_t inode = 0;
        bool operator==(const ListedProcess&) const = default;
    };
    struct WatchedProcess {
        ListedProcess listed;
        std::optional<std::uint64_t> started;
        std::optional<RunningApplication> app;
    };

    bool spawnOpener(const std::string& argument);
    void compareProcessTable();
    void listProcesses(std::vector<ListedProcess>& into) const;
    std::optional<std::uint64_t> startTime(pid_t pid) const;
    WatchedProcess watched(const ListedProcess& listed) const;
    // What loadavg tells of the kernel's tasks, processes and threads: how many there are in all
    // pid namespaces, and the last pid handed out in the reader's.
    struct TaskCounts {
        long tasks = 0;
        long lastPID = 0;
    };
    /// The counts while procRoot is our pid namespace's /proc.
    std::optional<TaskCounts> taskCounts() const;
    bool applicationsRemain() const;
    void closeProcFolder();
    /// The process's description, from what was described before while it holds.
    std::optional<RunningApplication> describedApplication(pid_t pid) const;
    void forgetDescription(pid_t pid) const;
    ProcessNames processNames(pid_t pid, const std::string& executable) const;
    std::shared_ptr<const DesktopEntry> entryFor(pid_t pid, const ProcessNames& names) const;
    std::vector<std::string> preferredLanguages() const;

    Options options_;
    process::ProcProcessInformation processes_;
    std::shared_ptr<DesktopEntryIndex> entries_;
    std::unique_ptr<IconTheme> icons_;
    mutable std::mutex stateMutex_;
    std::vector<std::string> languages_;         // under stateMutex_
    std::map<pid_t, std::string> streamEntries_; // entry ids by process, under stateMutex_
    std::atomic<std::uint64_t> namesGeneration_{0}; // counts the language and stream-note changes
    // Each process is described once, when first seen: a second of watching costs the list of
    // ids, a launch one description. They hold while the entries, languages and notes do.
    mutable std::mutex describedMutex_; // before stateMutex_
    mutable std::map<pid_t, std::optional<RunningApplication>> described_;
    mutable std::uint64_t describedGeneration_ = 0;
    // Processes a stream named again, for the watch to describe again; all of them past a bound.
    std::set<pid_t> restated_; // under describedMutex_
    bool restatedAll_ = false; // under describedMutex_
    std::uint64_t namesKey() const { return entries_->generation() + namesGeneration_.load(); }
    std::shared_ptr<X11ActiveWindow> activeWindow_; // the owner's thread
    std::atomic<pid_t> activePID_{0};
    dispatch::Queue queue_{"com.tavrix.workspace", dispatch::QoS::utility};
    std::shared_ptr<dispatch::TimerSource> watchTimer_;
    std::vector<WatchedProcess> known_;       // by pid, on queue_
    std::vector<ListedProcess> listing_;      // the last listing's room, on queue_
    std::vector<ListedProcess> knownListing_; // known_'s processes, on queue_
    std::uint64_t knownNamesKey_ = 0;         // what known_'s descriptions were made under, on queue_
    int procFD_ = -1;                         // procRoot while watching it can skip listings, on queue_
    int loadavgFD_ = -1;                      // its loadavg then, on queue_
    bool initialPIDNamespace_ = false;        // on queue_
    std::optional<TaskCounts> listedCounts_;  // the counts before knownListing_ was made, on queue_
    int ticksSinceListing_ = 0;               // on queue_
    std::mutex childrenMutex_;
    std::vector<std::shared_ptr<dispatch::Source>> openerChildren_;
};

/// The information dictionary of a bundle; empty when it cannot be read.
PropertyList readInfoPlist(const std::string& path);
/// The bundle that holds an executable at <bundle>.app/Contents/MacOS/<name>.
std::optional<std::string> enclosingBundlePath(std::string_view executablePath);

} // namespace tavrix::workspace
