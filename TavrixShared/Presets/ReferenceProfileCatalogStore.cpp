/*
 * Turns the catalogue file into entries that are ready for searching and matching. The path is
 * chosen first, the bytes are read up to a size limit, JSON is decoded into raw structs, and
 * cleaning then clamps the numbers and derives the lower-case and normalized texts. A failed stage
 * yields the fallback catalogue as a whole, whereas an entry left without a usable filter is
 * dropped alone. Only a non-empty catalogue from the default file is stored in the cache, which a
 * mutex protects.
 */
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"

#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/TextJoin.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace tavrix {

namespace {

// Counts filters as they stand in the file, not those that survive. Of 40 filters with two
// unusable ones among the first 32, 30 remain and the last eight are never looked at.
constexpr size_t maxFiltersPerEntry = 32;

// Holds the values as written, before any clamping. The optionals tell an absent summary or
// keyword list from an empty one.
struct RawReferenceProfileEntry {
    std::string id;
    std::string brand;
    std::string model;
    ReferenceProfileCategory category = ReferenceProfileCategory::listening;
    std::optional<std::string> summary;
    double preamp = 0;
    std::vector<ReferenceProfileFilter> filters;
    std::optional<std::vector<std::string>> matchKeywords;
};

struct RawReferenceProfileFile {
    int version = 0;
    std::string catalogTitle;
    std::vector<RawReferenceProfileEntry> entries;
};

} // namespace

// A specialization has to be declared in a namespace that encloses the template, which an unnamed
// one inside tavrix does not. That is why the unnamed namespace is closed here and opened again
// below; both codecs must also come before json::parse uses them.
template <> struct json::Codec<RawReferenceProfileEntry> {
    static RawReferenceProfileEntry decode(const Value& v, const Path& p) {
        ObjectReader r(v, p);
        RawReferenceProfileEntry e;
        e.id = r.required<std::string>("i");
        e.brand = r.required<std::string>("b");
        e.model = r.required<std::string>("n");
        e.category = r.required<ReferenceProfileCategory>("c");
        e.summary = r.optional<std::string>("d");
        e.preamp = r.required<double>("p");
        e.filters = r.required<std::vector<ReferenceProfileFilter>>("f");
        e.matchKeywords = r.optional<std::vector<std::string>>("k");
        return e;
    }
};

template <> struct json::Codec<RawReferenceProfileFile> {
    static RawReferenceProfileFile decode(const Value& v, const Path& p) {
        ObjectReader r(v, p);
        RawReferenceProfileFile f;
        f.version = r.required<int>("v");
        f.catalogTitle = r.required<std::string>("t");
        f.entries = r.required<std::vector<RawReferenceProfileEntry>>("m");
        return f;
    }
};

namespace {

std::optional<ReferenceProfileFilter> cleaned(ReferenceProfileFilter f) {
    // Has to precede the clamping: std::clamp hands NaN through and would turn infinity into an
    // ordinary limit such as 20000 Hz. The gain is tested even for types that don't use it.
    if (!std::isfinite(f.freq) || !std::isfinite(f.q) || !std::isfinite(f.gain)) return std::nullopt;
    f.freq = std::clamp(f.freq, 20.0, 20000.0);
    f.q = std::clamp(f.q, 0.1, 20.0);
    // A zero gain and no dynamic values give such filters one uniform form, whatever the file
    // said.
    if (!usesGain(f.type)) {
        f.gain = 0;
        f.dynamicRangeDB.reset();
        f.dynamicThresholdDB.reset();
        return f;
    }
    f.gain = std::clamp(f.gain, -24.0, 24.0);
    if (f.dynamicRangeDB) {
        const double range = *f.dynamicRangeDB;
        f.dynamicRangeDB.reset();
        // The size is judged after clamping, and a range below the activation threshold becomes no
        // range. -30 is kept as -24; a NaN costs the range but not the filter.
        if (std::isfinite(range) && std::fabs(std::clamp(range, -24.0, 24.0)) >= EQBand::dynamicRangeActivationEpsilon)
            f.dynamicRangeDB = std::clamp(range, -24.0, 24.0);
    }
    // Handled apart from the range, so it stays even if the range was dropped. -75 becomes -60 and
    // 5 becomes 0.
    if (f.dynamicThresholdDB) {
        const double threshold = *f.dynamicThresholdDB;
        f.dynamicThresholdDB.reset();
        if (std::isfinite(threshold)) f.dynamicThresholdDB = std::clamp(threshold, -60.0, 0.0);
    }
    return f;
}

std::optional<ReferenceProfileEntry> cleaned(RawReferenceProfileEntry raw) {
    ReferenceProfileEntry e;
    e.filters.reserve(std::min(raw.filters.size(), maxFiltersPerEntry));
    for (size_t i = 0; i < raw.filters.size() && i < maxFiltersPerEntry; ++i)
        if (auto f = cleaned(raw.filters[i])) e.filters.push_back(*f);
    // An entry without filters would make a preset without bands.
    if (e.filters.empty()) return std::nullopt;

    e.id = std::move(raw.id);
    e.brand = std::move(raw.brand);
    e.model = std::move(raw.model);
    e.category = raw.category;
    // Only an absent summary gets the default; an empty one stays empty.
    e.summary = raw.summary ? std::move(*raw.summary) : std::string(ReferenceProfileEntry::defaultSummary);
    // Unlike a filter's numbers, a preamp that is not finite doesn't cost the entry: it becomes 0.
    // A value of 20 becomes 12.
    e.preamp = std::isfinite(raw.preamp) ? std::clamp(raw.preamp, -24.0, 12.0) : 0.0;
    e.matchKeywords = raw.matchKeywords ? std::move(*raw.matchKeywords) : std::vector<std::string>{};

    // Built from `e`, since the strings of `raw` have been moved out by now.
    std::vector<std::string> words = {e.brand, e.model, std::string(searchWord(e.category)), e.summary};
    words.insert(words.end(), e.matchKeywords.begin(), e.matchKeywords.end());
    e.searchHaystack = unicodeLowercased(joined(words, " "));
    // matchingEntry puts device names through the same normalization, so both sides have to keep
    // using it to compare equal.
    e.normalizedFullName = DeviceProfileMatcher::normalizeDeviceName(e.brand + " " + e.model);
    e.normalizedModelName = DeviceProfileMatcher::normalizeDeviceName(e.model);
    return e;
}

Result<ReferenceProfileCatalogIndex, json::DecodeError> decodeCatalog(std::string_view bytes) {
    auto raw = json::parse<RawReferenceProfileFile>(bytes);
    if (!raw) return makeErr(raw.error());
    RawReferenceProfileFile file = std::move(raw).value();
    ReferenceProfileCatalogIndex index;
    index.version = file.version;
    index.catalogTitle = std::move(file.catalogTitle);
    for (RawReferenceProfileEntry& e : file.entries)
        if (auto entry = cleaned(std::move(e))) index.entries.push_back(std::move(*entry));
    return index;
}

std::optional<std::filesystem::path> catalogFileURL(const std::optional<std::filesystem::path>& overrideURL) {
    if (!overrideURL) return AppIdentity::bundledResourceURL("ReferenceProfiles", "json");
    std::error_code ec;
    // An override that does not exist gives no path instead of the bundled file. The error_code
    // overload reports a file system error as false rather than by an exception.
    if (std::filesystem::exists(*overrideURL, ec)) return overrideURL;
    return std::nullopt;
}

ReferenceProfileCatalogIndex loadCatalog(const std::optional<std::filesystem::path>& overrideURL) {
    const auto file = catalogFileURL(overrideURL);
    if (!file) return ReferenceProfileCatalogIndex::fallback();
    auto bytes = InputSanitizer::readBoundedDataFile(*file, ReferenceProfileCatalogStore::maxCatalogFileBytes);
    if (!bytes) return ReferenceProfileCatalogIndex::fallback();
    auto index = decodeCatalog(bytes.value());
    if (!index) return ReferenceProfileCatalogIndex::fallback();
    return std::move(index).value();
}

struct CatalogCache {
    std::mutex lock;
    std::optional<ReferenceProfileCatalogIndex> index;
};

// A function-local static is built on first use, and the language makes that initialization
// thread-safe.
CatalogCache& cache() {
    static CatalogCache state;
    return state;
}

} // namespace

ReferenceProfileCatalogIndex ReferenceProfileCatalogStore::catalog(const std::optional<std::filesystem::path>& overrideURL) {
    if (overrideURL) return loadCatalog(overrideURL);
    CatalogCache& c = cache();
    {
        // The inner block releases the lock before the file is read. Two threads that both find
        // the cache empty may each load the catalogue, and the later one stores its copy over the
        // other. The cached value is copied out under the lock, so a later clearCache can't affect
        // what a caller holds.
        std::lock_guard guard(c.lock);
        if (c.index) return *c.index;
    }
    ReferenceProfileCatalogIndex loaded = loadCatalog(std::nullopt);
    // A readable file whose entries were all dropped is not cached either.
    if (!loaded.entries.empty()) {
        std::lock_guard guard(c.lock);
        c.index = loaded;
    }
    return loaded;
}

// A load that is already running in another thread may still fill the cache after this reset.
void ReferenceProfileCatalogStore::clearCache() {
    CatalogCache& c = cache();
    std::lock_guard guard(c.lock);
    c.index.reset();
}

} // namespace tavrix
