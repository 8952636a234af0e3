#pragma once
// The desktop entries of the installed applications, read from the applications/ folder of
// each data folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS), where an entry of a folder earlier in
// the list hides one of the same id later. Read once on creation and again, on the index's own
// queue, shortly after those folders change once watching is started; a query never reads a
// file. A malformed or oversized entry is skipped with a log line.
//
// Queries are safe from any thread and answer from the last complete reading.

#include "Platform/Dispatch/FDSource.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Workspace/DesktopEntry.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace tavrix::workspace {

/// What the process table tells about one process, to find its entry by.
struct ProcessNames {
    std::string executablePath;
    /// The first word of its command line, as it was started (a link's own name).
    std::string argv0;
    std::string commandName;
    /// The application id of the Flatpak sandbox it runs in, or empty.
    std::string flatpakID;
    /// The name of the snap it belongs to, or empty.
    std::string snapName;
};

/// What an audio stream says of the application that plays it (empty when absent).
struct StreamNames {
    std::string applicationID;      // application.id
    std::string processBinary;      // application.process.binary
    std::string portalAppID;        // pipewire.access.portal.app_id
};

class DesktopEntryIndex final : public std::enable_shared_from_this<DesktopEntryIndex> {
    struct Passkey {};

public:
    using Log = std::function<void(const std::string&)>;

    /// The data folders in search order: $XDG_DATA_HOME, else $HOME/.local/share, then
    /// $XDG_DATA_DIRS, else /usr/local/share and /usr/share; relative paths are ignored.
    static std::vector<std::string> dataFolders();
    /// The same from any environment; `lookup` returns a variable's value or null.
    static std::vector<std::string> dataFolders(const std::function<const char*(const char*)>& lookup);
    /// Reads the entries now.
    static std::shared_ptr<DesktopEntryIndex> create(std::vector<std::string> dataFolders, Log log = {});
    DesktopEntryIndex(Passkey, std::vector<std::string> dataFolders, Log log);
    ~DesktopEntryIndex();
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    /// Reads again when an applications folder changes (or appears in a data folder), a quarter
    /// second after the change so that a burst of them is read once. False when the system
    /// cannot watch.
    bool startWatching();

    std::shared_ptr<const DesktopEntry> entry(std::string_view id) const;
    std::shared_ptr<const DesktopEntry> entryAtPath(std::string_view path) const;
    /// The entry whose sandbox names the process, else whose Exec or TryExec program (by
    /// path, then by name) or StartupWMClass names it; of equal matches one shown in menus,
    /// then the first in search order.
    std::shared_ptr<const DesktopEntry> entryForProcess(const ProcessNames& process) const;
    /// The entry the stream's portal app id, application id or binary names, in that order.
    std::shared_ptr<const DesktopEntry> entryForStream(const StreamNames& stream) const;
    /// Every entry that is not hidden, in search order.
    std::vector<std::shared_ptr<const DesktopEntry>> entries() const;
    /// Counts the readings: what was derived from the entries holds while it stays the same.
    std::uint64_t generation() const { return generation_.load(); }

private:
    struct Indexed {
        std::shared_ptr<const DesktopEntry> entry;
        size_t order = 0;
    };
    struct Snapshot {
        std::vector<std::shared_ptr<const DesktopEntry>> entries;
        std::unordered_map<std::string, Indexed> byID, byPath, byFlatpak;
        std::unordered_map<std::string, std::vector<Indexed>> byProgramName, byWMClass, bySnap;
    };

    std::shared_ptr<const Snapshot> read() const;
    std::shared_ptr<const Snapshot> current() const;
    std::shared_ptr<const DesktopEntry> bestForProgram(const Snapshot& s, const ProcessNames& process) const;
    void addWatches();
    void drainEvents();

    const std::vector<std::string> dataFolders_;
    const Log log_;
    mutable std::mutex m_;
    std::shared_ptr<const Snapshot> snapshot_;
    dispatch::Queue queue_{"com.tavrix.workspace.entries", dispatch::QoS::utility};
    int inotify_ = -1;
    std::shared_ptr<dispatch::FDSource> source_;
    std::set<int> dataWatches_;  // on queue_
    mutable std::set<std::string> reported_; // by the readings, which never overlap
    bool rereadPending_ = false; // on queue_
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace tavrix::workspace
