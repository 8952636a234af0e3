/*
 * Checks which lookup the icon cache uses, what it keeps and when it empties itself. A counting
 * source takes the place of the system's icon lookups, and each stage adds to the image's name, so
 * a result such as "raster file:/Apps/A.app" tells which way it came. The counters show whether
 * the cache asked or drew again. Tests that request icons build their own source and cache, so
 * counts start at zero.
 */
#include "TavrixUI/Store/AppIconRasterCache.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace tavrix;

namespace {

struct NamedImage final : PlatformImage {
    explicit NamedImage(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Each counter goes up before a call can fail, so failed lookups and failed drawings are counted
// as well.
class CountingIconSource final : public IconSource {
public:
    PlatformImageRef iconForFile(std::string_view path) override {
        ++fileLookups;
        // A path containing "noicon" stands for a file that has no icon.
        if (path.find("noicon") != std::string_view::npos) return nullptr;
        return std::make_shared<NamedImage>("file:" + std::string(path));
    }
    PlatformImageRef iconForRunningApplication(int32_t pid) override {
        ++pidLookups;
        if (!runningPids.count(pid)) return nullptr;
        return std::make_shared<NamedImage>("pid:" + std::to_string(pid));
    }
    PlatformImageRef rasterize(const PlatformImage& icon) override {
        ++rasterizations;
        if (failRasterizing) return nullptr;
        // The cast is unchecked. It holds because the cache gets its images from this source,
        // which makes nothing but NamedImage.
        return std::make_shared<NamedImage>("raster " + static_cast<const NamedImage&>(icon).name);
    }

    int fileLookups = 0, pidLookups = 0, rasterizations = 0;
    bool failRasterizing = false;
    std::set<int32_t> runningPids;
};

AudioAppInfo app(std::string key, std::optional<std::string> bundlePath, std::vector<int32_t> pids = {}) {
    AudioAppInfo a;
    a.appKey = std::move(key);
    // Copies from a.appKey because key has already been moved from.
    a.displayName = a.appKey;
    a.bundlePath = std::move(bundlePath);
    a.pids = std::move(pids);
    return a;
}

// A null image reads as "none", so missing icons can be compared like any other result.
std::string nameOf(const PlatformImageRef& image) {
    return image ? static_cast<const NamedImage&>(*image).name : "none";
}

} // namespace

TEST(AppIconRasterCacheTest, LimitsFollowTheCountLimit) {
    // Each entry is allowed 9,216, and 32 * 9,216 = 294,912. A count limit of 0 is raised to 1,
    // which leaves room for one entry.
    EXPECT_EQ(AppIconRasterCache(32).totalCostLimit(), 294'912u);
    EXPECT_EQ(AppIconRasterCache(0).countLimit(), 1u);
    EXPECT_EQ(AppIconRasterCache(0).totalCostLimit(), 9'216u);
    EXPECT_EQ(AppIconRasterCache::shared().countLimit(), 32u);
}

TEST(AppIconRasterCacheTest, TheIconComesFromTheBundlePathElseTheFirstRunningProcess) {
    auto source = std::make_shared<CountingIconSource>();
    source->runningPids = {41};
    AppIconRasterCache cache(32, source);
    struct Case {
        AudioAppInfo app;
        std::string expected;
    };
    // The bundle path wins even when the process is running, and an empty path counts as none.
    // Only the first pid is tried: com.c lists 42 first, which is not running, and gets nothing
    // although 41 is.
    const Case cases[] = {
        {app("com.a", "/Apps/A.app", {41}), "raster file:/Apps/A.app"},
        {app("com.b", "", {41, 42}), "raster pid:41"},
        {app("com.c", std::nullopt, {42, 41}), "none"},
        {app("com.d", "/Apps/noicon.app"), "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(nameOf(cache.icon(c.app)), c.expected) << c.app.appKey;
    // Only the two applications that got an icon are kept.
    EXPECT_EQ(cache.count(), 2u);
}

TEST(AppIconRasterCacheTest, TheSystemGroupGetsNoIconAndNeverTouchesTheCache) {
    auto source = std::make_shared<CountingIconSource>();
    AppIconRasterCache cache(32, source);
    // The path would give an icon if the system group were treated like any other application, so
    // the null below comes from the group check.
    AudioAppInfo system = app(std::string(AudioAppInfo::systemGroupKey), "/Apps/System.app", {1});
    system.isSystemGroup = true;
    EXPECT_EQ(cache.icon(system), nullptr);
    EXPECT_EQ(source->fileLookups + source->pidLookups + source->rasterizations, 0);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_TRUE(cache.trackedKeys().empty());
}

TEST(AppIconRasterCacheTest, AnApplicationWithoutAnIconIsAskedForAgainNextTime) {
    auto source = std::make_shared<CountingIconSource>();
    AppIconRasterCache cache(32, source);
    const AudioAppInfo later = app("com.later", std::nullopt, {77});
    EXPECT_EQ(cache.icon(later), nullptr);
    EXPECT_EQ(cache.icon(app("com.nothing", std::nullopt)), nullptr);
    EXPECT_EQ(cache.count(), 0u);
    source->runningPids = {77};
    EXPECT_EQ(nameOf(cache.icon(later)), "raster pid:77");
    // Both lookups are for com.later, one before and one after its process appeared; com.nothing
    // has neither path nor pid to look up.
    EXPECT_EQ(source->pidLookups, 2);

    source->failRasterizing = true;
    EXPECT_EQ(cache.icon(app("com.broken", "/Apps/B.app")), nullptr);
    // An image that could not be drawn is not kept either: the one entry is com.later.
    EXPECT_EQ(cache.count(), 1u);
}

TEST(AppIconRasterCacheTest, TheSameApplicationTwiceGivesTheSameImageWithoutDrawingAgain) {
    auto source = std::make_shared<CountingIconSource>();
    AppIconRasterCache cache(32, source);
    const AudioAppInfo a = app("com.a", "/Apps/A.app");
    const PlatformImageRef first = cache.icon(a);
    const PlatformImageRef second = cache.icon(a);
    EXPECT_NE(first, nullptr);
    // Compares the pointers, so an equal copy would not do.
    EXPECT_EQ(first, second);
    EXPECT_EQ(source->rasterizations, 1);
}

TEST(AppIconRasterCacheTest, TheThirtyThirdApplicationEmptiesTheCacheAndStartsOverWithItself) {
    auto source = std::make_shared<CountingIconSource>();
    AppIconRasterCache cache(32, source);
    for (int i = 0; i < 32; ++i) cache.icon(app("com.app" + std::to_string(i), "/Apps/" + std::to_string(i) + ".app"));
    EXPECT_EQ(cache.count(), 32u);
    // At 32 entries the cost equals the limit exactly, so the cache is full but nothing has been
    // dropped yet.
    EXPECT_EQ(cache.totalCost(), 32u * 9'216u);
    EXPECT_LE(cache.totalCost(), cache.totalCostLimit());

    cache.icon(app("com.app32", "/Apps/32.app"));
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.trackedKeys(), std::set<std::string>{"com.app32"});
    cache.icon(app("com.app0", "/Apps/0.app"));
    // 32 drawings filled the cache, the 33rd application added one, and com.app0, lost when the
    // cache emptied, needed another: 34.
    EXPECT_EQ(source->rasterizations, 34) << "the emptied entries are drawn again";

    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_TRUE(cache.trackedKeys().empty());
}
