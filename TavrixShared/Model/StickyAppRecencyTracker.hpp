#pragma once
// Keeps an application that has just stopped playing listed for 20 s, so mixer rows do not
// flicker away. Time is the system uptime in seconds passed in by the caller.

#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class StickyAppRecencyTracker {
public:
    static constexpr double retentionSeconds = 20.0;

    struct Entry {
        std::string appKey;
        std::string displayName;
        std::optional<std::string> bundlePath;
        /// When it was first seen not playing; none while it plays.
        std::optional<double> stoppedAtUptime;
        bool operator==(const Entry&) const = default;
    };

    struct UpdateResult {
        /// The stopped applications still within their retention, by key.
        std::map<std::string, Entry> stickyEntries;
        /// The earliest time one of them expires; none when there are none.
        std::optional<double> nextExpiryDeadline;
    };

    UpdateResult update(const std::vector<AudioAppInfo>& liveApps, double now);
    void remove(const std::string& appKey) { entries_.erase(appKey); }
    void reset() { entries_.clear(); }
    const std::map<std::string, Entry>& entries() const { return entries_; }

private:
    std::map<std::string, Entry> entries_;
};

} // namespace tavrix
