#pragma once
// A memo of the output-device list in front of the enumeration, which takes several reads per
// device. It never decides on its own that the list is stale: only `invalidate` makes it fetch
// again. Every call may come from any thread (the main thread, the engine's queues, the
// listener queue); the lock is never held while the provider runs, so two callers that miss at
// once both fetch, and a list fetched across an invalidation is returned but not kept.

#include "TavrixShared/Model/AudioDeviceInfo.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrix {

class OutputDeviceCache {
public:
    using Provider = std::function<std::vector<AudioDeviceInfo>()>;

    explicit OutputDeviceCache(Provider provider);

    std::vector<AudioDeviceInfo> devices();
    void invalidate();

    /// Provider calls so far, kept or not (diagnostics).
    std::uint64_t providerFetchCount() const;

private:
    const Provider provider_;
    mutable std::mutex lock_;
    std::optional<std::vector<AudioDeviceInfo>> cachedDevices_;
    /// The invalidation epoch `cachedDevices_` was fetched at; it is current only while equal
    /// to `invalidationEpoch_`.
    std::uint64_t cachedEpoch_ = 0;
    std::uint64_t invalidationEpoch_ = 0;
    std::uint64_t providerFetchCount_ = 0;
};

} // namespace tavrix
