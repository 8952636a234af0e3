#pragma once
// The icons of the mixer's application rows, each rasterized once into a small bitmap and kept
// in one process-wide cache keyed by the application key. Emptied whole when the keys inserted
// since the last emptying reach the count limit, when the popover closes and at teardown.
// Main thread only.

#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixUI/Store/IconSource.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace tavrix {

class AppIconRasterCache {
public:
    static constexpr size_t sharedCountLimit = 32;
    /// A 48 × 48 bitmap of four bytes a pixel.
    static constexpr size_t entryCost = 9216;

    /// The process-wide instance, created on first use with the shared count limit.
    static AppIconRasterCache& shared();

    /// A count limit below 1 counts as 1; the total cost limit is the count limit × entryCost.
    explicit AppIconRasterCache(size_t countLimit, std::shared_ptr<IconSource> source = nullptr);

    /// Without a source every lookup gives none.
    void setIconSource(std::shared_ptr<IconSource> source) { source_ = std::move(source); }

    /// A 24 × 24-point image, or none: always for the system-sounds group, which never touches
    /// the cache, and when the application has no icon (then nothing is cached and the next
    /// lookup tries again).
    PlatformImageRef icon(const AudioAppInfo& app);
    void removeAll();

    size_t countLimit() const { return countLimit_; }
    size_t totalCostLimit() const { return totalCostLimit_; }
    size_t count() const { return cache_.size(); }
    size_t totalCost() const { return cache_.size() * entryCost; }
    const std::set<std::string>& trackedKeys() const { return trackedKeys_; }

private:
    size_t countLimit_;
    size_t totalCostLimit_;
    std::shared_ptr<IconSource> source_;
    std::map<std::string, PlatformImageRef> cache_;
    std::set<std::string> trackedKeys_;
};

} // namespace tavrix
