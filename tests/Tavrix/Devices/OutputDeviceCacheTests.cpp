/*
 * Checks that the output device list is fetched once and kept until invalidate(), and that a list
 * overtaken by an invalidation is handed out but not kept. The provider numbers its device by
 * call, so the id in a result tells which fetch it came from.
 */
#include "Tavrix/Devices/OutputDeviceCache.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;

namespace {

AudioDeviceInfo device(std::uint32_t id) {
    AudioDeviceInfo d;
    d.id = id;
    d.uid = "dev-" + std::to_string(id);
    return d;
}

/// A provider that lists one device numbered by its call and runs `duringFetch` while listing.
struct CountingProvider {
    std::uint32_t calls = 0;
    std::function<void()> duringFetch;
    std::vector<AudioDeviceInfo> operator()() {
        ++calls;
        if (duringFetch) duringFetch();
        return {device(calls)};
    }
};

} // namespace

TEST(OutputDeviceCache, TheListIsFetchedOnceUntilAnInvalidation) {
    CountingProvider provider;
    // Captured by reference, so the cache and the test share one call counter and one hook.
    OutputDeviceCache cache([&] { return provider(); });
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(1)});
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(1)});
    EXPECT_EQ(provider.calls, 1u);

    cache.invalidate();
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(2)});
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(2)});
    // Four reads took two fetches, one before and one after the invalidation.
    EXPECT_EQ(cache.providerFetchCount(), 2u);
}

TEST(OutputDeviceCache, AnInvalidationDuringAFetchReturnsTheListButStoresNothing) {
    CountingProvider provider;
    OutputDeviceCache cache([&] { return provider(); });
    // The device set changes while the first enumeration runs (and the lock is not held).
    provider.duringFetch = [&] {
        provider.duringFetch = nullptr;
        cache.invalidate();
    };
    // The first caller still gets device 1, but that list may already be out of date. The second
    // call therefore fetches device 2, and the third is served from the cache.
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(1)});
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(2)});
    EXPECT_EQ(cache.devices(), std::vector<AudioDeviceInfo>{device(2)});
    EXPECT_EQ(provider.calls, 2u);
    EXPECT_EQ(cache.providerFetchCount(), 2u);
}
