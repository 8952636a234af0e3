#pragma once
// What the kernel says about a process: its executable, its parent and, where the system knows
// one, the process responsible for it (the application a helper works for). An interface so
// that attribution is tested against a simulated process table; ProcProcessInformation reads
// /proc. All queries are safe from any thread; a process that is gone answers none. Paths stay
// the kernel's bytes, since they are used to reach the files.

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::process {

class ProcessInformation {
public:
    virtual ~ProcessInformation() = default;

    virtual std::vector<pid_t> processIDs() const = 0;
    /// Full path of the executable image.
    virtual std::optional<std::string> executablePath(pid_t pid) const = 0;
    virtual std::optional<pid_t> parentPID(pid_t pid) const = 0;
    /// The kernel's short command name, as valid UTF-8 (the kernel keeps bytes).
    virtual std::optional<std::string> commandName(pid_t pid) const = 0;
    /// Whether a responsibility lookup exists at all; without one, callers skip every step
    /// that needs it.
    virtual bool hasResponsibilityLookup() const = 0;
    /// The responsible process, none when the lookup is missing or knows none.
    virtual std::optional<pid_t> responsiblePID(pid_t pid) const = 0;
};

/// The /proc file system (or a tree laid out like it, for tests). Linux keeps no responsible
/// process, so the lookup is missing.
class ProcProcessInformation final : public ProcessInformation {
public:
    explicit ProcProcessInformation(std::string procRoot = "/proc");

    std::vector<pid_t> processIDs() const override;
    std::optional<std::string> executablePath(pid_t pid) const override;
    std::optional<pid_t> parentPID(pid_t pid) const override;
    std::optional<std::string> commandName(pid_t pid) const override;
    bool hasResponsibilityLookup() const override { return false; }
    std::optional<pid_t> responsiblePID(pid_t) const override { return std::nullopt; }

private:
    std::string root_;
};

/// A process table that tests and the simulated audio hardware fill.
class SimulatedProcessInformation final : public ProcessInformation {
public:
    struct Process {
        pid_t pid = 0;
        pid_t parent = 1;
        std::string executablePath;
        std::string commandName;
        std::optional<pid_t> responsible;
    };

    void add(Process process);
    void remove(pid_t pid);
    void setResponsibilityLookupAvailable(bool available);

    std::vector<pid_t> processIDs() const override;
    std::optional<std::string> executablePath(pid_t pid) const override;
    std::optional<pid_t> parentPID(pid_t pid) const override;
    std::optional<std::string> commandName(pid_t pid) const override;
    bool hasResponsibilityLookup() const override;
    std::optional<pid_t> responsiblePID(pid_t pid) const override;

private:
    std::optional<Process> find(pid_t pid) const;

    mutable std::mutex m_;
    std::map<pid_t, Process> processes_;
    bool lookupAvailable_ = true;
};

} // namespace tavrix::process
