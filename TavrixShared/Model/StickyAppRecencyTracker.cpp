/*
 * Turns successive snapshots of the live applications into the set of those that stopped recently.
 * Each update first refreshes the stored entries from the snapshot, then sweeps them for expiry,
 * so the result depends on earlier calls.
 */
#include "TavrixShared/Model/StickyAppRecencyTracker.hpp"

#include <algorithm>
#include <set>

namespace tavrix {

StickyAppRecencyTracker::UpdateResult StickyAppRecencyTracker::update(const std::vector<AudioAppInfo>& liveApps,
                                                                      double now) {
    std::set<std::string> running;
    for (const auto& app : liveApps) {
        if (app.isSystemGroup) continue;
        auto existing = entries_.find(app.appKey);
        if (app.isRunningOutput || app.isRunningInput) {
            running.insert(app.appKey);
            std::optional<std::string> path = app.bundlePath;
            if (!path && existing != entries_.end()) path = existing->second.bundlePath;
            // Replacing the whole entry clears the stop time, so an app that resumes gets a full
            // retention when it next stops.
            entries_[app.appKey] = Entry{app.appKey, app.displayName, std::move(path), std::nullopt};
        } else if (existing != entries_.end()) {
            Entry& e = existing->second;
            if (!app.displayName.empty()) e.displayName = app.displayName;
            if (app.bundlePath) e.bundlePath = app.bundlePath;
            if (!e.stoppedAtUptime) e.stoppedAtUptime = now;
        }
    }

    UpdateResult result;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (running.count(it->first)) {
            ++it;
            continue;
        }
        Entry& e = it->second;
        // Reached without a stop time when a playing app vanished from the snapshot altogether.
        if (!e.stoppedAtUptime) e.stoppedAtUptime = now;
        const double deadline = *e.stoppedAtUptime + retentionSeconds;
        // Stopped at 100, an app is kept at 119.9 and erased at 120.
        if (now < deadline) {
            result.stickyEntries.emplace(it->first, e);
            result.nextExpiryDeadline = std::min(deadline, result.nextExpiryDeadline.value_or(deadline));
            ++it;
        } else {
            it = entries_.erase(it);
        }
    }
    return result;
}

} // namespace tavrix
