/*
 * Answers questions about processes from two sources: a tree laid out like /proc, and an in-memory
 * table guarded by one mutex. The first keeps only its root path, so each query reads the tree
 * anew, and a process may vanish between two queries; failures to open, read or parse become an
 * empty optional. The second copies an entry out under the lock and works on the copy. Command
 * names from both go through the same UTF-8 step, while executable paths do not.
 */
#include "Platform/Process/ProcessInformation.hpp"

#include "Platform/Text/ValidUTF8.hpp"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavrix::process {

namespace {

// The whole text must be one positive decimal number, so "12a", "self" and "0" give none. This
// picks the process directories out of the other names in the root.
std::optional<pid_t> parsePID(std::string_view text) {
    pid_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// Reads to the end of the stream instead of asking for a size, since files under /proc report a
// size of zero.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ProcProcessInformation::ProcProcessInformation(std::string procRoot) : root_(std::move(procRoot)) {}

std::vector<pid_t> ProcProcessInformation::processIDs() const {
    std::vector<pid_t> pids;
    // A root that cannot be opened gives the same empty list as one without processes.
    DIR* dir = opendir(root_.c_str());
    if (!dir) return pids;
    while (const dirent* entry = readdir(dir))
        if (auto pid = parsePID(entry->d_name)) pids.push_back(*pid);
    closedir(dir);
    return pids;
}

std::optional<std::string> ProcProcessInformation::executablePath(pid_t pid) const {
    const std::string link = root_ + "/" + std::to_string(pid) + "/exe";
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target silently, so a result that fills all 4096 bytes may be
    // incomplete and is refused.
    if (n <= 0 || size_t(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, size_t(n));
    // An executable replaced on disk after the start still names the path it ran from.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

// /proc/<pid>/stat reads "pid (comm) state ppid ..."; the name may hold spaces and
// parentheses itself, so it ends at the last ')'.
std::optional<pid_t> ProcProcessInformation::parentPID(pid_t pid) const {
    const auto stat = readFile(root_ + "/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // In "7 (a) b) S 1" the last ')' is the one before " S", so the stream yields "S" and then
    // "1".
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat->substr(close + 1));
    std::string state, ppid;
    if (!(rest >> state >> ppid)) return std::nullopt;
    pid_t parent = 0;
    const auto [end, ec] = std::from_chars(ppid.data(), ppid.data() + ppid.size(), parent);
    // Unlike parsePID this accepts 0, which the kernel reports for a process with no visible
    // parent, such as pid 1.
    if (ec != std::errc() || end != ppid.data() + ppid.size() || parent < 0) return std::nullopt;
    return parent;
}

std::optional<std::string> ProcProcessInformation::commandName(pid_t pid) const {
    auto comm = readFile(root_ + "/" + std::to_string(pid) + "/comm");
    if (!comm) return std::nullopt;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return text::validUTF8(*comm);
}

void SimulatedProcessInformation::add(Process process) {
    std::lock_guard lock(m_);
    // An entry with the same pid is replaced. std::move is only a cast, so process.pid is still
    // intact when the key is read.
    processes_[process.pid] = std::move(process);
}

void SimulatedProcessInformation::remove(pid_t pid) {
    std::lock_guard lock(m_);
    processes_.erase(pid);
}

void SimulatedProcessInformation::setResponsibilityLookupAvailable(bool available) {
    std::lock_guard lock(m_);
    lookupAvailable_ = available;
}

std::optional<SimulatedProcessInformation::Process> SimulatedProcessInformation::find(pid_t pid) const {
    std::lock_guard lock(m_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second;
}

std::vector<pid_t> SimulatedProcessInformation::processIDs() const {
    std::lock_guard lock(m_);
    std::vector<pid_t> pids;
    for (auto& [pid, process] : processes_) pids.push_back(pid);
    return pids;
}

std::optional<std::string> SimulatedProcessInformation::executablePath(pid_t pid) const {
    auto p = find(pid);
    if (!p || p->executablePath.empty()) return std::nullopt;
    return p->executablePath;
}

std::optional<pid_t> SimulatedProcessInformation::parentPID(pid_t pid) const {
    auto p = find(pid);
    if (!p) return std::nullopt;
    return p->parent;
}

std::optional<std::string> SimulatedProcessInformation::commandName(pid_t pid) const {
    auto p = find(pid);
    if (!p) return std::nullopt;
    return text::validUTF8(p->commandName);
}

bool SimulatedProcessInformation::hasResponsibilityLookup() const {
    std::lock_guard lock(m_);
    return lookupAvailable_;
}

std::optional<pid_t> SimulatedProcessInformation::responsiblePID(pid_t pid) const {
    // The lock is taken and released here and again in find; the mutex is not recursive, so it
    // must not be held across either call.
    if (!hasResponsibilityLookup()) return std::nullopt;
    auto p = find(pid);
    if (!p) return std::nullopt;
    return p->responsible;
}

} // namespace tavrix::process
