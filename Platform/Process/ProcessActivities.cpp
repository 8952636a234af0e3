/*
 * Keeps one mutex-guarded list of activity records: beginning appends one, ending stamps its end
 * time, and a record without that stamp counts as active.
 */
#include "Platform/Process/ProcessActivities.hpp"

#include "Platform/Dispatch/Clock.hpp"

namespace tavrix::process {

ProcessActivities& ProcessActivities::shared() {
    static ProcessActivities instance;
    return instance;
}

ActivityToken ProcessActivities::beginActivity(uint64_t options, std::string reason) {
    std::lock_guard lock(m_);
    // Taken under the lock, so concurrent callers get different tokens.
    ActivityToken token{nextID_++};
    records_.push_back({token, options, std::move(reason), dispatch::uptime(), std::nullopt});
    return token;
}

void ProcessActivities::endActivity(ActivityToken token) {
    std::lock_guard lock(m_);
    // An unknown token changes nothing, and a second end keeps the first end time.
    for (auto& r : records_)
        if (r.token == token && !r.endedAt) r.endedAt = dispatch::uptime();
}

std::vector<ActivityRecord> ProcessActivities::activeActivities() const {
    std::lock_guard lock(m_);
    std::vector<ActivityRecord> active;
    for (auto& r : records_)
        if (!r.endedAt) active.push_back(r);
    return active;
}

std::vector<ActivityRecord> ProcessActivities::history() const {
    std::lock_guard lock(m_);
    return records_;
}

void ProcessActivities::clearHistory() {
    std::lock_guard lock(m_);
    // Open activities stay, so their tokens can still end them.
    std::erase_if(records_, [](const ActivityRecord& r) { return r.endedAt.has_value(); });
}

} // namespace tavrix::process
