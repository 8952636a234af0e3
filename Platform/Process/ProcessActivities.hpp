#pragma once
// Process activities: a declaration that the program is doing work the system should not
// throttle (while pipelines start, wake or process audio). Linux has no such throttling, so an
// activity here is a record: what was begun, with which options and reason, and when it ended.
// Tests read the records; diagnostics may too. Safe from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::process {

struct ActivityToken {
    uint64_t id = 0;
    bool operator==(const ActivityToken&) const = default;
};

struct ActivityRecord {
    ActivityToken token;
    uint64_t options = 0;
    std::string reason;
    double beganAt = 0;               // uptime
    std::optional<double> endedAt;    // uptime; none while active
    bool operator==(const ActivityRecord&) const = default;
};

class ProcessActivities {
public:
    /// The program's instance.
    static ProcessActivities& shared();

    ActivityToken beginActivity(uint64_t options, std::string reason);
    /// Ending a token twice, or one that was never begun, does nothing.
    void endActivity(ActivityToken token);

    std::vector<ActivityRecord> activeActivities() const;
    /// Every activity begun, in order.
    std::vector<ActivityRecord> history() const;
    void clearHistory();

private:
    mutable std::mutex m_;
    std::vector<ActivityRecord> records_;
    uint64_t nextID_ = 1;
};

} // namespace tavrix::process
