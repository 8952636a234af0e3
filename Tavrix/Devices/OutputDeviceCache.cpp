/*
 * Keeps one fetched list and hands out copies of it until the epoch moves. devices notes the epoch
 * under the lock, runs the provider unlocked, then locks again to store the result.
 */
#include "Tavrix/Devices/OutputDeviceCache.hpp"

namespace tavrix {

OutputDeviceCache::OutputDeviceCache(Provider provider) : provider_(std::move(provider)) {}

std::vector<AudioDeviceInfo> OutputDeviceCache::devices() {
    std::uint64_t fetchEpoch = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (cachedDevices_ && cachedEpoch_ == invalidationEpoch_) return *cachedDevices_;
        fetchEpoch = invalidationEpoch_;
    }
    std::vector<AudioDeviceInfo> fetched = provider_();
    std::lock_guard<std::mutex> guard(lock_);
    ++providerFetchCount_;
    // An epoch of 4 noted before the fetch and 5 now means the list may predate the change.
    if (invalidationEpoch_ == fetchEpoch) {
        cachedDevices_ = fetched;
        cachedEpoch_ = fetchEpoch;
    }
    return fetched;
}

void OutputDeviceCache::invalidate() {
    std::lock_guard<std::mutex> guard(lock_);
    ++invalidationEpoch_;
    cachedDevices_.reset();
}

std::uint64_t OutputDeviceCache::providerFetchCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return providerFetchCount_;
}

} // namespace tavrix
