/*
 * Keeps the times of accepted commands for one window, and counts refusals until one of them
 * carries the count out to the caller.
 */
#include "TavrixShared/Policies/URLCommandRateLimiter.hpp"

#include <algorithm>
#include <limits>

namespace tavrix {

URLCommandRateLimiter::URLCommandRateLimiter(int64_t maxCommands, double windowSeconds, double /*now*/)
    : maxCommands_(std::max<int64_t>(maxCommands, 1)),
      windowSeconds_(windowSeconds > 0.1 ? windowSeconds : 0.1),
      lastDropWarningUptime_(-std::numeric_limits<double>::infinity()) {
    // The list never outgrows this, so tryAcquire does not reallocate.
    acceptedTimestamps_.reserve(static_cast<size_t>(maxCommands_));
}

URLCommandRateLimiter::AcquisitionResult URLCommandRateLimiter::tryAcquire(double now) {
    const std::lock_guard guard(lock_);
    // A command exactly one window old no longer counts.
    std::erase_if(acceptedTimestamps_, [&](double t) { return t <= now - windowSeconds_; });
    if (static_cast<int64_t>(acceptedTimestamps_.size()) < maxCommands_) {
        acceptedTimestamps_.push_back(now);
        return {true, std::nullopt};
    }
    ++suppressedDropsSinceWarning_;
    // With a 10 s window, drops at 0, 3 and 10 report 1, nothing and 2. The initial minus infinity
    // lets the first drop through.
    if (now - lastDropWarningUptime_ < windowSeconds_) return {false, std::nullopt};
    const int64_t count = suppressedDropsSinceWarning_;
    suppressedDropsSinceWarning_ = 0;
    lastDropWarningUptime_ = now;
    return {false, count};
}

} // namespace tavrix
