#include "TavrixUI/Store/AppIconRasterCache.hpp"

#include <algorithm>

namespace tavrix {

AppIconRasterCache& AppIconRasterCache::shared() {
    static AppIconRasterCache instance(sharedCountLimit);
    return instance;
}

AppIconRasterCache::AppIconRasterCache(size_t countLimit, std::shared_ptr<IconSource> source)
    : countLimit_(std::max<size_t>(countLimit, 1)), totalCostLimit_(countLimit_ * entryCost), source_(std::move(source)) {}

PlatformImageRef AppIconRasterCache::icon(const AudioAppInfo& app) {
    if (app.isSystemGroup) return nullptr;
    if (auto found = cache_.find(app.appKey); found != cache_.end()) return found->second;
    if (!source_) return nullptr;

    PlatformImageRef platformIcon;
    if (app.bundlePath && !app.bundlePath->empty())
        platformIcon = source_->iconForFile(*app.bundlePath);
    else if (!app.pids.empty())
        platformIcon = source_->iconForRunningApplication(app.pids.front());
    if (!platformIcon) return nullptr;
    PlatformImageRef image = source_->rasterize(*platformIcon);
    if (!image) return nullptr;

    // Every entry costs the same, so the count limit is also the cost limit: entries never
    // exceed either, and the cache starts over once the tracked keys reach it.
    if (trackedKeys_.size() >= countLimit_) removeAll();
    cache_[app.appKey] = image;
    trackedKeys_.insert(app.appKey);
    return image;
}

void AppIconRasterCache::removeAll() {
    cache_.clear();
    trackedKeys_.clear();
}

} // namespace tavrix
