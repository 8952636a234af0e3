#pragma once
// Admits at most `maxCommands` commands in any sliding window of `windowSeconds` and says when
// the number of dropped ones is to be logged: the first drop at once, later drops together
// with the first one at least a window after the previous report. One instance may be shared
// between threads; `tryAcquire` holds the limiter's own lock for its whole bookkeeping.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrix {

class URLCommandRateLimiter {
public:
    struct AcquisitionResult {
        bool allowed = false;
        /// Present only when the caller is to log this number of dropped commands now.
        std::optional<int64_t> shouldLogDropCount;
        bool operator==(const AcquisitionResult&) const = default;
    };

    /// `maxCommands` below 1 becomes 1; a window not above 0.1 s (or not a number) becomes
    /// 0.1 s. `now` does not affect the new limiter.
    URLCommandRateLimiter(int64_t maxCommands, double windowSeconds, double now);

    URLCommandRateLimiter(const URLCommandRateLimiter&) = delete;
    URLCommandRateLimiter& operator=(const URLCommandRateLimiter&) = delete;

    /// `now` is monotonic uptime in seconds.
    AcquisitionResult tryAcquire(double now);

    int64_t maxCommands() const { return maxCommands_; }
    double windowSeconds() const { return windowSeconds_; }

private:
    std::mutex lock_;
    const int64_t maxCommands_;
    const double windowSeconds_;
    std::vector<double> acceptedTimestamps_; // oldest first, never more than maxCommands_
    double lastDropWarningUptime_;
    int64_t suppressedDropsSinceWarning_ = 0;
};

} // namespace tavrix
